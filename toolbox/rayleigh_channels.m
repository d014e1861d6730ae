function H = rayleigh_channels(M, N, seed, realisations)
  % RAYLEIGH_CHANNELS  Reproducible Rayleigh fading channels, from a seed.
  %   H = rayleigh_channels(M, N, seed, realisations) returns the M x N x K
  %   complex array of realisations r = realisations(k), k = 1..K, each with
  %   i.i.d. CN(0, 1) entries (real and imaginary parts N(0, 1/2)), so that
  %   E|h|^2 = 1 and E[trace(H'*H)] = M*N. seed is an integer from 0 to
  %   2^32 - 1, realisations a vector of positive integers up to 2^51.
  %
  %   Realisation r depends on seed and r alone: rayleigh_channels(2, 2, 7,
  %   5:8) holds, bit for bit, pages 5 to 8 of rayleigh_channels(2, 2, 7,
  %   1:8), so every task of a cluster job makes its own slice of the same
  %   channels without a shared file. The bits are the same in MATLAB and Octave, and
  %   do not depend on sorvane_seed, rand or rng.
  %
  %   The source is the combined multiple recursive generator MRG32k3a
  %   (L'Ecuyer), computed exactly in doubles: realisation r of seed s reads
  %   the generator from position s*2^127 + (r - 1)*2^76 after the state
  %   (12345, ..., 12345), reached by jumping, so seeds are disjoint streams
  %   and realisations disjoint substreams. Uniforms are d / (m1 + 1) with
  %   d in 1..m1. The Gaussians come by the ratio of uniforms: for the pair
  %   (u, w), v = (2*w - 1)*sqrt(2/e) and x = v/u are accepted when
  %   x^2 <= -4*log(u), and another pair is drawn otherwise. The entries
  %   are filled in the order of H(:), the real part before the imaginary
  %   part, each scaled by sqrt(1/2). A value is a quotient of exact
  %   integers; the platform's log enters only the acceptance test, which a
  %   log one ulp off could change only for a pair on the boundary of the
  %   region.
  %
  %   Example:
  %     H = rayleigh_channels(2, 2, 7, 1:1000);     % 2 x 2 x 1000
  %     r = sorvane_ergodic(H, candidate_vectors(qam(4), 2), 0.1, 2, 200, 1);
  %
  %   See also sorvane_ergodic.
  if nargin ~= 4
    error('rayleigh_channels: expected 4 inputs: M, N, seed, realisations');
  end
  if ~is_count(M) || ~is_count(N) || M < 1 || N < 1
    error('rayleigh_channels: M and N must be positive integers');
  end
  if ~is_count(seed) || seed > 4294967295
    error('rayleigh_channels: seed must be an integer from 0 to 2^32 - 1');
  end
  if ~isnumeric(realisations) || ~isreal(realisations) || isempty(realisations) || ...
     any(realisations(:) ~= fix(realisations(:))) || any(realisations(:) < 1) || any(realisations(:) > 2 ^ 51)
    error('rayleigh_channels: realisations must be positive integers up to 2^51');
  end
  realisations = double(realisations(:));
  K = numel(realisations);

  [s1, s2] = substream_states(seed, realisations);
  need = 2 * M * N;
  values = zeros(K, need);
  filled = zeros(K, 1);
  b = 0.8577638849607068;   % sqrt(2/e), the half-width of the region in v
  while any(filled < need)
    [s1, s2, u] = next_uniform(s1, s2);
    [s1, s2, w] = next_uniform(s1, s2);
    x = ((2 * w - 1) * b) ./ u;
    take = find(x .* x <= -4 * log(u) & filled < need);
    filled(take) = filled(take) + 1;
    values(take + K * (filled(take) - 1)) = x(take);
  end
  values = values * sqrt(0.5);
  % Row k of values holds realisation k as re(H(1)), im(H(1)), re(H(2)), ...
  re = reshape(values(:, 1:2:end).', M, N, K);
  im = reshape(values(:, 2:2:end).', M, N, K);
  H = complex(re, im);
end

function ok = is_count(x)
  ok = isnumeric(x) && isreal(x) && isscalar(x) && x == fix(x) && x >= 0 && isfinite(x);
end

function [s1, s2, u] = next_uniform(s1, s2)
  % x1(n) = (1403580 x1(n-2) - 810728 x1(n-3)) mod m1,
  % x2(n) = (527612 x2(n-1) - 1370589 x2(n-3)) mod m2, states [x(n-3) x(n-2) x(n-1)]:
  % every product is below 2^53, so exact.
  g = generator();
  m1 = g.m1;
  m2 = g.m2;
  p1 = mod_exact(g.a12 * s1(:, 2) - g.a13 * s1(:, 1), m1);
  p2 = mod_exact(g.a21 * s2(:, 3) - g.a23 * s2(:, 1), m2);
  s1 = [s1(:, 2:3), p1];
  s2 = [s2(:, 2:3), p2];
  d = p1 - p2;
  d(d <= 0) = d(d <= 0) + m1;
  u = d / (m1 + 1);
end

function g = generator()
  % The moduli and multipliers of MRG32k3a (L'Ecuyer, Operations Research 1999).
  g = struct('m1', 4294967087, 'm2', 4294944443, ...
             'a12', 1403580, 'a13', 810728, 'a21', 527612, 'a23', 1370589);
end

function r = mod_exact(x, m)
  % x mod m for an integer |x| < 2^53: floor(x/m) is right or one too large.
  r = x - floor(x / m) * m;
  r(r < 0) = r(r < 0) + m;
end

function c = mul_mod(a, b, m)
  % a*b mod m for integers 0 <= a, b < m < 2^32, through b = bh*2^16 + bl:
  % every intermediate is an integer below 2^49.
  bh = floor(b / 65536);
  bl = b - bh * 65536;
  c = mod_exact(mod_exact(a .* bh, m) * 65536 + a .* bl, m);
end

function C = mat_mul_mod(A, B, m)
  C = zeros(3, 3);
  for k = 1:3
    C = mod_exact(C + mul_mod(A(:, k) * ones(1, 3), ones(3, 1) * B(k, :), m), m);
  end
end

function S = apply_mod(P, S, m)
  % Each row of S is a state vector s; the rows become (P*s mod m).'.
  T = zeros(size(S));
  for i = 1:3
    for j = 1:3
      T(:, i) = mod_exact(T(:, i) + mul_mod(P(i, j), S(:, j), m), m);
    end
  end
  S = T;
end

function [s1, s2] = substream_states(seed, realisations)
  % The states at positions seed*2^127 + (r - 1)*2^76: the jump matrices
  % A^(2^(76 + j)), j = 0..82, applied for the bits of r - 1 (j < 51) and
  % of seed (j = 51 + bit).
  persistent P1 P2
  g = generator();
  m1 = g.m1;
  m2 = g.m2;
  if isempty(P1)
    A1 = [0 1 0; 0 0 1; m1 - g.a13, g.a12, 0];
    A2 = [0 1 0; 0 0 1; m2 - g.a23, 0, g.a21];
    for j = 1:76
      A1 = mat_mul_mod(A1, A1, m1);
      A2 = mat_mul_mod(A2, A2, m2);
    end
    P1 = zeros(3, 3, 83);
    P2 = zeros(3, 3, 83);
    for j = 1:83
      P1(:, :, j) = A1;
      P2(:, :, j) = A2;
      A1 = mat_mul_mod(A1, A1, m1);
      A2 = mat_mul_mod(A2, A2, m2);
    end
  end
  K = numel(realisations);
  s1 = 12345 * ones(K, 3);
  s2 = 12345 * ones(K, 3);
  offset = realisations - 1;
  for j = 0:50
    lanes = find(mod(floor(offset / 2 ^ j), 2) == 1);
    if ~isempty(lanes)
      s1(lanes, :) = apply_mod(P1(:, :, j + 1), s1(lanes, :), m1);
      s2(lanes, :) = apply_mod(P2(:, :, j + 1), s2(lanes, :), m2);
    end
  end
  for j = 0:31
    if mod(floor(seed / 2 ^ j), 2) == 1
      s1 = apply_mod(P1(:, :, 52 + j), s1, m1);
      s2 = apply_mod(P2(:, :, 52 + j), s2, m2);
    end
  end
end
