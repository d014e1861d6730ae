% sorvane_mmse through Octave: sorvane's refusals with the same texts in the
% same order, one or two outputs; mi equal to sorvane's bits after the same
% seed; E Hermitian with a real non-negative diagonal, its orientation, the
% closed form of BPSK on a scalar channel within four standard errors, the
% unused rows and columns; sorvane's warnings on non-finite tables.
H = complex([0.8 -0.3; 0.2 1.1], [0.1 0.5; -0.6 0]);
X = candidate_vectors(qam(4), 2);
c = complex(1, 1);

% Refusals: each row's inputs given to sorvane and to sorvane_mmse (with
% one and with two outputs) give the same text after the function's name.
% A row with several faults shows the order of the checks.
cases = {
  {H, X, 1, 2},                        'number of inputs errors)'
  {H, X, 1, 2, 10, 1},                 'number of inputs errors)'
  {real(H), X, c, c, c},               'chnl_eq and sym_mod_mat must be complex'
  {H, real(X), 1, 2, 10},              'chnl_eq and sym_mod_mat must be complex'
  {H, X, c, 2, 10},                    'noise_power,Ns,and sim_num must be real'
  {H, X, 1, c, 10},                    'noise_power,Ns,and sim_num must be real'
  {H, X, 1, 2, c},                     'noise_power,Ns,and sim_num must be real'
  {complex(single(H)), X, c, 2, 10},   'noise_power,Ns,and sim_num must be real'
  {complex(single(H)), X, 1, 2, 10},   'chnl_eq must be a full double matrix'
  {H, sparse(X), 1, 2, 10},            'sym_mod_mat must be a full double matrix'
  {H, X, single(1), 2, 10},            'noise_power must be a full double scalar'
  {H, X, 1, int32(2), 10},             'Ns must be a full double scalar'
  {H, X, 1, 2, true},                  'sim_num must be a full double scalar'
  {H, X, [], 2, 10},                   'noise_power must not be empty'
  {H, X, 1, [], 10},                   'Ns must not be empty'
  {H, X, 1, 2, zeros(1, 0)},           'sim_num must not be empty'
  {complex(zeros(2, 0)), X, 1, 1, 10}, 'chnl_eq must have at least one column'
  {H, complex(zeros(0, 2)), 1, 2, 10}, 'sym_mod_mat must have at least one row'
  {H, X(:, 1), 1, 2, 10},              'sym_mod_mat must have at least as many columns as chnl_eq'
  {H, X, 1, 0, 10},                    'Ns must be finite and between 1 and the number of columns of chnl_eq'
  {H, X, 1, 0.5, 10},                  'Ns must be finite and between 1 and the number of columns of chnl_eq'
  {H, X, 1, 3, -1},                    'Ns must be finite and between 1 and the number of columns of chnl_eq'
  {H, X, 1, NaN, 10},                  'Ns must be finite and between 1 and the number of columns of chnl_eq'
  {H, X, 1, Inf, 10},                  'Ns must be finite and between 1 and the number of columns of chnl_eq'
  {H, X, 1, 2, -1},                    'sim_num must be finite, not negative and below 2^31'
  {H, X, 1, 2, NaN},                   'sim_num must be finite, not negative and below 2^31'
  {H, X, 1, 2, Inf},                   'sim_num must be finite, not negative and below 2^31'
  {H, X, 1, 2, 2^31},                  'sim_num must be finite, not negative and below 2^31'
};
for k = 1:rows(cases)
  a = cases{k, 1};
  expect_error(@() sorvane(a{:}), ['sorvane: ', cases{k, 2}]);
  expect_error(@() sorvane_mmse(a{:}), ['sorvane_mmse: ', cases{k, 2}]);
  try
    [mi, E] = sorvane_mmse(a{:});
    error('case %d with two outputs was not refused', k);
  catch err
    expect_true(strcmp(err.message, ['sorvane_mmse: ', cases{k, 2}]), 'case %d: got "%s"', k, err.message);
  end
end
% Output counts: a statement passes none, and three are too many.
expect_error(@() sorvane_mmse(H, X, 1, 2, 10), 'sorvane_mmse: number of outputs errors', true);
try
  [mi, E, extra] = sorvane_mmse(H, X, 1, 2, 10);
  error('a call with three outputs was not refused');
catch err
  expect_true(strcmp(err.message, 'sorvane_mmse: number of outputs errors'), 'got "%s"', err.message);
end
printf('refusals: %d cases passed\n', rows(cases) + 2);

% mi: sorvane's bits after the same seed, with one output and with two, and
% the generator left where sorvane leaves it (a second call agrees too).
% One row a case: chnl_eq, sym_mod_mat, noise_power, Ns, sim_num.
X16 = candidate_vectors(qam(16), 2);
X64 = candidate_vectors(qam(4), 3);
H3 = complex([0.9 0.3 -0.5; -0.2 1.1 0.4; 0.6 -0.7 0.2], [0.2 -0.4 0.1; 0.5 -0.1 0.3; 0 0.2 -0.6]);
same_mi_cases = {
  H,                    X,                            0.4,  2, 50
  H,                    X16,                          0.1,  2, 20
  H,                    X16,                          3.2,  1, 20
  H3,                   candidate_vectors(psk(8), 3), 0.5,  3, 5
  H3,                   X64(1:15, :),                 0.05, 1, 40
  complex(1.3, -0.4),   psk(8),                       1e-3, 1, 100
  complex(0.2, 0),      qam(64),                      20,   1, 100
};
for k = 1:rows(same_mi_cases)
  a = same_mi_cases(k, :);
  sorvane_seed(11);
  ref = [sorvane(a{:}), sorvane(a{:})];
  sorvane_seed(11);
  one = [sorvane_mmse(a{:}), sorvane_mmse(a{:})];
  sorvane_seed(11);
  [two1, E1] = sorvane_mmse(a{:});
  [two2, E2] = sorvane_mmse(a{:});
  expect_true(isequal(num2hex(ref(:)), num2hex(one(:)), num2hex([two1; two2])), ...
              'case %d: mi %s, one output %s, two outputs %s', k, mat2str(ref, 17), mat2str(one, 17), ...
              mat2str([two1 two2], 17));
  expect_true(isreal(two1) && isequal(size(two1), [1 1]) && isa(E1, 'double'), 'case %d: output kinds', k);
end
printf('mi: %d cases equal to sorvane''s bits\n', rows(same_mi_cases));

% E: N' x N' (N' = Ns*T), Hermitian to the bit (below the diagonal the
% conjugate, its zeros' signs included), its diagonal real (imaginary parts
% +0) and not negative.
for k = 1:rows(same_mi_cases)
  a = same_mi_cases(k, :);
  [M, N] = size(a{1});
  Np = a{4} * fix(N / a{4});
  sorvane_seed(3);
  [mi, E] = sorvane_mmse(a{:});
  d = diag(E);
  R = real(E);
  I = imag(E);
  J = -I.';
  off = ~eye(Np);
  expect_true(isequal(size(E), [Np Np]), 'case %d: E is %s, not %d x %d', k, mat2str(size(E)), Np, Np);
  expect_true(isequal(num2hex(R), num2hex(R.')) && isequal(num2hex(I(off)), num2hex(J(off))), ...
              'case %d: E is not Hermitian', k);
  expect_true(all(strcmp(cellstr(num2hex(imag(d))), num2hex(0))) && all(real(d) >= 0) && all(isfinite(E(:))), ...
              'case %d: diagonal %s', k, mat2str(d));
end
% Its orientation: E(a, b) is the mean of e_a conj(e_b). For QPSK on each
% of two antennas seen by one receive antenna through h = [1 1i] at noise
% power 10, E = I - h'h / 10 to first order in 1/10 (any proper input of
% unit covariance), as the Gaussian input's (I + h'h / 10)^-1 is: E(1, 2)
% near -0.083i; its conjugate would be near +0.083i.
h = complex([1 0], [0 1]);
sorvane_seed(4);
[mi, E] = sorvane_mmse(h, X, 10, 2, 4000);
gauss = inv(eye(2) + h' * h / 10);
expect_true(max(abs(E(:) - gauss(:))) < 0.01, 'E %s against the first-order %s', mat2str(E, 4), mat2str(gauss, 4));
expect_true(imag(E(1, 2)) < -0.07 && imag(E(2, 1)) > 0.07, 'E(1, 2) = %s', num2str(E(1, 2)));
% No draws: NaN for mi and every element of E.
[mi, E] = sorvane_mmse(H, X, 0.4, 2, 0);
expect_true(isnan(mi) && isequal(size(E), [2 2]) && all(isnan(E(:))), 'sim_num = 0: E = %s', mat2str(E));
printf('E: Hermitian, its diagonal real, its orientation, NaN without draws\n');

% BPSK on a scalar channel: on the real axis snr = 2 / noise_power, and the
% error of the posterior mean of a candidate is 1 - tanh(snr +- sqrt(snr) g),
% g the in-phase noise over its standard deviation, so a draw t adds
%   v(g) = ((1 - tanh(snr + sqrt(snr) g))^2 + (1 - tanh(snr - sqrt(snr) g))^2) / 2
% to E's sum: E's mean is mmse(snr) = 1 - E[tanh(snr - sqrt(snr) z)] and its
% standard error sqrt(var(v) / sim_num), both by adaptive quadrature here.
bpsk = complex([1; -1], [0; 0]);
phi = @(z) exp(-z .^ 2 / 2) / sqrt(2 * pi);
draws = 20000;
for np = [0.25 1 2 8]
  snr = 2 / np;
  closed = 1 - quadgk(@(z) tanh(snr - sqrt(snr) * z) .* phi(z), -Inf, Inf, 'AbsTol', 1e-13, 'RelTol', 1e-12);
  v = @(z) ((1 - tanh(snr + sqrt(snr) * z)) .^ 2 + (1 - tanh(snr - sqrt(snr) * z)) .^ 2) / 2;
  mean_v = quadgk(@(z) v(z) .* phi(z), -Inf, Inf, 'AbsTol', 1e-13, 'RelTol', 1e-12);
  var_v = quadgk(@(z) (v(z) - mean_v) .^ 2 .* phi(z), -Inf, Inf, 'AbsTol', 1e-13, 'RelTol', 1e-12);
  expect_true(abs(mean_v - closed) < 1e-10, 'noise power %g: mean of v %.15g, mmse %.15g', np, mean_v, closed);
  se = sqrt(var_v / draws);
  sorvane_seed(21);
  [mi, E] = sorvane_mmse(complex(1, 0), bpsk, np, 1, draws);
  expect_true(isequal(size(E), [1 1]) && imag(E) == 0, 'noise power %g: E = %s', np, num2str(E));
  expect_true(abs(E - closed) < 4 * se, 'noise power %g: E = %.6f, mmse %.6f, se %.2g', np, E, closed, se);
  printf('BPSK at noise power %g: E = %.6f, mmse = %.6f, %.2f standard errors\n', np, E, closed, (E - closed) / se);
end

% Unused rows and columns: the call on the used part alone gives the same
% bits, NaN in the unused entries included. N = 3, Ns = 2: T = 1 and
% N' = 2 (chnl_eq's third column unused; bits = 6/3 = 2, L = 16 of the 64
% rows). M = 3, N = 2, Ns = 1: T = 2, Nr = 1, M' = 2 (its third row unused).
% One row a case: the full inputs, the used inputs, noise_power, Ns.
Hc = [H3(1:2, 1:2), complex(NaN(2, 1), 1)];
Xc = [X64(1:16, 1:2), complex(NaN(16, 1), NaN)];
Xc = [Xc; complex(NaN(48, 3), 0)];
Hr = [H; complex(NaN(1, 2), NaN)];
unused_cases = {
  Hc, Xc, H3(1:2, 1:2), X64(1:16, 1:2), 0.3, 2
  Hr, X,  H,            X,              0.3, 1
};
for k = 1:rows(unused_cases)
  [Hf, Xf, Hu, Xu, np, Ns] = unused_cases{k, :};
  sorvane_seed(8);
  [mi_f, E_f] = sorvane_mmse(Hf, Xf, np, Ns, 30);
  sorvane_seed(8);
  [mi_u, E_u] = sorvane_mmse(Hu, Xu, np, Ns, 30);
  sorvane_seed(8);
  ref = sorvane(Hf, Xf, np, Ns, 30);
  expect_true(isequal(size(E_f), [2 2]) && isequal(num2hex([real(E_f(:)); imag(E_f(:))]), num2hex([real(E_u(:)); imag(E_u(:))])) && ...
              strcmp(num2hex(mi_f), num2hex(mi_u)) && strcmp(num2hex(mi_f), num2hex(ref)), ...
              'unused case %d: E %s against %s', k, mat2str(E_f), mat2str(E_u));
end
printf('unused rows and columns: %d cases\n', rows(unused_cases));

% Non-finite tables: sorvane's warnings go to the process's standard
% output, which evalc does not see, so the calls run in a child Octave.
% Each row's inputs give sorvane's lines and mi with one output and with
% two; the lines are those of the row. One row: the inputs as text, the
% lines expected.
nan_cases = {
  'complex([NaN 0.5; 0.2 1.1], 0), X, 0.4, 2, 5',  sprintf('Nan occours 2.\nNan occours 3.\n')
  'H, [X(1:3, :); complex(NaN, 0), X(4, 2); X(5:16, :)], 0.4, 2, 5', sprintf('Nan occours 2.\nNan occours 3.\n')
  'H, X, NaN, 2, 5',                              sprintf('Nan occours 2.\nNan occours 3.\n')
  'H, X, -1, 2, 5',                               sprintf('Nan occours 2.\nNan occours 3.\n')
  'H, X, 0, 2, 5',                                sprintf('Nan occours 2.\nNan occours 3.\n')
  'H, X, 0.4, 2, 0',                              sprintf('Nan occours 2.\nNan occours 3.\n')
  'complex([Inf 0.5; 0.2 1.1], 0), X, 0.4, 2, 5',  sprintf('Nan occours 2.\nNan occours 3.\n')
  'H, X, Inf, 2, 5',                              ''
  'H, X, 0.4, 2, 5',                              ''
};
folder = tempname();
mkdir(folder);
script = fullfile(folder, 'nan_calls.m');
f = fopen(script, 'w');
fprintf(f, 'H = complex([0.8 -0.3; 0.2 1.1], [0.1 0.5; -0.6 0]);\nX = candidate_vectors(qam(4), 2);\n');
for k = 1:rows(nan_cases)
  for call = {'v = sorvane(%s);', 'v = sorvane_mmse(%s);', '[v, E] = sorvane_mmse(%s);'}
    fprintf(f, ['sorvane_seed(2); ', call{1}, ' printf(''== %%s\\n'', num2hex(v)); fflush(stdout);\n'], ...
            nan_cases{k, 1});
  end
end
fclose(f);
command = sprintf('"%s" --norc --no-history --no-window-system --path "%s" --path "%s" "%s"', ...
                  fullfile(OCTAVE_HOME, 'bin', 'octave-cli'), fileparts(which('sorvane_mmse')), ...
                  fileparts(which('candidate_vectors')), script);
[status, out] = system(command);
unlink(script);
rmdir(folder);
expect_true(status == 0, 'the child Octave failed: %s', out);
blocks = regexp(out, '(.*?)== (\w+)\n', 'tokens');
expect_true(numel(blocks) == 3 * rows(nan_cases), 'the child Octave printed: %s', out);
for k = 1:rows(nan_cases)
  b = blocks(3 * k - 2:3 * k);
  for call = 1:3
    expect_true(strcmp(b{call}{1}, nan_cases{k, 2}) && strcmp(b{call}{2}, b{1}{2}), ...
                'non-finite case %d, call %d: lines "%s" and mi %s against "%s" and %s', k, call, ...
                b{call}{1}, b{call}{2}, nan_cases{k, 2}, b{1}{2});
  end
end
printf('non-finite tables: %d cases with sorvane''s lines\n', rows(nan_cases));
printf('mmse: passed\n');
