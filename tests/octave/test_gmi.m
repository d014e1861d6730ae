% sorvane_gmi through Octave: every refusal, in a table; the outputs'
% shapes; exact values; the Gray orders of qam and psk; sorvane_se with an
% estimator in front; memory over many calls.
H = complex([0.8 -0.3; 0.2 1.1], [0.1 0.5; -0.6 0]);
X = candidate_vectors(qam(4), 2);
c = complex(1, 1);
good = 0:15;
range = 'sorvane_gmi: labels must be from 0 to L - 1 = 15: ';
with = @(i, v) [good(1:i - 1), v, good(i + 1:end)];

cases = {
  % The checks of the first five inputs, in sorvane's order.
  @() sorvane_gmi(H, X, 1, 2),                     'sorvane_gmi: number of inputs errors)'
  @() sorvane_gmi(H, X, 1, 2, 10, good, 1),        'sorvane_gmi: number of inputs errors)'
  @() sorvane_gmi(real(H), X, c, c, c),            'sorvane_gmi: chnl_eq and sym_mod_mat must be complex'
  @() sorvane_gmi(H, real(X), 1, 2, 10, good),     'sorvane_gmi: chnl_eq and sym_mod_mat must be complex'
  @() sorvane_gmi(H, X, c, 2, 10),                 'sorvane_gmi: noise_power,Ns,and sim_num must be real'
  @() sorvane_gmi(H, X, 1, 2, c, complex(good)),   'sorvane_gmi: noise_power,Ns,and sim_num must be real'
  @() sorvane_gmi(complex(single(H)), X, 1, 2, 10), 'sorvane_gmi: chnl_eq must be a full double matrix'
  @() sorvane_gmi(H, X, single(1), 2, 10),         'sorvane_gmi: noise_power must be a full double scalar'
  @() sorvane_gmi(H, X, 1, 2, true),               'sorvane_gmi: sim_num must be a full double scalar'
  @() sorvane_gmi(H, X, [], 2, 10),                'sorvane_gmi: noise_power must not be empty'
  @() sorvane_gmi(complex(zeros(2, 0)), X, 1, 1, 10), 'sorvane_gmi: chnl_eq must have at least one column'
  @() sorvane_gmi(H, complex(zeros(0, 2)), 1, 2, 10), 'sorvane_gmi: sym_mod_mat must have at least one row'
  @() sorvane_gmi(H, X(:, 1), 1, 2, 10),           'sorvane_gmi: sym_mod_mat must have at least as many columns as chnl_eq'
  @() sorvane_gmi(H, X, 1, 3, 10, 'x'),            'sorvane_gmi: Ns must be finite and between 1 and the number of columns of chnl_eq'
  @() sorvane_gmi(H, X, 1, 2, -1, good),           'sorvane_gmi: sim_num must be finite, not negative and below 2^31'
  @() sorvane_gmi(H, X, 1, 2, 2^31),               'sorvane_gmi: sim_num must be finite, not negative and below 2^31'
  % The labels, after every check of the first five.
  @() sorvane_gmi(H, X, 1, 2, 10, complex(good, 1)), 'sorvane_gmi: labels must be real'
  @() sorvane_gmi(H, X, 1, 2, 10, int32(good)),    'sorvane_gmi: labels must be a full double vector'
  @() sorvane_gmi(H, X, 1, 2, 10, single(good)),   'sorvane_gmi: labels must be a full double vector'
  @() sorvane_gmi(H, X, 1, 2, 10, sparse(good)),   'sorvane_gmi: labels must be a full double vector'
  @() sorvane_gmi(H, X, 1, 2, 10, good > 3),       'sorvane_gmi: labels must be a full double vector'
  @() sorvane_gmi(H, X, 1, 2, 10, char(good + 48)), 'sorvane_gmi: labels must be a full double vector'
  @() sorvane_gmi(H, X, 1, 2, 10, []),             'sorvane_gmi: labels must have one element for each of the L = 16 candidates, not 0'
  @() sorvane_gmi(H, X, 1, 2, 10, 0:14),           'sorvane_gmi: labels must have one element for each of the L = 16 candidates, not 15'
  @() sorvane_gmi(H, X, 1, 2, 10, reshape(good, 4, 4)), 'sorvane_gmi: labels must be a vector, not a matrix'
  @() sorvane_gmi(H, X, 1, 2, 10, with(5, 2.5)),   'sorvane_gmi: labels must be integers: labels(5) is 2.5'
  @() sorvane_gmi(H, X, 1, 2, 10, with(1, NaN)),   'sorvane_gmi: labels must be integers: labels(1) is NaN'
  @() sorvane_gmi(H, X, 1, 2, 10, with(16, -Inf)), 'sorvane_gmi: labels must be integers: labels(16) is -Inf'
  @() sorvane_gmi(H, X, 1, 2, 10, with(4, -1)),    [range, 'labels(4) is -1']
  @() sorvane_gmi(H, X, 1, 2, 10, with(8, 16)),    [range, 'labels(8) is 16']
  @() sorvane_gmi(H, X, 1, 2, 10, with(10, 2)),    'sorvane_gmi: labels must be distinct: labels(3) and labels(10) are both 2'
};
for k = 1:rows(cases)
  expect_error(cases{k, 1}, cases{k, 2});
end
expect_error(@() sorvane_gmi(H, X, 1, 2, 10), 'sorvane_gmi: number of outputs errors', true);
try
  [a, b, d] = sorvane_gmi(H, X, 1, 2, 10);
  error('a call with three outputs was not refused');
catch err
  expect_true(strcmp(err.message, 'sorvane_gmi: number of outputs errors'), 'got "%s"', err.message);
end
printf('refusals: %d cases passed\n', rows(cases) + 2);

% Outputs: a real 1 x 1 double and a real 1 x m row; the labels as a row
% or a column give the same bits; labels(i) = i - 1 is the default.
sorvane_seed(5);
[g, per_bit] = sorvane_gmi(H, X, 0.4, 2, 30);
expect_true(isreal(g) && isa(g, 'double') && isequal(size(g), [1 1]), 'gmi is not a real 1 x 1 double');
expect_true(isreal(per_bit) && isequal(size(per_bit), [1 4]), 'per_bit is not a real 1 x 4 row');
expect_true(abs(sum(per_bit) - g) < 1e-12, 'gmi %.17g against sum(per_bit) %.17g', g, sum(per_bit));
sorvane_seed(5);
expect_true(strcmp(num2hex(sorvane_gmi(H, X, 0.4, 2, 30, (0:15).')), num2hex(g)), 'default labels');
scrambled = [5 12 0 9 3 14 7 1 10 15 2 8 13 4 11 6];
sorvane_seed(5);
[g1, p1] = sorvane_gmi(H, X, 0.4, 2, 30, scrambled);
sorvane_seed(5);
[g2, p2] = sorvane_gmi(H, X, 0.4, 2, 30, scrambled.');
expect_true(strcmp(num2hex(g1), num2hex(g2)) && isequal(p1, p2), 'labels as a row and as a column');
expect_true(~strcmp(num2hex(g1), num2hex(g)), 'scrambled labels gave the default result');
% Two far-apart candidates: exactly 1 bit; one candidate: exactly 0.
expect_true(strcmp(num2hex(sorvane_gmi(complex(1, 0), complex([1e3; -1e3], [0; 0]), 1, 1, 10)), num2hex(1)), 'far apart');
expect_true(strcmp(num2hex(sorvane_gmi(complex(1, 0), complex(0.3, 0.2), 1, 1, 10)), num2hex(0)), 'L = 1');
% No draws: NaN, and the per-bit values NaN.
[g0, p0] = sorvane_gmi(H, X, 0.4, 2, 0);
expect_true(isnan(g0) && all(isnan(p0)), 'sim_num = 0');
% BPSK: equal to sorvane within 1e-12 after the same seed.
sorvane_seed(9);
mi = sorvane(complex(0.7, 0.2), psk(2), 0.5, 1, 2000);
sorvane_seed(9);
expect_true(abs(sorvane_gmi(complex(0.7, 0.2), psk(2), 0.5, 1, 2000) - mi) < 1e-12, 'BPSK against sorvane');

% The Gray orders: the same points, point k + 1 carrying label k, and
% neighbours (nearest points) one bit apart; the existing calls unchanged.
for M = [4 16 64]
  g = qam(M, 'gray');
  expect_true(isequal(sort(g), sort(qam(M))) && ~isreal(g), 'qam(%d, ''gray'') points', M);
  d = abs(g - g.');
  near = abs(d - min(d(d > 0))) < 1e-9;
  [i, j] = find(near);
  bits = arrayfun(@(a, b) sum(dec2bin(bitxor(a - 1, b - 1)) == '1'), i, j);
  expect_true(all(bits == 1), 'qam(%d, ''gray''): neighbours differ in more than one bit', M);
end
expect_true(isequal(qam(16), qam(16)) && isequal(qam(16, 'gray')([1 2 4 3]), qam(16)([1 2 3 4])), 'qam 16 Gray column');
for M = [2 4 8 16]
  p = psk(M, pi / M, 'gray');
  expect_true(isequal(p, psk(M, pi / M, 'gray')) && max(abs(sort(angle(p)) - sort(angle(psk(M, pi / M))))) < 1e-12, ...
              'psk(%d, phase, ''gray'') points', M);
  step = mod(round(angle(p / exp(1i * pi / M)) / (2 * pi / M)), M);
  for k = 0:M - 1
    next = find(step == mod(step(k + 1) + 1, M)) - 1;
    expect_true(sum(dec2bin(bitxor(k, next)) == '1') == 1, 'psk(%d, ''gray''): %d and %d', M, k, next);
  end
end
expect_true(isequal(psk(8, 'gray'), psk(8, 0, 'gray')) && isequal(psk(8), psk(8, 0)), 'psk defaults');
expect_error(@() qam(36, 'gray'), 'qam: a Gray labelling needs sqrt(M) to be a power of two');
expect_error(@() qam(16, 'grey'), 'qam: the second input must be ''gray''');
expect_error(@() psk(6, 0, 'gray'), 'psk: a Gray labelling needs M to be a power of two');
expect_error(@() psk(8, 0, 'binary'), 'psk: the last input must be ''gray''');

% sorvane_se with an estimator in front: the batches' mean is one call of
% all the draws up to rounding, with the labels passed on; sorvane_se
% without one is sorvane's, as before.
sorvane_seed(11);
one_call = sorvane_gmi(H, X, 0.4, 2, 600, scrambled);
sorvane_seed(11);
[r, se] = sorvane_se(@sorvane_gmi, H, X, 0.4, 2, 600, 12, scrambled);
expect_true(abs(r - one_call) <= 1e-12 && se > 0, 'sorvane_se(@sorvane_gmi) %.17g against one call %.17g', r, one_call);
sorvane_seed(11);
one_call = sorvane(H, X, 0.4, 2, 600);
sorvane_seed(11);
[r, se] = sorvane_se(@sorvane, H, X, 0.4, 2, 600, 12);
sorvane_seed(11);
[r0, se0] = sorvane_se(H, X, 0.4, 2, 600, 12);
expect_true(abs(r - one_call) <= 1e-12 && r == r0 && se == se0, 'sorvane_se(@sorvane) against sorvane_se');
expect_error(@() sorvane_se(@sorvane_gmi, H, X, 0.4, 2, 600), ...
             'sorvane_se: expected an estimator and at least 6 inputs: chnl_eq, sym_mod_mat, noise_power, Ns, sim_num, batches');
expect_error(@() sorvane_se(@sorvane_gmi, H, X, 0.4, 2, 600, 7), 'sorvane_se: batches must divide sim_num');
expect_error(@() sorvane_se(H, X, 0.4, 2, 600, 12, scrambled), ...
             'sorvane_se: expected 6 inputs: chnl_eq, sym_mod_mat, noise_power, Ns, sim_num, batches');
% 20,000 calls with labels and both outputs in this session: the process's
% resident size must not grow (a leak of 100 bytes a call would show).
H16 = complex(cos((0:15).' + 3 * (0:3)), sin(2 * (0:15).' - (0:3)));
X16 = candidate_vectors(complex([-1; 1], [0; 0]), 4);
for c = 1:500
  [v, p] = sorvane_gmi(H16, X16, 0.5, 4, 1, 15:-1:0);
end
before = str2double(regexp(fileread('/proc/self/status'), 'VmRSS:\s*(\d+)', 'tokens', 'once'){1});
for c = 1:20000
  [v, p] = sorvane_gmi(H16, X16, 0.5, 4, 1, 15:-1:0);
end
growth = str2double(regexp(fileread('/proc/self/status'), 'VmRSS:\s*(\d+)', 'tokens', 'once'){1}) - before;
printf('resident size grew by %d KiB over 20,000 calls\n', growth);
expect_true(growth < 2048, 'resident size grew by %d KiB', growth);
printf('gmi: passed\n');
