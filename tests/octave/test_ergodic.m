% rayleigh_channels, ergodic_summary and sorvane_ergodic through Octave: the
% channels bit for bit against an independent computation, their slices and
% statistics, the summary against hand values, and sorvane_ergodic against
% plain seeded calls, serially, by slices and on workers.

% --- rayleigh_channels ----------------------------------------------------------
% Bits from tests/octave/rayleigh_reference.py: re(H(1)), im(H(1)), re(H(2)), ...
% Seed 0, realisation 1 is the generator's first state; realisation 2 one
% substream jump; seed 1 one stream jump; the last seed and realisation every jump.
reference = {
  2, 2, 0, 1, 'bffbbb3c6ca12b92 3ff474717b36fff5 3fc76580d1499aa7 bfd753081fc83f48 bfc8433efd6cf8d5 bfeee20353bd9c44 3fe9b7c1f08ed779 bfe067d3defb1bc8'
  2, 2, 0, 2, 'bfd339538f5e1273 3fd39c5505157cce 3fd75d8f399fbbf0 bfe34afa9ded86ed bfeafe956d9f17c7 bfac4aaeed9d84a2 bfdea0b05cbce5f1 bfe54999d0acb91f'
  2, 2, 1, 1, 'bfd90311a5c0f6a6 3ff4dc0d41b90cbd bfdfb743cab09a67 bfd92d124f7e5a95 3ff1d5046ba41bf8 bfe611b67f90519a 3fb6f4278c8c553b bf60bdd8750f3e07'
  1, 3, 4294967295, 2 ^ 51, 'bff0897946007edd 3ff965cae0430ee0 3fcbd49777e9b841 3fc2e410dea95504 bfd229d641321b92 bffa12a399bb7c05'
};
for c = 1:size(reference, 1)
  [M, N, seed, r, bits] = reference{c, :};
  H = rayleigh_channels(M, N, seed, r);
  expect_true(isequal(size(H), [M N]) && iscomplex(H), 'case %d: size or storage', c);
  v = [real(H(:)).'; imag(H(:)).'];
  got = strjoin(cellstr(num2hex(v(:))).', ' ');
  expect_true(strcmp(got, bits), 'case %d: %s\n  expected %s', c, got, bits);
end

% A realisation depends on the seed and its index alone, in any request.
all64 = rayleigh_channels(3, 2, 99, 1:64);
part = rayleigh_channels(3, 2, 99, [40 7 7 64]);
expect_true(isequal(size(all64), [3 2 64]) && isequal(part, all64(:, :, [40 7 7 64])), 'slices of the channels');

% i.i.d. CN(0, 1): means, variances, E|h|^4 and the correlations within an
% entry, between entries and between consecutive realisations, each as its
% distance from the expected value in standard errors, within 4.5.
H = rayleigh_channels(2, 2, 5, 1:5000);
h = reshape(H, 4, []);
x = real(h(:));
y = imag(h(:));
n = numel(x);
first = real(h(1, :));
checks = {
  'mean of re',               mean(x) / sqrt(0.5 / n)
  'mean of im',               mean(y) / sqrt(0.5 / n)
  'var of re - 1/2',          (var(x) - 0.5) / (0.5 * sqrt(2 / n))
  'var of im - 1/2',          (var(y) - 0.5) / (0.5 * sqrt(2 / n))
  'E|h|^4 - 2',               (mean(abs(h(:)) .^ 4) - 2) / sqrt(20 / n)
  're and im of an entry',    mean(x .* y) / (0.5 / sqrt(n))
  'entries 1 and 4',          mean(real(h(1, :)) .* real(h(4, :))) / (0.5 / sqrt(n / 4))
  'realisations k and k + 1', mean(first(1:end-1) .* first(2:end)) / (0.5 / sqrt(n / 4 - 1))
};
for c = 1:size(checks, 1)
  printf('  %-26s %+.2f standard errors\n', checks{c, 1}, checks{c, 2});
  expect_true(abs(checks{c, 2}) <= 4.5, '%s: %g standard errors', checks{c, 1}, checks{c, 2});
end

refusals = {
  @() rayleigh_channels(2, 2, 1),             'rayleigh_channels: expected 4 inputs: M, N, seed, realisations'
  @() rayleigh_channels(0, 2, 1, 1),          'rayleigh_channels: M and N must be positive integers'
  @() rayleigh_channels(2, 1.5, 1, 1),        'rayleigh_channels: M and N must be positive integers'
  @() rayleigh_channels(2, 2, -1, 1),         'rayleigh_channels: seed must be an integer from 0 to 2^32 - 1'
  @() rayleigh_channels(2, 2, 2 ^ 32, 1),     'rayleigh_channels: seed must be an integer from 0 to 2^32 - 1'
  @() rayleigh_channels(2, 2, 1, 0),          'rayleigh_channels: realisations must be positive integers up to 2^51'
  @() rayleigh_channels(2, 2, 1, 2 ^ 51 + 2), 'rayleigh_channels: realisations must be positive integers up to 2^51'
  @() rayleigh_channels(2, 2, 1, []),         'rayleigh_channels: realisations must be positive integers up to 2^51'
};
for k = 1:size(refusals, 1)
  expect_error(refusals{k, 1}, refusals{k, 2});
end

% --- ergodic_summary --------------------------------------------------------------
% Rates 3 1 2 5 4: mean 3, se sqrt(2.5/5); sorted value k at percentile
% 100 (k - 1/2)/5 = 10, 30, 50, 70, 90, linear between, the ends outside.
s = ergodic_summary([3; 1; 2; 5; 4], [0 10 25 30 50 95 100]);
expect_true(s.ergodic == 3 && s.se == sqrt(2.5) / sqrt(5), 'summary mean %g, se %g', s.ergodic, s.se);
expect_true(isequal(s.outage, [1 1 1.75 2 3 5 5]), 'summary outage %s', mat2str(s.outage));
s = ergodic_summary(0.25, [10 90]);
expect_true(isnan(s.se) && isequal(s.outage, [0.25 0.25]), 'summary of one realisation');

% --- sorvane_ergodic --------------------------------------------------------------
X = candidate_vectors(qam(4), 2);
np = 0.3;
R = 12;
H = rayleigh_channels(2, 2, 3, 1:R);
base = 500;
r = sorvane_ergodic(H, X, np, 2, 40, base, 'measures', {'floor', 'mi', 'gmi'}, 'percentiles', [10 50]);
expect_true(isequal(r.realisations, (1:R)') && isequal(r.seeds, base + (0:R-1)') && ...
            isequal(r.measures, {'floor', 'mi', 'gmi'}) && isequal(r.percentiles, [10 50]), 'struct fields');
% Each noise measure after its own sorvane_seed(base + k - 1): the same noise.
for k = 1:R
  sorvane_seed(base + k - 1);
  mi = sorvane(H(:, :, k), X, np, 2, 40);
  sorvane_seed(base + k - 1);
  gmi = sorvane_gmi(H(:, :, k), X, np, 2, 40);
  direct = [mi, gmi, sorvane_floor(H(:, :, k), X, np, 2)];
  expect_true(strcmp(num2hex(direct(1)), num2hex(r.mi.per_realisation(k))) && ...
              strcmp(num2hex(direct(2)), num2hex(r.gmi.per_realisation(k))) && ...
              strcmp(num2hex(direct(3)), num2hex(r.floor.per_realisation(k))), ...
              'realisation %d against sorvane, sorvane_gmi after sorvane_seed(%d) and sorvane_floor', k, base + k - 1);
end
expect_true(isequal(r.mi, ergodic_summary(r.mi.per_realisation, [10 50])), 'the summary of mi');

% A slice gives the rows of the whole run, from the array or from a function
% of the indices, and so do workers; what ran before does not matter.
sorvane_seed(1);
unused = sorvane(H(:, :, 1), X, np, 2, 7);
slice = sorvane_ergodic(H, X, np, 2, 40, base, 'realisations', [9 4 5]);
from_handle = sorvane_ergodic(@(k) rayleigh_channels(2, 2, 3, k), X, np, 2, 40, base, 'realisations', 4:12);
expect_true(isequal(num2hex(slice.mi.per_realisation), num2hex(r.mi.per_realisation([9 4 5]))), 'slice [9 4 5]');
expect_true(isequal(num2hex(from_handle.mi.per_realisation), num2hex(r.mi.per_realisation(4:12))), 'slice from a handle');
pkg load parallel
on_workers = sorvane_ergodic(H, X, np, 2, 40, base, 'measures', {'floor', 'mi', 'gmi'}, 'percentiles', [10 50], 'workers', 3);
expect_true(isequal(num2hex(on_workers.mi.per_realisation), num2hex(r.mi.per_realisation)) && ...
            isequal(num2hex(on_workers.gmi.per_realisation), num2hex(r.gmi.per_realisation)) && ...
            isequal(num2hex(on_workers.floor.per_realisation), num2hex(r.floor.per_realisation)), '3 workers');
% A page stored as real (all imaginary parts zero) is taken as complex.
real_channels = cat(3, [1 0.5; 0.2 1], [0.3 1; 1 -0.4]);
got = sorvane_ergodic(real_channels, X, np, 2, 40, 8, 'measures', 'floor');
expect_true(strcmp(num2hex(got.floor.per_realisation(2)), ...
                   num2hex(sorvane_floor(complex(real_channels(:, :, 2), zeros(2)), X, np, 2))), 'real pages');

refusals = {
  @() sorvane_ergodic(H, X, np, 2, 40),                                  'sorvane_ergodic: expected at least 6 inputs: channels, sym_mod_mat, noise_power, Ns, sim_num, seed'
  @() sorvane_ergodic(H, X, np, 2, 40, 1, 'workers'),                    'sorvane_ergodic: options come in name, value pairs'
  @() sorvane_ergodic(H, X, np, 2, 40, 1, 'draws', 3),                   'sorvane_ergodic: unknown option ''draws'''
  @() sorvane_ergodic(H, X, np, 2, 40, 1, 'measures', {'mi', 'mmse'}),   'sorvane_ergodic: measures must be a cell of distinct names from: mi, gmi, floor, rates_mi, rates_gmi, rates_ngmi, rates_bound'
  @() sorvane_ergodic(H, X, np, 2, 40, 1, 'measures', {'mi', 'mi'}),     'sorvane_ergodic: measures must be a cell of distinct names from: mi, gmi, floor, rates_mi, rates_gmi, rates_ngmi, rates_bound'
  @() sorvane_ergodic(H, X, np, 2, 40, 1, 'percentiles', [10 120]),     'sorvane_ergodic: percentiles must lie between 0 and 100'
  @() sorvane_ergodic(H, X, np, 2, 40, 1, 'workers', -1),                'sorvane_ergodic: workers must be 0 (serial) or a positive integer'
  @() sorvane_ergodic(H, X, np, 2, 40, 1, 'realisations', [1 13]),       'sorvane_ergodic: realisations past the 12 of channels'
  @() sorvane_ergodic(H, X, np, 2, 40, 1, 'realisations', 0),            'sorvane_ergodic: realisations must be positive integers'
  @() sorvane_ergodic(@(k) H(:, :, k), X, np, 2, 40, 1),                 'sorvane_ergodic: with channels a function handle, give ''realisations'''
  @() sorvane_ergodic(@(k) H, X, np, 2, 40, 1, 'realisations', 1:3),     'sorvane_ergodic: the channel function gave 12 realisations for 3 indices'
  @() sorvane_ergodic(H, X, np, 2, 40, 2 ^ 32 - 11),                     'sorvane_ergodic: seed + k - 1 must be an integer from 0 to 2^32 - 1 for every realisation k'
  @() sorvane_ergodic(H, X, np, 2, 40, -1),                              'sorvane_ergodic: seed + k - 1 must be an integer from 0 to 2^32 - 1 for every realisation k'
  @() ergodic_summary([], 10),                                           'ergodic_summary: no realisations'
  @() ergodic_summary(1, 101),                                           'ergodic_summary: percentiles must lie between 0 and 100'
  % max(NaN, 1) is 1: a NaN percentile would read the smallest rate.
  @() sorvane_ergodic(H, X, np, 2, 40, 1, 'percentiles', [NaN 0 10]),    'sorvane_ergodic: percentiles must lie between 0 and 100, not NaN'
  @() ergodic_summary([1; 2], [10 NaN]),                                 'ergodic_summary: percentiles must lie between 0 and 100, not NaN'
  % A char matrix is read by its first row, with a warning.
  @() sorvane_ergodic(H, X, np, 2, 40, 1, 'measures', ['mi'; 'mi']),     'sorvane_ergodic: measures must be a name or a cell of names, each a char row vector such as ''mi'''
  @() sorvane_ergodic(H, X, np, 2, 40, 1, 'measures', {'mi', 'gmi'.'}),  'sorvane_ergodic: measures must be a name or a cell of names, each a char row vector such as ''mi'''
  % An empty slice is not all of them; a repeated index would count twice.
  @() sorvane_ergodic(H, X, np, 2, 40, 1, 'realisations', []),           'sorvane_ergodic: realisations must not be empty'
  @() sorvane_ergodic(@(k) H(:, :, k), X, np, 2, 40, 1, 'realisations', zeros(1, 0)), 'sorvane_ergodic: realisations must not be empty'
  @() sorvane_ergodic(H, X, np, 2, 40, 1, 'realisations', [4 9 4]),      'sorvane_ergodic: realisations must be distinct: 4 appears more than once'
  @() sorvane_ergodic(@(k) H(:, :, k), X, np, 2, 40, 1, 'realisations', Inf), 'sorvane_ergodic: realisations must be positive integers'
  @() sorvane_ergodic(zeros(2, 2, 0), X, np, 2, 40, 1),                  'sorvane_ergodic: the channel array has no realisations: channels is 2 x 2 x 0'
  @() sorvane_ergodic(H(:, :, []), X, np, 2, 40, 1, 'realisations', 1),  'sorvane_ergodic: the channel array has no realisations: channels is 2 x 2 x 0'
};
for k = 1:size(refusals, 1)
  expect_error(refusals{k, 1}, refusals{k, 2});
end
got = sorvane_ergodic(H, X, np, 2, 40, 2 ^ 32 - 13, 'realisations', 12);
expect_true(got.seeds == 2 ^ 32 - 2, 'last seeds');
% Integer percentiles read as doubles: int8, R*p/100 would round and saturate.
expect_true(isequal(ergodic_summary(r.mi.per_realisation, int8([10 50])), ergodic_summary(r.mi.per_realisation, [10 50])), ...
            'int8 percentiles');

% The example, small, in a folder of its own: its table is sorvane_ergodic's.
folder = tempname();
mkdir(folder);
here = pwd();
cd(folder);
example = ergodic(2, 6, 10, [0 20]);
cd(here);
expect_true(exist(fullfile(folder, 'ergodic.png'), 'file') == 2, 'the example wrote no ergodic.png');
confirm_recursive_rmdir(false, 'local');
rmdir(folder, 's');
direct = sorvane_ergodic(rayleigh_channels(2, 2, 2027, 1:6) / sqrt(2), candidate_vectors(qam(16, 'gray'), 2), 0.01, 2, 10, 1, ...
                         'measures', {'mi', 'gmi', 'floor'});
expect_true(isequal(num2hex([example.mi.ergodic(2, 2) example.mi.outage(2, 2) example.gmi.ergodic(2, 2) example.floor.ergodic(2, 2)]), ...
                    num2hex([direct.mi.ergodic direct.mi.outage direct.gmi.ergodic direct.floor.ergodic])), 'the example at 20 dB, 16-QAM');
printf('ergodic: passed\n');
