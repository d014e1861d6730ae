% sorvane_measured through Octave: every refusal, in a table; the struct's
% fields and shapes; each option; exclusion of non-finite samples; batches;
% values worked out by hand for BPSK with the channel and noise given; the
% channel and noise returned as given; the least-squares estimates of two
% samples.
f = 'sorvane_measured: ';
b = [1; -1];                                   % BPSK: L = 2, m = 1
X = candidate_vectors(qam(4), 1);               % QPSK on one antenna: L = 4
Y = complex([0.9 -1.1 0.2 0.7 -0.4 1.3], [0.8 -0.6 0.9 -0.7 -0.8 0.5]) / sqrt(2);
sent = [1 4 2 3 4 1];
u = ones(1, 4) / 4;
options = '(channel, noise, probs, labels, s, batches or nonfinite)';
noise_text = 'noise must be ''full'', ''diagonal'', ''scalar'' or an M x M matrix (M the rows of Y)';
s_text = 's must be a positive finite real scalar or ''optimise''';
nonfinite_text = 'nonfinite must be ''refuse'' or ''exclude''';
with_nan = Y;
with_nan(3) = complex(NaN, 0);
with_inf = Y;
with_inf(5) = complex(0, -Inf);
Y2 = [Y; Y(end:-1:1)];                         % M = 2
hermitian_text = ['noise must be Hermitian: each entry the conjugate of its mirror entry within 1e-12 ', ...
                  'times the largest'];

cases = {
  % The counts and the four inputs' kinds, in their order.
  @() sorvane_measured(Y, sent, X),                           'number of inputs errors)'
  @() sorvane_measured(single(Y), sent, X, 1),                'Y must be a full double matrix'
  @() sorvane_measured(sparse(real(Y)), sent, X, 1),          'Y must be a full double matrix'
  @() sorvane_measured(Y, complex(sent), X, 1),               'sent must be real'
  @() sorvane_measured(Y, int32(sent), X, 1),                 'sent must be a full double vector'
  @() sorvane_measured(Y, sent, single(X), 1),                'sym_mod_mat must be a full double matrix'
  @() sorvane_measured(Y, sent, X, complex(1)),               'Ns must be real'
  @() sorvane_measured(Y, sent, X, int8(1)),                  'Ns must be a full double scalar'
  @() sorvane_measured(Y, sent, X, []),                       'Ns must not be empty'
  @() sorvane_measured(Y, sent, X, [1 1]),                    'Ns must be a scalar, not an array'
  % The option names.
  @() sorvane_measured(Y, sent, X, 1, 3, 1),                  ['input 5 must be the name of an option ', options, ', a char row vector']
  @() sorvane_measured(Y, sent, X, 1, 'sigma', 1),            ['unknown option ''sigma'' (input 5): the options are channel, noise, ', ...
                                                               'probs, labels, s, batches and nonfinite']
  @() sorvane_measured(Y, sent, X, 1, 's', 1, 'S', 2),        'option ''s'' is given twice, as inputs 5 and 7'
  @() sorvane_measured(Y, sent, X, 1, 'noise'),               'option ''noise'' has no value: input 5 is the last'
  % The options' kinds.
  @() sorvane_measured(Y, sent, X, 1, 'noise', 'fill'),       noise_text
  @() sorvane_measured(Y, sent, X, 1, 'noise', {'full'}),     noise_text
  @() sorvane_measured(Y, sent, X, 1, 'noise', single(1)),    noise_text
  @() sorvane_measured(Y, sent, X, 1, 'noise', ['full'; 'full']), noise_text
  @() sorvane_measured(Y, sent, X, 1, 's', 'optimum'),        s_text
  @() sorvane_measured(Y, sent, X, 1, 's', 0),                [s_text, ', not 0']
  @() sorvane_measured(Y, sent, X, 1, 's', -2),               [s_text, ', not -2']
  @() sorvane_measured(Y, sent, X, 1, 's', Inf),              [s_text, ', not Inf']
  @() sorvane_measured(Y, sent, X, 1, 's', NaN),              [s_text, ', not NaN']
  @() sorvane_measured(Y, sent, X, 1, 's', complex(1, 1)),    's must be real'
  @() sorvane_measured(Y, sent, X, 1, 's', [1 2]),            's must be a scalar, not an array'
  @() sorvane_measured(Y, sent, X, 1, 'nonfinite', 'drop'),   nonfinite_text
  @() sorvane_measured(Y, sent, X, 1, 'nonfinite', 1),        nonfinite_text
  % The sizes and Ns.
  @() sorvane_measured(complex(zeros(1, 0)), [], X, 1),       'Y must have at least one column (sample)'
  @() sorvane_measured(Y, sent, X, 1, 'channel', {1}),        'channel must be a full double matrix'
  @() sorvane_measured(Y, sent, X, 1, 'channel', [1; 1]),     'channel must have as many rows as Y, 1, not 2'
  @() sorvane_measured(Y, sent, X, 1, 'channel', zeros(1, 0)), 'channel must have at least one column'
  @() sorvane_measured(Y, sent, X, 1, 'channel', [1 1]),      'sym_mod_mat must have at least as many columns as channel'
  @() sorvane_measured(Y, sent, zeros(0, 1), 1),              'sym_mod_mat must have at least one row'
  @() sorvane_measured(Y, sent, X, 2),                        'Ns must be finite and between 1 and the number of columns of sym_mod_mat'
  @() sorvane_measured(Y, sent, [X X], 1, 'channel', [1 1]), ...
                                                              'Y must have at least T = 2 rows, one receive dimension in each channel use'
  @() sorvane_measured(Y, sent, X, 0.5),                      'Ns must be finite and between 1 and the number of columns of sym_mod_mat'
  @() sorvane_measured(Y, sent, X, 1, 'channel', 1, 'noise', [1 0]), ...
                                                              'noise must be an M x M = 1 x 1 matrix (M the rows of Y), not 1 x 2'
  @() sorvane_measured(Y, sent(1:5), X, 1),                   'sent must have one element for each of the n = 6 samples (columns of Y), not 5'
  @() sorvane_measured(Y, [sent; sent], X, 1),                'sent must have one element for each of the n = 6 samples (columns of Y), not 12'
  @() sorvane_measured(Y(1:4), reshape(sent(1:4), 2, 2), X, 1), 'sent must be a vector, not a matrix'
  @() sorvane_measured(Y, sent, X, 1, 'probs', u(1:3)),       'probs must have one element for each of the L = 4 candidates, not 3'
  @() sorvane_measured(Y, sent, X, 1, 'probs', complex(u)),   'probs must be real'
  % The values: priors, labels, sent, the samples' count, the blocks.
  @() sorvane_measured(Y, sent, X, 1, 'probs', [0.5 0.5 0.5 -0.5]), 'probs must be finite and not negative: probs(4) is -0.5'
  @() sorvane_measured(Y, sent, X, 1, 'labels', [0 1 2 2]),   'labels must be distinct: labels(3) and labels(4) are both 2'
  @() sorvane_measured(Y, [1 4 2 3 4 5], X, 1),               'sent must be from 1 to L = 4, the candidates: sent(6) is 5'
  @() sorvane_measured(Y, [1 4 0 3 4 1], X, 1),               'sent must be from 1 to L = 4, the candidates: sent(3) is 0'
  @() sorvane_measured(Y, [1 4 2.5 3 4 1], X, 1),             'sent must be integers: sent(3) is 2.5'
  @() sorvane_measured(Y, [1 NaN 2 3 4 1], X, 1),             'sent must be integers: sent(2) is NaN'
  @() sorvane_measured(Y, sent, X, 1, 'probs', [0.5 0.5 0 0]), 'a sent candidate must have a positive prior: sent(2) is 4, and probs(4) is 0'
  @() sorvane_measured(with_nan, sent, X, 1),                 ['Y must be finite in its used rows: sample 3 has a NaN or an infinite ', ...
                                                               'entry (''nonfinite'', ''exclude'' leaves such samples out)']
  @() sorvane_measured(with_inf, sent, X, 1, 'nonfinite', 'Refuse'), ['Y must be finite in its used rows: sample 5 has a NaN or an ', ...
                                                               'infinite entry (''nonfinite'', ''exclude'' leaves such samples out)']
  @() sorvane_measured(with_nan, [1 4 5 3 4 1], X, 1, 'nonfinite', 'exclude'), 'sent must be from 1 to L = 4, the candidates: sent(3) is 5'
  @() sorvane_measured(Y(1), sent(1), X, 1),                  'too few samples: 2 are needed to estimate the channel and the noise, and 1 is used'
  @() sorvane_measured(Y2(:, 1:2), sent(1:2), X, 1),          'too few samples: 3 are needed to estimate the noise, and 2 are used'
  @() sorvane_measured(Y2(:, 1), sent(1), X, 1, 'noise', 'diagonal', 'channel', [1; 1]), 'too few samples: 2 are needed to estimate the noise, and 1 is used'
  @() sorvane_measured(Y(1), sent(1), X, 1, 'noise', 1),      'too few samples: 2 are needed to estimate the channel, and 1 is used'
  @() sorvane_measured(complex(NaN, 0), 1, X, 1, 'noise', 1, 'channel', 1, 'nonfinite', 'exclude'), ...
                                                              'too few samples: 1 is needed, and 0 are used'
  @() sorvane_measured(with_nan(2:3), sent(2:3), X, 1, 'nonfinite', 'exclude'), 'too few samples: 2 are needed to estimate the channel and the noise, and 1 is used'
  @() sorvane_measured(Y, sent, X, 1, 'batches', 7),          'batches must be an integer from 2 to the number of samples used, 6, not 7'
  @() sorvane_measured(with_nan, sent, X, 1, 'batches', 6, 'nonfinite', 'exclude'), ...
                                                              'batches must be an integer from 2 to the number of samples used, 5, not 6'
  @() sorvane_measured(Y, sent, X, 1, 'batches', 1.5),        'batches must be an integer from 2 to the number of samples used, 6, not 1.5'
  @() sorvane_measured(Y, sent, X, 1, 'channel', NaN),        'channel must be finite'
  @() sorvane_measured(Y, sent, X, 1, 'noise', Inf),          'noise must be finite'
  @() sorvane_measured(Y2, sent, X, 1, 'noise', [1 0.5; 0.4 1]), hermitian_text
  @() sorvane_measured(Y2, sent, X, 1, 'noise', [1 0.5i; 0.5i 1]), hermitian_text
};
for k = 1:size(cases, 1)
  expect_error(cases{k, 1}, [f, cases{k, 2}]);
end
try
  [a, c] = sorvane_measured(Y, sent, X, 1);
  error('a call with two outputs was not refused');
catch err
  expect_true(strcmp(err.message, [f, 'number of outputs errors']), 'got "%s"', err.message);
end
fprintf('refusals: %d cases passed\n', size(cases, 1) + 1);

% The fields, in their order, and their shapes; with batches the standard
% errors after them. Y has a third row that takes no part (N = 2, Ns = 1:
% T = 2, Nr = 1, M' = 2), so its NaN is neither refused nor read, and the
% channel's and noise's leading blocks alone are taken and returned, each
% entry as given.
fields = {'mi', 'gmi', 'per_bit', 'ngmi', 'channel', 'noise', 's', 'samples'};
XX = candidate_vectors(qam(4), 2);                            % 16 x 2, N' = 2, m = 4
H3 = complex([0.9 -0.2; 0.3 1.1; NaN 7], [0.1 0.4; -0.5 0.2; 7 NaN]);
S3 = [2, complex(0.3, -0.4), NaN; complex(0.3, 0.4), 1.5, NaN; NaN, NaN, NaN];
sent3 = [1 6 11 16 3 8 9 14 2 7 12 13];
Y3 = [H3(1:2, :) * XX(sent3, :).' + 0.3 * complex(sin([1:12; 2:13]), cos([3:14; 4:15])); NaN(1, 12)];
r = sorvane_measured(Y3, sent3, XX, 1, 'channel', H3, 'noise', S3);
expect_true(isequal(fieldnames(r)', fields), 'fields %s', strjoin(fieldnames(r)', ', '));
expect_true(isequal(size(r), [1 1]) && isequal(size(r.per_bit), [1 4]) && isequal(size(r.channel), [2 2]) && ...
            isequal(size(r.noise), [2 2]), 'shapes');
expect_true(iscomplex(r.channel) && iscomplex(r.noise), 'channel and noise complex');
expect_true(isequal(r.channel, H3(1:2, :)) && isequal(r.noise, complex(S3(1:2, 1:2))), 'the blocks given, returned');
expect_true(r.s == 1 && r.samples == 12 && isfinite(r.mi) && isfinite(r.gmi), 's, samples, finite rates');
rb = sorvane_measured(Y3, sent3, XX, 1, 'channel', H3, 'noise', S3, 'batches', 3);
expect_true(isequal(fieldnames(rb)', [fields, {'mi_se', 'gmi_se', 'ngmi_se'}]), 'fields with batches');
expect_true(rb.mi == r.mi && rb.gmi == r.gmi && isequal(rb.per_bit, r.per_bit), 'batches leave the rates');
sorvane_measured(Y3, sent3, XX, 1, 'channel', H3, 'noise', S3);
expect_true(isequal(ans, r), 'the struct goes to ans');

% By hand: BPSK, H = 1 and Sigma = 1 given, two samples, y_1 = 1 + 0.5i
% sent as x = 1 and y_2 = -0.7 sent as x = -1. With d_kj = s |y_k - x_j|^2
% and p = (1/2, 1/2), sample k's information density is
% 1 - log2(1 + exp(-s (d_k,other - d_k,sent))): 1 - log2(1 + e^(-4 s)) for
% the first, 1 - log2(1 + e^(-2.8 s)) for the second (Sigma = 1/4 doubles
% s' effect at s = 1/2; H = 2 with Sigma = 4 and s = 4 makes the gaps 8 and
% 5.6); with one label bit
% per_bit, gmi and ngmi are mi; the two batches' rates are the two
% densities, so mi_se is half their difference.
yb = complex([1, -0.7], [0.5, 0]);
density = @(s, g) 1 - log2(1 + exp(-g * s));
table = {
  % options                                          s returned  the densities
  {'channel', 1, 'noise', 1},                         1,   [density(1, 4), density(1, 2.8)]
  {'channel', 1, 'noise', 1, 's', 2},                 2,   [density(2, 4), density(2, 2.8)]
  {'channel', complex(1, 0), 'noise', 0.25, 's', 0.5}, 0.5, [density(2, 4), density(2, 2.8)]
  {'channel', 2, 'noise', 4, 'S', 4},                 4,   [density(1, 8), density(1, 5.6)]
};
for k = 1:size(table, 1)
  r = sorvane_measured(yb, [1 2], b, 1, table{k, 1}{:}, 'batches', 2);
  expected = mean(table{k, 3});
  se = abs(diff(table{k, 3})) / 2;
  expect_true(abs(r.mi - expected) <= 4 * eps && abs(r.gmi - expected) <= 4 * eps && ...
              abs(r.per_bit - expected) <= 4 * eps && abs(r.ngmi - expected) <= 4 * eps, ...
              'case %d: mi %.17g, gmi %.17g against %.17g', k, r.mi, r.gmi, expected);
  expect_true(abs(r.mi_se - se) <= 8 * eps && abs(r.gmi_se - se) <= 8 * eps, 'case %d: se %.17g against %.17g', ...
              k, r.mi_se, se);
  expect_true(r.s == table{k, 2} && r.samples == 2, 'case %d: s %g', k, r.s);
end
% Priors (3/4, 1/4): the densities are log2(e^-d_sent / sum_j p_j e^-d_j).
r = sorvane_measured(yb, [1 2], b, 1, 'channel', 1, 'noise', 1, 'probs', [0.75 0.25]);
expected = (-log2(0.75 + 0.25 * exp(-4)) - log2(0.25 + 0.75 * exp(-2.8))) / 2;
expect_true(abs(r.mi - expected) <= 4 * eps, 'priors: mi %.17g against %.17g', r.mi, expected);
% The least-squares estimates of the two samples: H = (y_1 - y_2) / 2, and
% Sigma the mean of the residuals' |r_k|^2 (N' + M' = 2 samples).
r = sorvane_measured(yb, [1 2], b, 1);
H = (yb(1) - yb(2)) / 2;
sigma = (abs(yb(1) - H)^2 + abs(yb(2) + H)^2) / 2;
expect_true(abs(r.channel - H) <= 2 * eps && abs(r.noise - sigma) <= 4 * eps && imag(r.noise) == 0, ...
            'estimates %s and %s', num2str(r.channel), num2str(r.noise));
fprintf('values by hand: %d cases passed\n', size(table, 1) + 2);

% Exclusion: the samples with a NaN or an infinity in a used row, and their
% sent entries, are left out in order: the bits of the call without them.
% Real and complex data of the same values give the same bits; names and
% choices are read without regard to case.
Yx = Y3(1:2, :);
Yx(2, 4) = Inf;
Yx(1, 9) = complex(0, NaN);
keep = [1:3, 5:8, 10:12];
choices = {{}, {'noise', 'Diagonal'}, {'noise', 'SCALAR', 'channel', H3(1:2, :)}};
for k = 1:numel(choices)
  r = sorvane_measured(Yx, sent3, XX, 1, choices{k}{:}, 'NonFinite', 'EXCLUDE');
  kept = sorvane_measured(Yx(:, keep), sent3(keep), XX, 1, choices{k}{:});
  expect_true(isequal(r, kept) && kept.samples == 10, 'exclusion, case %d', k);
end
rr = sorvane_measured(real(Y3(1:2, :)), sent3, real(XX), 1, 'noise', 'diagonal');
rc = sorvane_measured(complex(real(Y3(1:2, :))), sent3, complex(real(XX)), 1, 'NOISE', 'diagonal');
expect_true(isequal(rr, rc), 'real and complex data');
% Labels: swapping the two bits of every label swaps per_bit, bit for bit;
% the default labels are 0..L-1.
natural = sorvane_measured(Y, sent, X, 1);
expect_true(isequal(sorvane_measured(Y, sent, X, 1, 'labels', 0:3), natural), 'default labels');
swapped = sorvane_measured(Y, sent, X, 1, 'labels', [0 2 1 3]);
expect_true(isequal(swapped.per_bit, fliplr(natural.per_bit)) && swapped.mi == natural.mi, 'labels swap per_bit');
% s: 'optimise' (or 'optimize') gives the s of the largest mi: at least
% mi at s = 1 and at s found times or over 1.1.
r1 = sorvane_measured(Y3(1:2, :), sent3, XX, 1, 'noise', 'scalar', 'channel', H3(1:2, :));
ro = sorvane_measured(Y3(1:2, :), sent3, XX, 1, 'noise', 'scalar', 'channel', H3(1:2, :), 's', 'optimise');
rz = sorvane_measured(Y3(1:2, :), sent3, XX, 1, 'noise', 'scalar', 'channel', H3(1:2, :), 'S', 'Optimize');
up = sorvane_measured(Y3(1:2, :), sent3, XX, 1, 'noise', 'scalar', 'channel', H3(1:2, :), 's', ro.s * 1.1);
down = sorvane_measured(Y3(1:2, :), sent3, XX, 1, 'noise', 'scalar', 'channel', H3(1:2, :), 's', ro.s / 1.1);
expect_true(isequal(ro, rz) && ro.s > 0 && ro.mi >= r1.mi && ro.mi >= up.mi && ro.mi >= down.mi, ...
            'optimised s %.6g: mi %.6f, at 1 %.6f', ro.s, ro.mi, r1.mi);
fprintf('options: passed\n');
