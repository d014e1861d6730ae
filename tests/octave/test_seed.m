% sorvane_seed through Octave: its refusals, reproducible noise, and the
% batch standard error of sorvane_se against quadrature.
H = complex([0.8 -0.3; 0.2 1.1], [0.1 0.5; -0.6 0]);
X = candidate_vectors(qam(4), 2);

statements = {
  @() sorvane_seed(),                 'sorvane_seed: sorvane_seed takes one input, the seed'
  @() sorvane_seed(1, 2),             'sorvane_seed: sorvane_seed takes one input, the seed'
  @() sorvane_seed(complex(7, 1)),    'sorvane_seed: seed must be real'
  @() sorvane_seed(single(7)),        'sorvane_seed: seed must be a full double scalar'
  @() sorvane_seed(uint32(7)),        'sorvane_seed: seed must be a full double scalar'
  @() sorvane_seed(sparse(7)),        'sorvane_seed: seed must be a full double scalar'
  @() sorvane_seed(true),             'sorvane_seed: seed must be a full double scalar'
  @() sorvane_seed('7'),              'sorvane_seed: seed must be a full double scalar'
  @() sorvane_seed([]),               'sorvane_seed: seed must not be empty'
  @() sorvane_seed([1 2]),            'sorvane_seed: seed must be a scalar, not an array'
  @() sorvane_seed(NaN),              'sorvane_seed: seed must be finite, not NaN or Inf'
  @() sorvane_seed(Inf),              'sorvane_seed: seed must be finite, not NaN or Inf'
  @() sorvane_seed(-Inf),             'sorvane_seed: seed must be finite, not NaN or Inf'
  @() sorvane_seed(2.5),              'sorvane_seed: seed must be an integer'
  @() sorvane_seed(-1),               'sorvane_seed: seed must not be negative'
  @() sorvane_seed(2 ^ 32),           'sorvane_seed: seed must be at most 2^32 - 1 = 4294967295'
};
for k = 1:size(statements, 1)
  expect_error(statements{k, 1}, statements{k, 2}, true);
end
expect_error(@() sorvane_seed(7), 'sorvane_seed: sorvane_seed returns nothing: call it as a statement, sorvane_seed(seed)');

% The same seed gives the same bits, another seed other bits; the ends of
% the range are accepted.
draw = @(seed) seeded_point(seed, H, X, 0.4, 2, 50)(1);
expect_true(strcmp(num2hex(draw(5)), num2hex(draw(5))), 'seed 5 twice');
expect_true(!strcmp(num2hex(draw(5)), num2hex(draw(6))), 'seeds 5 and 6 alike');
expect_true(strcmp(num2hex(draw(0)), num2hex(draw(0))) && strcmp(num2hex(draw(2 ^ 32 - 1)), num2hex(draw(2 ^ 32 - 1))), ...
            'ends of the seed range');

% sorvane_se: the mean of the batches is one call of all the draws, up to
% rounding, and its refusals.
sorvane_seed(11);
one_call = sorvane(H, X, 0.4, 2, 600);
sorvane_seed(11);
[mi, se] = sorvane_se(H, X, 0.4, 2, 600, 12);
expect_true(abs(mi - one_call) <= 1e-12, 'sorvane_se mean %.17g against one call %.17g', mi, one_call);
expect_true(se > 0, 'sorvane_se standard error %g', se);
% An integer class of batches would carry into sim_num/batches and se.
sorvane_seed(11);
[mi32, se32] = sorvane_se(H, X, 0.4, 2, 600, int32(12));
expect_true(mi32 == mi && se32 == se, 'sorvane_se with int32 batches');
sim_num_refused = 'sorvane_se: sim_num must be a finite, non-negative integer (a real double scalar)';
batches_refused = 'sorvane_se: batches must be an integer of at least 2';
refusals = {
  NaN,         12,  sim_num_refused
  Inf,         12,  sim_num_refused
  '600',       12,  sim_num_refused
  -600,        12,  sim_num_refused
  600.5,       12,  sim_num_refused
  int32(600),  12,  sim_num_refused
  [600 600],   12,  sim_num_refused
  600,         1,   batches_refused
  600,         2.5, batches_refused
  600,         Inf, batches_refused
  600,         NaN, batches_refused
  600,         7,   'sorvane_se: batches must divide sim_num'
};
for c = 1:size(refusals, 1)
  expect_error(@() sorvane_se(H, X, 0.4, 2, refusals{c, 1}, refusals{c, 2}), refusals{c, 3});
end

% On SISO QPSK the standard error agrees with the spread of one draw from
% quadrature over sqrt(sim_num), within three times the relative spread of
% a batch estimate of it, 1/sqrt(2 (batches - 1)). Seeded: deterministic.
sim_num = 20000;
batches = 50;
for snr_db = [0 6]
  noise_power = 10 ^ (-snr_db / 10);
  [reference, sd] = siso_reference(qam(4), noise_power);
  sorvane_seed(2026 + snr_db);
  [mi, se] = sorvane_se(complex(1, 0), qam(4), noise_power, 1, sim_num, batches);
  expected = sd / sqrt(sim_num);
  allowed = 3 / sqrt(2 * (batches - 1));
  printf('SISO QPSK %g dB: mi %.5f (quadrature %.5f), se %.3e against %.3e: %+.1f%% (allowed %.1f%%)\n', ...
         snr_db, mi, reference, se, expected, 100 * (se / expected - 1), 100 * allowed);
  expect_true(abs(se / expected - 1) <= allowed, 'standard error %g against %g at %g dB', se, expected, snr_db);
  expect_true(abs(mi - reference) <= 4 * expected, 'mean %g against %g at %g dB', mi, reference, snr_db);
end
printf('seed: passed\n');
