% The design tools through Octave: sorvane_gradient against central finite
% differences of seeded sorvane calls and the I-MMSE relation on a scalar
% channel; sorvane_precoder's power, history and gain; waterfilling_precoder
% against the closed form; mercury_waterfilling's conditions and gain; the
% refusals of bad inputs and options.

% --- sorvane_gradient ---------------------------------------------------------
% The derivative along D of the rate with the noise of seed s held fixed,
% (f(H + h D) - f(H - h D)) / 2h, and the gradient's real(sum(conj(G) .* D))
% at the same seed, for seeds 1..B = 16: their paired differences have mean 0 up
% to the Monte Carlo error (the gradient is that of the expected rate, not
% of the seeded estimate), within four standard errors of the B seeds. The
% third link uses neither row 3 nor column 5 (T = 2, N' = 4, M' = 2): G is
% +0 there, and so is the finite difference along them.
% (Sums whose imaginary parts are all zero come out stored as real.)
cx = @(A) complex(real(A), imag(A));
B = 16;
h = 1e-5;
% Five columns whose first 16 rows (the used candidates, L = 2^(4*1)) hold
% every BPSK 4-vector in the first four.
V = candidate_vectors(complex([1; -1], [0; 0]), 4);
X5 = cx([V, ones(16, 1); V, -ones(16, 1)]);
links = {
  % H, X, noise_power, Ns, sim_num
  complex([0.8 -0.3; 0.2 1.1], [0.1 0.5; -0.6 0]), candidate_vectors(qam(4), 2), 0.5, 2, 400
  complex([2 1; 1 1]),                             candidate_vectors(qam(4), 2), 0.2, 2, 400
  complex([0.9 0.2 -0.4 0.3 0.7; 0.1 -0.8 0.5 1.0 -0.2; 0.3 0.3 0.3 0.3 0.3], ...
          [0.2 -0.5 0.1 0.4 0.6; 0.3 0.2 -0.7 0.1 0.5; 0.1 0.1 0.1 0.1 0.1]), ...
                                                   X5, 0.3, 2, 400
};
directions = {
  complex([1 0; 0 0], [0 0; 0 0]), complex([0 0; 0 0], [0 1; 0 0]), complex([0.3 -1; 0.7 0.2], [0.5 0.1; -0.4 0.9])
  complex([1 0; 0 0], [0 0; 0 0]), complex([0 0; 0 0], [0 1; 0 0]), complex([2 1; 1 1])
  complex([1 0 0 0 0; 0 0 0 0 0; 0 0 0 0 0], zeros(3, 5)), ...
  complex(zeros(3, 5), [0 0 0 1 0; 0 0 0 0 0; 0 0 0 0 0]), ...
  complex([0.3 -1 0.2 0.5 0; 0.7 0.2 -0.1 0.4 0; 0 0 0 0 0], [0.5 0.1 0.2 -0.3 0; -0.4 0.9 0.6 0.1 0; 0 0 0 0 0])
};
fd_report = zeros(0, 6);
for k = 1:size(links, 1)
  [H, X, np, Ns, n] = links{k, :};
  [T, Np, Mp] = used_dimensions(H, Ns);
  for d = 1:size(directions, 2)
    D = directions{k, d};
    diffs = zeros(B, 1);
    slopes = zeros(B, 1);
    for s = 1:B
      sorvane_seed(s);
      up = sorvane(cx(H + h * D), X, np, Ns, n);
      sorvane_seed(s);
      down = sorvane(cx(H - h * D), X, np, Ns, n);
      sorvane_seed(s);
      mi0 = sorvane(H, X, np, Ns, n);
      sorvane_seed(s);
      [mi, G] = sorvane_gradient(H, X, np, Ns, n);
      expect_true(isequal(size(G), size(H)) && iscomplex(G) && strcmp(num2hex(mi), num2hex(mi0)), ...
                  'link %d: the size of G, or mi is not sorvane''s bits', k);
      unused = true(size(H));
      unused(1:Mp, 1:Np) = false;
      expect_true(all(G(unused) == 0), 'link %d: G is not zero outside rows 1..%d and columns 1..%d', k, Mp, Np);
      slopes(s) = (up - down) / (2 * h);
      diffs(s) = slopes(s) - real(sum(conj(G(:)) .* D(:)));
    end
    se = std(diffs) / sqrt(B);
    fd_report(end + 1, :) = [k, d, mean(slopes), mean(slopes) - mean(diffs), mean(diffs), se];
    expect_true(abs(mean(diffs)) <= 4 * se, ...
                'link %d, direction %d: finite difference %.6g, gradient %.6g, difference %.3g, standard error %.3g', ...
                k, d, mean(slopes), mean(slopes) - mean(diffs), mean(diffs), se);
  end
  % Along the unused entries the rate does not change at all.
  if any(unused(:))
    U = complex(double(unused), double(unused));
    sorvane_seed(1);
    up = sorvane(cx(H + U), X, np, Ns, n);
    sorvane_seed(1);
    expect_true(up == sorvane(H, X, np, Ns, n), 'link %d: the unused entries change the rate', k);
  end
end

% The I-MMSE relation on y = sqrt(snr) x + n: d rate / d snr = mmse(snr) / log(2)
% (nats to bits, T = 1), the slope of the seeded rate by central differences
% in snr against real(E) of sorvane_mmse at the same seed, paired as above.
scalar = {qam(4), 0.5; qam(4), 4; qam(16), 3; qam(16), 30; psk(8), 10};
for k = 1:size(scalar, 1)
  [c, snr] = scalar{k, :};
  step = 1e-5 * snr;
  diffs = zeros(B, 1);
  slopes = zeros(B, 1);
  for s = 1:B
    sorvane_seed(s);
    up = sorvane(complex(sqrt(snr + step), 0), c, 1, 1, 400);
    sorvane_seed(s);
    down = sorvane(complex(sqrt(snr - step), 0), c, 1, 1, 400);
    sorvane_seed(s);
    [mi, E] = sorvane_mmse(complex(sqrt(snr), 0), c, 1, 1, 400);
    expect_true(isequal(size(E), [1 1]) && imag(E) == 0, 'scalar case %d: E is not a real 1 x 1', k);
    slopes(s) = (up - down) / (2 * step);
    diffs(s) = slopes(s) - real(E) / log(2);
  end
  se = std(diffs) / sqrt(B);
  fd_report(end + 1, :) = [10 + k, 1, mean(slopes), mean(slopes) - mean(diffs), mean(diffs), se];
  expect_true(abs(mean(diffs)) <= 4 * se, 'I-MMSE, %d points at snr %g: slope %.6g, mmse/log(2) %.6g, se %.3g', ...
              numel(c), snr, mean(slopes), mean(slopes) - mean(diffs), se);
end
fprintf('the gradient (links 1-3, directions 1-3) and I-MMSE (cases 11-15) against finite\n');
fprintf('differences, means over %d seeds: case, direction, finite difference, gradient,\n', B);
fprintf('their difference, its standard error:\n');
fprintf('  %2d %d  %9.5f  %9.5f  %10.2e  %9.2e\n', fd_report.');

% --- sorvane_precoder -----------------------------------------------------------
% The start P = eye(N') scaled to trace N' is eye itself, so history(1) is
% sorvane's rate of Hu after the same seed, bit for bit; every accepted step
% gains (history non-decreasing by the Armijo test), the last precoder
% meets the power constraint, and the ascent beats no precoding, on the
% example's real channel and on a complex one (where Hu' differs from Hu.').
% The third case uses a 3 x 3 channel with Ns = 2 (column 3 unused; 64
% rows for 2 bits an entry, of which the first 16 are used) and a power of 3.
X3 = cx([repmat(candidate_vectors(qam(4), 2), 4, 1), ones(64, 1)]);
precoders = {
  complex([2 1; 1 1]),                             candidate_vectors(qam(4), 2), 0.5, 2, 300, {}
  complex([0.8 -0.3; 0.2 1.1], [0.1 0.5; -0.6 0]), candidate_vectors(qam(4), 2), 0.3, 2, 300, {'seed', 7}
  complex([1 0.4 5; 0.2 0.6 5; 0.3 -0.2 5], [0 0.3 5; -0.2 0.1 5; 0.1 0 5]), X3,             1.5, 2, 300, ...
                                                                                    {'power', 3, 'iterations', 8}
};
for k = 1:size(precoders, 1)
  [H, X, np, Ns, n, options] = precoders{k, :};
  [T, Np, Mp] = used_dimensions(H, Ns);
  [P, history] = sorvane_precoder(H, X, np, Ns, n, options{:});
  power = Np;
  seed = 1;
  for o = 1:2:numel(options)
    switch options{o}
      case 'power'
        power = options{o + 1};
      case 'seed'
        seed = options{o + 1};
    end
  end
  sorvane_seed(seed);
  unprecoded = sorvane(cx(H(1:Mp, 1:Np) * sqrt(power / Np)), X, np, Ns, n);
  expect_true(all(diff(history) >= 0), 'precoder %d: the history decreases: %s', k, mat2str(history, 6));
  expect_true(isequal(size(P), [Np Np]) && iscomplex(P) && size(history, 1) == 1 && numel(history) >= 3, ...
              'precoder %d: sizes, or fewer than 2 steps', k);
  expect_true(abs(real(trace(P * P')) - power) <= 1e-12 * power, 'precoder %d: trace(P*P'') = %.17g', k, trace(P * P'));
  expect_true(history(1) == unprecoded, 'precoder %d: the start''s rate %.17g is not sorvane''s %.17g', ...
              k, history(1), unprecoded);
  sorvane_seed(seed);
  final = sorvane(cx(H(1:Mp, 1:Np) * P), X, np, Ns, n);
  expect_true(abs(final - history(end)) <= 1e-12 && history(end) > unprecoded + 0.05, ...
              'precoder %d: %.6g from %.6g, sorvane of H*P %.6g', k, history(end), unprecoded, final);
  fprintf('precoder %d: %.4f -> %.4f bits in %d steps\n', k, history(1), history(end), numel(history) - 1);
end
% A given start, scaled to the power; no iteration leaves it there.
S = complex([1 2; 0 1], [0 1; 1 0]);
[P, history] = sorvane_precoder(precoders{1, 1:5}, 'start', S, 'iterations', 0, 'power', 5);
expect_true(max(abs(P(:) - S(:) * sqrt(5 / 8))) <= 1e-15 && isscalar(history), 'the start, scaled');
% A tolerance above any gain stops after one step.
[P, history] = sorvane_precoder(precoders{1, 1:5}, 'tolerance', 10);
expect_true(numel(history) == 2, 'a tolerance of 10 bits: %d steps', numel(history) - 1);

% --- waterfilling_precoder ----------------------------------------------------------
% On diagonal channels V is diagonal with unit entries, so abs(P) is
% diag(sqrt(p)) with p by hand: lambda = s^2/noise_power, mu the level.
%   diag([2 1 0.5]), noise 1, power 2: lambda = 4, 1, 1/4; two active,
%     mu = (2 + 1/4 + 1)/2 = 13/8 (above 1, below 4), p = [11/8, 5/8, 0].
%   power 10: all three, mu = (10 + 1/4 + 1 + 4)/3 = 61/12, p = [29/6, 49/12, 13/12].
%   diag([1 1]) with noise 4, power 1: lambda = 1/4, 1/4, p = [1/2, 1/2].
%   [0.5 0] (1 x 2), noise 0.25, power 3: lambda = 1, 0: p = [3, 0].
waterfilling = {
  complex(diag([2 1 0.5])), 1, 2,  [11/8, 5/8, 0]
  complex(diag([2 1 0.5])), 1, 10, [29/6, 49/12, 13/12]
  complex(diag([1i -1])),   4, 1,  [1/2, 1/2]
  complex([0.5 0]),         0.25, 3, [3, 0]
};
for k = 1:size(waterfilling, 1)
  [H, np, power, p] = waterfilling{k, :};
  P = waterfilling_precoder(H, np, power);
  N = size(H, 2);
  lambda = zeros(1, N);
  lambda(1:min(size(H))) = svd(H).' .^ 2 / np;
  expect_true(isequal(size(P), [N N]) && iscomplex(P), 'waterfilling %d: size', k);
  expect_true(max(max(abs(P' * P - diag(p)))) <= 1e-14, 'waterfilling %d: P''*P = %s', k, mat2str(P' * P, 6));
  % The Gaussian-input rate of the precoded channel is sum log2(1 + lambda p).
  rate = log2(real(det(eye(size(H, 1)) + H * (P * P') * H' / np)));
  expect_true(abs(rate - sum(log2(1 + lambda .* p))) <= 1e-13, 'waterfilling %d: rate %.17g', k, rate);
end
% A full channel: P'*H'*H*P is diagonal (V diagonalises H'*H), trace(P*P') the power.
H = complex([0.8 -0.3 0.5; 0.2 1.1 -0.7], [0.1 0.5 0.2; -0.6 0 0.4]);
P = waterfilling_precoder(H, 0.3, 2);
Q = P' * (H' * H) * P;
expect_true(abs(real(trace(P * P')) - 2) <= 1e-14 && max(max(abs(Q - diag(diag(Q))))) <= 1e-14 && ~any(P(:, 3)), ...
            'waterfilling on a 2 x 3 channel');

% --- mercury_waterfilling -------------------------------------------------------
% At the allocation, g_k*mmse_k(p_k) (seeded as the function seeds it) is
% one level eta at the active channels, to a relative 10*tolerance, and the
% inactive ones have g_k*v at or below it, v = mean(abs(c - mean(c)).^2).
% The rate is the sum of the seeded rates of the active channels, and beats
% equal powers and Gaussian waterfilling (p_k = max(0, mu - 1/g_k)) rated
% the same way. Gains 1 and 0.3 as in the example; at power 0.5 with QPSK
% the weak channel is inactive, and so it is with the points 0, 1, 1i,
% 1 + 1i at power 1.5, where eta = mmse_1 is about 0.25: above 0.3*v =
% 0.15, below 0.3*mean(abs(c).^2) = 0.3.
tolerance = 1e-4;
n = 300;
seeded_rate = @(g, p, c) seeded_sorvane(complex(sqrt(g * p), 0), c, 1, 1, n, 1);
mercury = {
  [1 0.3],     qam(4),  0.5, [true false]
  [1 0.3],     qam(4),  10,  [true true]
  [1 0.3],     qam(16), 30,  [true true]
  [0.2 1 0.5], psk(8),  12,  [true true true]
  [1 0.3],     complex([0; 1; 0; 1], [0; 0; 1; 1]), 1.5, [true false]
};
for k = 1:size(mercury, 1)
  [g, c, total, active] = mercury{k, :};
  [p, rate] = mercury_waterfilling(g, c, total, 'sim_num', n, 'tolerance', tolerance);
  expect_true(isequal(size(p), [1 numel(g)]) && abs(sum(p) - total) <= 1e-12 * total && isequal(p > 0, active), ...
              'mercury %d: p = %s', k, mat2str(p, 6));
  level = zeros(1, numel(g));
  expected = 0;
  for j = find(active)
    sorvane_seed(1);
    [mi, E] = sorvane_mmse(complex(sqrt(g(j) * p(j)), 0), cx(c(:)), 1, 1, n);
    level(j) = g(j) * real(E);
    expected = expected + seeded_rate(g(j), p(j), cx(c(:)));
  end
  eta = max(level(active));
  v = mean(abs(c - mean(c)) .^ 2);
  expect_true(eta - min(level(active)) <= 10 * tolerance * eta && all(g(~active) * v <= eta), ...
              'mercury %d: levels %s', k, mat2str(level, 8));
  expect_true(abs(rate - expected) <= 1e-12, 'mercury %d: rate %.17g, the channels'' sum %.17g', k, rate, expected);
  % Equal powers and Gaussian waterfilling over the gains.
  inverse = sort(1 ./ g);
  for m = numel(g):-1:1
    mu = (total + sum(inverse(1:m))) / m;
    if mu > inverse(m)
      break;
    end
  end
  others = [total / numel(g) * ones(1, numel(g)); max(0, mu - 1 ./ g)];
  other = [0 0];
  for o = 1:2
    for j = find(others(o, :) > 0)
      other(o) = other(o) + seeded_rate(g(j), others(o, j), cx(c(:)));
    end
    expect_true(rate >= other(o), 'mercury %d: %.6g against %.6g of %s', k, rate, other(o), mat2str(others(o, :), 4));
  end
  fprintf('mercury %d: p = %s, levels %s, rate %.4f; equal %.4f, waterfilling %s %.4f\n', k, mat2str(p, 4), ...
          mat2str(level, 4), rate, other(1), mat2str(others(2, :), 4), other(2));
end

% --- Refusals -----------------------------------------------------------------------
H = complex([2 1; 1 1]);
X = candidate_vectors(qam(4), 2);
f = 'sorvane_precoder: ';
names = 'the options are power, start, iterations, tolerance and seed';
m = 'mercury_waterfilling: ';
w = 'waterfilling_precoder: ';
c3 = qam(4);
c3 = c3(1:3);
cases = {
  @() sorvane_precoder(H, X, 0.5, 2),                           [f, 'expected at least 5 inputs: chnl_eq, sym_mod_mat, noise_power, Ns, sim_num']
  @() sorvane_precoder(real(H), X, 0.5, 2, 10),                 'sorvane_mmse: chnl_eq and sym_mod_mat must be complex'
  @() sorvane_precoder(H, X, 0.5, 2, 10, 'power'),              [f, 'options come in name, value pairs']
  @() sorvane_precoder(H, X, 0.5, 2, 10, 3, 1),                 [f, 'an option name must be a char row vector']
  @() sorvane_precoder(H, X, 0.5, 2, 10, 'powr', 1),            [f, 'unknown option ''powr'': ', names]
  @() sorvane_precoder(H, X, 0.5, 2, 10, 'power', 0),           [f, 'power must be a real finite scalar above 0']
  @() sorvane_precoder(H, X, 0.5, 2, 10, 'power', Inf),         [f, 'power must be a real finite scalar above 0']
  @() sorvane_precoder(H, X, 0.5, 2, 10, 'power', [1 2]),       [f, 'power must be a real finite scalar above 0']
  @() sorvane_precoder(H, X, 0.5, 2, 10, 'start', eye(3)),      [f, 'start must be a finite 2 x 2 matrix, not zero']
  @() sorvane_precoder(H, X, 0.5, 2, 10, 'start', zeros(2)),    [f, 'start must be a finite 2 x 2 matrix, not zero']
  @() sorvane_precoder(H, X, 0.5, 2, 10, 'start', [1 NaN; 0 1]), [f, 'start must be a finite 2 x 2 matrix, not zero']
  @() sorvane_precoder(H, X, 0.5, 2, 10, 'iterations', 1.5),    [f, 'iterations must be an integer >= 0']
  @() sorvane_precoder(H, X, 0.5, 2, 10, 'iterations', -1),     [f, 'iterations must be an integer >= 0']
  @() sorvane_precoder(H, X, 0.5, 2, 10, 'tolerance', -1e-3),   [f, 'tolerance must be a real scalar >= 0, in bits per channel use']
  @() sorvane_precoder(H, X, 0.5, 2, 10, 'tolerance', NaN),     [f, 'tolerance must be a real scalar >= 0, in bits per channel use']
  @() sorvane_precoder(H, X, 0.5, 2, 10, 'seed', 2 ^ 32),       [f, 'seed must be an integer from 0 to 2^32 - 1']
  @() sorvane_precoder(H, X, 0.5, 2, 10, 'seed', 0.5),          [f, 'seed must be an integer from 0 to 2^32 - 1']
  @() sorvane_precoder(complex([2 NaN; 1 1]), X, 0.5, 2, 10),   [f, 'the rate of a precoder is NaN, or its gradient not finite: chnl_eq and sym_mod_mat must be finite']
  @() waterfilling_precoder(H, 0.5),                             [w, 'expected 3 inputs: chnl_eq, noise_power, power']
  @() waterfilling_precoder(complex([1 Inf]), 0.5, 1),           [w, 'chnl_eq must be a nonempty finite numeric matrix']
  @() waterfilling_precoder(complex(zeros(2, 0)), 0.5, 1),       [w, 'chnl_eq must be a nonempty finite numeric matrix']
  @() waterfilling_precoder(H, 0, 1),                            [w, 'noise_power must be a real finite scalar above 0']
  @() waterfilling_precoder(H, 0.5, -1),                         [w, 'power must be a real finite scalar above 0']
  @() waterfilling_precoder(complex(zeros(2)), 0.5, 1),          [w, 'chnl_eq is zero: no channel carries power']
  @() mercury_waterfilling([1 0.3], qam(4)),                     [m, 'expected at least 3 inputs: gains, constellation, total_power']
  @() mercury_waterfilling([1 0], qam(4), 1),                    [m, 'gains must be a vector of finite real numbers above 0']
  @() mercury_waterfilling([1 NaN], qam(4), 1),                  [m, 'gains must be a vector of finite real numbers above 0']
  @() mercury_waterfilling([1 1i], qam(4), 1),                   [m, 'gains must be a vector of finite real numbers above 0']
  @() mercury_waterfilling([1 0.3], c3, 1),                       [m, 'constellation must be a vector of 2^m finite points, m >= 1']
  @() mercury_waterfilling([1 0.3], 1, 1),                       [m, 'constellation must be a vector of 2^m finite points, m >= 1']
  @() mercury_waterfilling([1 0.3], [1 1 1 1], 1),               [m, 'the points of constellation are all equal: they carry no information']
  @() mercury_waterfilling([1 0.3], qam(4), 0),                  [m, 'total_power must be a real finite scalar above 0']
  @() mercury_waterfilling([1 0.3], qam(4), 1, 'sim_num'),       [m, 'options come in name, value pairs']
  @() mercury_waterfilling([1 0.3], qam(4), 1, 'draws', 10),     [m, 'unknown option ''draws'': the options are sim_num, seed and tolerance']
  @() mercury_waterfilling([1 0.3], qam(4), 1, 'sim_num', 0),    [m, 'sim_num must be an integer from 1 to 2^31 - 1']
  @() mercury_waterfilling([1 0.3], qam(4), 1, 'seed', -1),      [m, 'seed must be an integer from 0 to 2^32 - 1']
  @() mercury_waterfilling([1 0.3], qam(4), 1, 'tolerance', 0),  [m, 'tolerance must be a real scalar in (0, 1)']
};
for k = 1:size(cases, 1)
  expect_error(cases{k, 1}, cases{k, 2});
end
fprintf('refusals: %d cases passed\n', size(cases, 1));

% --- mmse_mc_octave ----------------------------------------------------------
% The example's vectorised estimate, the reference of sorvane_mmse's timing,
% estimates the same mi and E: 20 batches of 3000 draws of each (its own
% randn, sorvane's generator), every part of E and mi within four standard
% errors of the difference of the batch means.
H = complex([0.8 -0.3; 0.2 1.1], [0.1 0.5; -0.6 0]);
X = candidate_vectors(qam(4), 2);
batches = 20;
plugin = zeros(batches, 9);
script = zeros(batches, 9);
randn('state', 5);
for b = 1:batches
  sorvane_seed(100 + b);
  [mi, E] = sorvane_mmse(H, X, 0.4, 2, 3000);
  plugin(b, :) = [mi, real(E(:)).', imag(E(:)).'];
  [mi, E] = mmse_mc_octave(H, X, 0.4, 2, 3000);
  expect_true(isequal(size(E), [2 2]) && isequal(E, E') && all(imag(diag(E)) == 0), 'mmse_mc_octave: E not Hermitian');
  script(b, :) = [mi, real(E(:)).', imag(E(:)).'];
end
gap = abs(mean(plugin) - mean(script));
limit = 4 * sqrt(var(plugin) / batches + var(script) / batches);
% (the imaginary parts of the diagonal are +0 in both)
expect_true(all(gap <= limit | (gap == 0 & limit == 0)), 'mmse_mc_octave against sorvane_mmse: %s over %s', ...
            mat2str(gap, 3), mat2str(limit, 3));
fprintf('mmse_mc_octave against sorvane_mmse: mi %.4f and %.4f, E(1,1) %.4f and %.4f\n', mean(plugin(:, 1)), ...
        mean(script(:, 1)), mean(plugin(:, 2)), mean(script(:, 2)));
fprintf('precoding: passed\n');
