% sorvane_rates through Octave: every refusal, in a table; the struct's
% fields by 'rates' and 'batches'; p uniform against sorvane, sorvane_gmi
% and sorvane_floor after the same seed; a point mass; candidates of
% probability 0; the quadrature touching no generator; the toolbox helpers;
% sorvane_ergodic's rates_ measures.
H = complex([0.8 -0.3; 0.2 1.1], [0.1 0.5; -0.6 0]);
X = candidate_vectors(qam(4), 2);
c = complex(1, 1);
u = ones(1, 16) / 16;
% The sum of the priors as the checks form it: in increasing index from +0.
function s = in_order_sum(v)
  s = 0;
  for k = 1:numel(v)
    s = s + v(k);
  end
end
with = @(i, v) [u(1:i - 1), v, u(i + 1:end)];
q = {'quadrature', 3};
f = 'sorvane_rates: ';
options = '(draws, quadrature, probs, labels, batches or rates)';
rate_names = [f, 'rates must name mi, gmi or bound: a char row vector such as ''mi'' or a cell of them'];

cases = {
  % The first four inputs, as sorvane checks them and in its order.
  @() sorvane_rates(H, X, 1),                            'number of inputs errors)'
  @() sorvane_rates(real(H), X, c, c, 'draws', 10),      'chnl_eq and sym_mod_mat must be complex'
  @() sorvane_rates(H, real(X), 1, 2, q{:}),             'chnl_eq and sym_mod_mat must be complex'
  @() sorvane_rates(H, X, c, 2, q{:}),                   'noise_power and Ns must be real'
  @() sorvane_rates(H, X, 1, c, 'draws', c),             'noise_power and Ns must be real'
  @() sorvane_rates(complex(single(H)), X, 1, 2, q{:}),  'chnl_eq must be a full double matrix'
  @() sorvane_rates(H, sparse(X), 1, 2, q{:}),           'sym_mod_mat must be a full double matrix'
  @() sorvane_rates(H, X, single(1), 2, q{:}),           'noise_power must be a full double scalar'
  @() sorvane_rates(H, X, 1, int32(2), q{:}),            'Ns must be a full double scalar'
  @() sorvane_rates(H, X, [], 2, q{:}),                  'noise_power must not be empty'
  @() sorvane_rates(complex(zeros(2, 0)), X, 1, 1, q{:}), 'chnl_eq must have at least one column'
  @() sorvane_rates(H, complex(zeros(0, 2)), 1, 2, q{:}), 'sym_mod_mat must have at least one row'
  @() sorvane_rates(H, X(:, 1), 1, 2, q{:}),             'sym_mod_mat must have at least as many columns as chnl_eq'
  @() sorvane_rates(H, X, 1, 3, 'x'),                    'Ns must be finite and between 1 and the number of columns of chnl_eq'
  @() sorvane_rates(H, X, 1, NaN, q{:}),                 'Ns must be finite and between 1 and the number of columns of chnl_eq'
  % The option names, input by input.
  @() sorvane_rates(H, X, 1, 2),                         'give draws (random noise draws) or quadrature (the Gauss-Hermite rule''s points per real dimension)'
  @() sorvane_rates(H, X, 1, 2, 10),                     ['input 5 must be the name of an option ', options, ', a char row vector']
  @() sorvane_rates(H, X, 1, 2, q{:}, {'probs'}, u),     ['input 7 must be the name of an option ', options, ', a char row vector']
  @() sorvane_rates(H, X, 1, 2, q{:}, ['pr'; 'ob'], u),  ['input 7 must be the name of an option ', options, ', a char row vector']
  @() sorvane_rates(H, X, 1, 2, q{:}, '', u),            ['input 7 must be the name of an option ', options, ', a char row vector']
  @() sorvane_rates(H, X, 1, 2, q{:}, 'prob', u),        'unknown option ''prob'' (input 7): the options are draws, quadrature, probs, labels, batches and rates'
  @() sorvane_rates(H, X, 1, 2, 'sim_num', 10),          'unknown option ''sim_num'' (input 5): the options are draws, quadrature, probs, labels, batches and rates'
  @() sorvane_rates(H, X, 1, 2, repmat('probs', 1, 9), u), ['unknown option ''', repmat('probs', 1, 8), ...
                                                          '...'' (input 5): the options are draws, quadrature, probs, labels, batches and rates']
  @() sorvane_rates(H, X, 1, 2, q{:}, 'Quadrature', 4),  'option ''quadrature'' is given twice, as inputs 5 and 7'
  @() sorvane_rates(H, X, 1, 2, q{:}, 'probs', u, 'PROBS', u), 'option ''probs'' is given twice, as inputs 7 and 9'
  @() sorvane_rates(H, X, 1, 2, q{:}, 'probs'),          'option ''probs'' has no value: input 7 is the last'
  @() sorvane_rates(H, X, 1, 2, 'draws'),                'option ''draws'' has no value: input 5 is the last'
  % The noise.
  @() sorvane_rates(H, X, 1, 2, 'draws', 10, q{:}),      'give one of draws and quadrature, not both'
  @() sorvane_rates(H, X, 1, 2, 'probs', u),             'give draws (random noise draws) or quadrature (the Gauss-Hermite rule''s points per real dimension)'
  @() sorvane_rates(H, X, 1, 2, q{:}, 'batches', 2),     'batches need draws: the quadrature rule is deterministic and has no standard error'
  @() sorvane_rates(H, X, 1, 2, 'draws', c),             'draws must be real'
  @() sorvane_rates(H, X, 1, 2, 'draws', int32(10)),     'draws must be a full double scalar'
  @() sorvane_rates(H, X, 1, 2, 'draws', '10'),          'draws must be a full double scalar'
  @() sorvane_rates(H, X, 1, 2, 'draws', sparse(10)),    'draws must be a full double scalar'
  @() sorvane_rates(H, X, 1, 2, 'draws', []),            'draws must not be empty'
  @() sorvane_rates(H, X, 1, 2, 'draws', [10 10]),       'draws must be a scalar, not an array'
  @() sorvane_rates(H, X, 1, 2, 'draws', 0.5),           'draws must be finite, at least 1 and below 2^31'
  @() sorvane_rates(H, X, 1, 2, 'draws', NaN),           'draws must be finite, at least 1 and below 2^31'
  @() sorvane_rates(H, X, 1, 2, 'draws', 2^31),          'draws must be finite, at least 1 and below 2^31'
  @() sorvane_rates(H, X, 1, 2, 'quadrature', true),     'quadrature must be a full double scalar'
  @() sorvane_rates(H, X, 1, 2, 'quadrature', 2.5),      'quadrature must be an integer from 1 to 150 points per real dimension, not 2.5'
  @() sorvane_rates(H, X, 1, 2, 'quadrature', 0),        'quadrature must be an integer from 1 to 150 points per real dimension, not 0'
  @() sorvane_rates(H, X, 1, 2, 'quadrature', 151),      'quadrature must be an integer from 1 to 150 points per real dimension, not 151'
  @() sorvane_rates(H, X, 1, 2, 'quadrature', Inf),      'quadrature must be an integer from 1 to 150 points per real dimension, not Inf'
  @() sorvane_rates(H, X, 1, 2, 'quadrature', 65),       ['quadrature: 65 points in each of the 4 real receive dimensions give 65^4 = ', ...
                                                          '17850625 nodes, above the cap of 2^24 = 16777216']
  @() sorvane_rates([H; H], X, 1, 2, 'quadrature', 9),   ['quadrature: 9 points in each of the 8 real receive dimensions give 9^8 = ', ...
                                                          '43046721 nodes, above the cap of 2^24 = 16777216']
  @() sorvane_rates(H, X, 1, 2, 'draws', 10, 'batches', 1),  'batches must be an integer from 2 to the number of draws, 10, not 1'
  @() sorvane_rates(H, X, 1, 2, 'draws', 10, 'batches', 11), 'batches must be an integer from 2 to the number of draws, 10, not 11'
  @() sorvane_rates(H, X, 1, 2, 'draws', 10, 'batches', 2.5), 'batches must be an integer from 2 to the number of draws, 10, not 2.5'
  @() sorvane_rates(H, X, 1, 2, 'draws', 10, 'batches', [2 5]), 'batches must be a scalar, not an array'
  % The priors.
  @() sorvane_rates(H, X, 1, 2, q{:}, 'probs', complex(u)), 'probs must be real'
  @() sorvane_rates(H, X, 1, 2, q{:}, 'probs', single(u)),  'probs must be a full double vector'
  @() sorvane_rates(H, X, 1, 2, q{:}, 'probs', sparse(u)),  'probs must be a full double vector'
  @() sorvane_rates(H, X, 1, 2, q{:}, 'probs', u > 0),      'probs must be a full double vector'
  @() sorvane_rates(H, X, 1, 2, q{:}, 'probs', num2cell(u)), 'probs must be a full double vector'
  @() sorvane_rates(H, X, 1, 2, q{:}, 'probs', u(1:15)),    'probs must have one element for each of the L = 16 candidates, not 15'
  @() sorvane_rates(H, X, 1, 2, q{:}, 'probs', [u 0]),      'probs must have one element for each of the L = 16 candidates, not 17'
  @() sorvane_rates(H, X, 1, 2, q{:}, 'probs', []),         'probs must have one element for each of the L = 16 candidates, not 0'
  @() sorvane_rates(H, X, 1, 2, q{:}, 'probs', reshape(u, 4, 4)), 'probs must be a vector, not a matrix'
  @() sorvane_rates(H, X, 1, 2, q{:}, 'probs', with(3, -1 / 16)), 'probs must be finite and not negative: probs(3) is -0.0625'
  @() sorvane_rates(H, X, 1, 2, q{:}, 'probs', with(16, NaN)),    'probs must be finite and not negative: probs(16) is NaN'
  @() sorvane_rates(H, X, 1, 2, q{:}, 'probs', with(1, Inf)),     'probs must be finite and not negative: probs(1) is Inf'
  @() sorvane_rates(H, X, 1, 2, q{:}, 'probs', with(2, 2 / 16)),  'probs must sum to 1 within 1e-9, not 1.0625'
  @() sorvane_rates(H, X, 1, 2, q{:}, 'probs', with(1, 1 / 16 + 4e-9)), ['probs must sum to 1 within 1e-9, not ', ...
                                                                        sprintf('%.17g', in_order_sum(with(1, 1 / 16 + 4e-9)))]
  % The labels, as sorvane_gmi's.
  @() sorvane_rates(H, X, 1, 2, q{:}, 'labels', 0:14),      'labels must have one element for each of the L = 16 candidates, not 15'
  @() sorvane_rates(H, X, 1, 2, q{:}, 'labels', single(0:15)), 'labels must be a full double vector'
  @() sorvane_rates(H, X, 1, 2, q{:}, 'labels', [0:14 3]),  'labels must be distinct: labels(4) and labels(16) are both 3'
  % The rates.
  @() sorvane_rates(H, X, 1, 2, q{:}, 'rates', 'floor'),    rate_names
  @() sorvane_rates(H, X, 1, 2, q{:}, 'rates', {'mi', 'bounds'}), rate_names
  @() sorvane_rates(H, X, 1, 2, q{:}, 'rates', {'mi', 3}),  rate_names
  @() sorvane_rates(H, X, 1, 2, q{:}, 'rates', 3),          rate_names
  @() sorvane_rates(H, X, 1, 2, q{:}, 'rates', ['mi'; 'mi']), rate_names
  @() sorvane_rates(H, X, 1, 2, q{:}, 'rates', {}),         'rates must name at least one of mi, gmi and bound'
  @() sorvane_rates(H, X, 1, 2, q{:}, 'rates', {'gmi', 'mi', 'GMI'}), 'rates must not name a rate twice: ''gmi'' is repeated'
};
for k = 1:rows(cases)
  expected = cases{k, 2};
  if ~strncmp(expected, f, numel(f))
    expected = [f, expected];
  end
  expect_error(cases{k, 1}, expected);
end
try
  [a, b] = sorvane_rates(H, X, 1, 2, q{:});
  error('a call with two outputs was not refused');
catch err
  expect_true(strcmp(err.message, [f, 'number of outputs errors']), 'got "%s"', err.message);
end
printf('refusals: %d cases passed\n', rows(cases) + 1);
% Within the tolerance: accepted.
r = sorvane_rates(H, X, 1, 2, q{:}, 'probs', with(1, 1 / 16 + 5e-10));
expect_true(isfinite(r.mi), 'priors within 1e-9 of a sum of 1');

% The fields: those of the rates asked for, in their order; per_bit a
% 1 x m row; with batches the standard errors of the rates asked for.
all_fields = {'mi', 'gmi', 'per_bit', 'ngmi', 'bound', 'entropy', 'mi_se', 'gmi_se', 'ngmi_se'};
shapes = {
  {},                     {}, {'mi', 'gmi', 'per_bit', 'ngmi', 'bound', 'entropy'}
  {'rates', 'mi'},        {}, {'mi', 'entropy'}
  {'rates', {'BOUND'}},   {}, {'bound', 'entropy'}
  {'rates', {'gmi', 'mi'}}, {}, {'mi', 'gmi', 'per_bit', 'ngmi', 'entropy'}
  {},                     {'batches', 4}, all_fields
  {'rates', {'bound', 'mi'}}, {'batches', 4}, {'mi', 'bound', 'entropy', 'mi_se'}
  {'rates', 'gmi'},       {'batches', 4}, {'gmi', 'per_bit', 'ngmi', 'entropy', 'gmi_se', 'ngmi_se'}
};
for k = 1:rows(shapes)
  noise = {'quadrature', 3};
  if ~isempty(shapes{k, 2})
    noise = [{'draws', 40}, shapes{k, 2}];
  end
  r = sorvane_rates(H, X, 0.4, 2, noise{:}, shapes{k, 1}{:});
  expect_true(isstruct(r) && isequal(size(r), [1 1]) && isequal(fieldnames(r).', shapes{k, 3}), ...
              'fields of case %d: %s', k, strjoin(fieldnames(r).', ', '));
  for n = fieldnames(r).'
    v = r.(n{1});
    expect_true(isa(v, 'double') && isreal(v) && isequal(size(v), [1, 1 + 3 * strcmp(n{1}, 'per_bit')]), ...
                'field %s of case %d', n{1}, k);
  end
end
% Without an output the struct goes to ans.
sorvane_rates(H, X, 0.4, 2, 'quadrature', 2, 'rates', 'bound');
expect_true(isstruct(ans) && isfield(ans, 'bound'), 'ans');

% p uniform, given or by default, against the uniform plug-ins after the same
% seed (every link has L = 16): MI against sorvane, GMI and per_bit against sorvane_gmi (default and
% scrambled labels), the bound against sorvane_floor, relative to 1e-12; the
% options in another order and case give the same bits.
scrambled = [5 12 0 9 3 14 7 1 10 15 2 8 13 4 11 6];
links = {
  H,                           X,                                  0.4, 2, 300
  complex(0.9, 0.3),           qam(16),                            0.1, 1, 500
  complex([0.8 -0.3], [0.1 0.5]), candidate_vectors(qam(4), 2),    0.4, 2, 200
  [H; complex(eye(2))],        X,                                  2.0, 1, 100
};
for k = 1:rows(links)
  [Hk, Xk, np, Ns, n] = links{k, :};
  sorvane_seed(3);
  mi = sorvane(Hk, Xk, np, Ns, n);
  sorvane_seed(3);
  [gmi, per_bit] = sorvane_gmi(Hk, Xk, np, Ns, n);
  sorvane_seed(3);
  [gs, ps] = sorvane_gmi(Hk, Xk, np, Ns, n, scrambled);
  floor_value = sorvane_floor(Hk, Xk, np, Ns);
  sorvane_seed(3);
  r = sorvane_rates(Hk, Xk, np, Ns, 'draws', n);
  sorvane_seed(3);
  r2 = sorvane_rates(Hk, Xk, np, Ns, 'LABELS', scrambled, 'Probs', ones(16, 1) / 16, 'dRaWs', n);
  close = @(a, b) abs(a - b) <= 1e-12 * abs(b);
  expect_true(close(r.mi, mi) && close(r.gmi, gmi) && all(abs(r.per_bit - per_bit) <= 1e-12) && ...
              close(r.bound, floor_value), 'link %d: %.17g %.17g %.17g against %.17g %.17g %.17g', ...
              k, r.mi, r.gmi, r.bound, mi, gmi, floor_value);
  expect_true(close(r2.mi, mi) && close(r2.gmi, gs) && all(abs(r2.per_bit - ps) <= 1e-12), ...
              'link %d with the uniform priors given and scrambled labels', k);
end

% A point mass: MI about 0, GMI and the entropy exactly +0 whatever the noise; a
% candidate of probability 0 takes no part: four of eight candidates at 0
% give the bits of the other four alone.
for k = [1 6 16]
  p = zeros(16, 1);
  p(k) = 1;
  for noise = {{'draws', 50}, {'quadrature', 4}}
    r = sorvane_rates(H, X, 0.4, 2, noise{1}{:}, 'probs', p);
    expect_true(abs(r.mi) < 1e-14 && r.gmi == 0 && r.entropy == 0 && 1 / r.entropy == Inf && all(r.per_bit == 0), ...
                'point mass on %d: mi %.17g gmi %.17g', k, r.mi, r.gmi);
  end
end
X8 = candidate_vectors(psk(8), 1);
keep = [1 3 6 8];
p8 = zeros(8, 1);
p8(keep) = [0.1 0.2 0.3 0.4];
full = sorvane_rates(complex(0.9, 0.2), X8, 0.3, 1, 'quadrature', 12, 'probs', p8, 'rates', {'mi', 'bound'});
part = sorvane_rates(complex(0.9, 0.2), X8(keep), 0.3, 1, 'quadrature', 12, 'probs', p8(keep), 'rates', {'mi', 'bound'});
expect_true(strcmp(num2hex(full.mi), num2hex(part.mi)) && strcmp(num2hex(full.bound), num2hex(part.bound)) && ...
            strcmp(num2hex(full.entropy), num2hex(part.entropy)), 'candidates of probability 0');

% The quadrature touches no generator; draws take sorvane's.
sorvane_seed(21);
expected = sorvane(H, X, 0.4, 2, 30);
sorvane_seed(21);
sorvane_rates(H, X, 0.4, 2, 'quadrature', 5);
expect_true(strcmp(num2hex(sorvane(H, X, 0.4, 2, 30)), num2hex(expected)), 'the quadrature drew noise');
sorvane_seed(21);
sorvane_rates(H, X, 0.4, 2, 'draws', 30, 'rates', 'mi');
expect_true(~strcmp(num2hex(sorvane(H, X, 0.4, 2, 30)), num2hex(expected)), 'the draws drew no noise');

% The helpers: Maxwell-Boltzmann priors, their entropy, the product over
% antennas in candidate_vectors' order.
c = qam(16, 'gray');
for nu = [0 0.3 2]
  p = maxwell_boltzmann(c, nu);
  w = exp(-nu * abs(c) .^ 2);
  expect_true(iscolumn(p) && abs(sum(p) - 1) < 1e-15 && max(abs(p - w / sum(w))) < 1e-15, 'maxwell_boltzmann(%g)', nu);
end
expect_true(isequal(maxwell_boltzmann(c.', 0.3), maxwell_boltzmann(c, 0.3)), 'maxwell_boltzmann of a row');
% (exp(-nu |x|^2) of every point underflows at this nu: the shift keeps the four innermost.)
p = maxwell_boltzmann(qam(1024), 1e6);
expect_true(all(isfinite(p)) && abs(sum(p) - 1) < 1e-15 && sum(p > 0.2) == 4, 'maxwell_boltzmann at a large nu');
for H_target = [2.5 3 3.999 4]
  [p, nu] = maxwell_boltzmann_for_entropy(c, H_target);
  entropy = -sum(p(p > 0) .* log2(p(p > 0)));
  expect_true(nu >= 0 && abs(entropy - H_target) < 1e-12 && isequal(p, maxwell_boltzmann(c, nu)), ...
              'maxwell_boltzmann_for_entropy(%g): nu %g, entropy %.17g', H_target, nu, entropy);
end
expect_error(@() maxwell_boltzmann_for_entropy(c, 0), ...
             'maxwell_boltzmann_for_entropy: H must be a real scalar in (0, log2(numel(points))] = (0, 4]');
expect_error(@() maxwell_boltzmann_for_entropy(c, 4 + 1e-12), ...
             'maxwell_boltzmann_for_entropy: H must be a real scalar in (0, log2(numel(points))] = (0, 4]');
expect_error(@() maxwell_boltzmann_for_entropy(c, 2), ['maxwell_boltzmann_for_entropy: H must be above log2(4) = 2, ', ...
             'the entropy that the 4 points of the smallest energy approach as nu grows']);
% Energies equal up to rounding are one energy; and an H just above the
% limit that the entropy's rounding never reaches is refused, not run to nu = Inf.
expect_error(@() maxwell_boltzmann_for_entropy([1; -1; 1i; -(1 + 2^-52)], 1.6), ...
             ['maxwell_boltzmann_for_entropy: H must be above log2(4) = 2, ', ...
              'the entropy that the 4 points of the smallest energy approach as nu grows']);
expect_error(@() maxwell_boltzmann_for_entropy([ones(11, 1); 2], log2(11) + eps(log2(11))), ...
             ['maxwell_boltzmann_for_entropy: H = 3.4594316186372978 lies too close above ', ...
              'log2(11) = 3.4594316186372973 for any finite nu']);
expect_error(@() maxwell_boltzmann(c, NaN), 'maxwell_boltzmann: nu must be a real finite scalar');
pa = maxwell_boltzmann(qam(4), 0.7);
pb = [0.1; 0.2; 0.3; 0.4];
for N = 1:3
  P = candidate_probs(pb, N);
  V = candidate_vectors(qam(4), N);
  expected = ones(4 ^ N, 1);
  for n = 1:N
    % (Octave's ismember misorders complex values: exact equality instead.)
    k = arrayfun(@(v) find(qam(4) == v), V(:, n));
    expected = expected .* pb(k);
  end
  expect_true(isequal(size(P), [4 ^ N, 1]) && max(abs(P - expected)) < 1e-16, 'candidate_probs(p, %d)', N);
end
expect_error(@() candidate_probs([0.5 0.6], 2), 'candidate_probs: p must sum to 1 within 1e-9, not 1.1000000000000001');
expect_error(@() candidate_probs(pa, 0), 'candidate_probs: N must be a positive integer');

% sorvane_ergodic's rates_ measures: one sorvane_rates call a realisation,
% seeded as sorvane is, so with p uniform they are sorvane's, sorvane_gmi's
% and sorvane_floor's per realisation; with quadrature options they are
% the calls themselves.
Hs = rayleigh_channels(2, 2, 7, 1:4);
e = sorvane_ergodic(Hs, X, 0.3, 2, 60, 5, 'measures', {'mi', 'rates_mi', 'rates_gmi', 'gmi', 'floor', 'rates_bound'});
expect_true(max(abs(e.rates_mi.per_realisation - e.mi.per_realisation)) < 1e-12 && ...
            max(abs(e.rates_gmi.per_realisation - e.gmi.per_realisation)) < 1e-12 && ...
            max(abs(e.rates_bound.per_realisation - e.floor.per_realisation)) < 1e-12, 'sorvane_ergodic rates_ against the plug-ins');
P = candidate_probs(pa, 2);
e = sorvane_ergodic(Hs, X, 0.3, 2, 0, 5, 'measures', {'rates_ngmi', 'rates_mi'}, ...
                    'rates_options', {'probs', P, 'Quadrature', 3});
for k = 1:4
  r = sorvane_rates(complex(real(Hs(:, :, k)), imag(Hs(:, :, k))), X, 0.3, 2, 'quadrature', 3, 'probs', P);
  expect_true(e.rates_mi.per_realisation(k) == r.mi && e.rates_ngmi.per_realisation(k) == r.ngmi, ...
              'sorvane_ergodic rates_ with quadrature, realisation %d', k);
end
expect_error(@() sorvane_ergodic(Hs, X, 0.3, 2, 10, 5, 'measures', 'rates_mi', 'rates_options', {'draws', 5}), ...
             'sorvane_ergodic: rates_options must not hold ''draws'': sim_num gives the draws, measures the rates');
expect_error(@() sorvane_ergodic(Hs, X, 0.3, 2, 10, 5, 'measures', 'rates_mi', 'rates_options', {'probs'}), ...
             'sorvane_ergodic: rates_options must be a cell of name, value pairs of sorvane_rates');
printf('rates: passed\n');
