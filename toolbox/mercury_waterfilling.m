function [p, rate] = mercury_waterfilling(gains, constellation, total_power, varargin)
  % MERCURY_WATERFILLING  The power allocation of parallel channels with a finite alphabet.
  %   [p, rate] = mercury_waterfilling(gains, constellation, total_power)
  %   allocates total_power over the parallel channels
  %     y_k = sqrt(g_k*p_k)*x_k + n_k,   n_k ~ CN(0, 1),
  %   each carrying x_k uniform over the points of constellation (2^m of
  %   them, used as given, with their own energy), so as to maximise the sum
  %   of their rates (Lozano, Tulino and Verdu, 2006). By the I-MMSE
  %   relation the rate of channel k grows with p_k at g_k*mmse(g_k*p_k)/log(2)
  %   bits, so at the optimum
  %     g_k*mmse_k(p_k) = eta   for the active channels (p_k > 0),
  %     g_k*v <= eta            for the others (p_k = 0),
  %   v = mean(abs(c - mean(c)).^2) the mmse at zero power. p is a row
  %   summing to total_power; rate is the sum of the rates of the channels
  %   in bits per use of the bank (the seeded estimate of sorvane on each
  %   active channel; 0 for the inactive ones). gains must be finite and
  %   above 0, total_power a real finite scalar above 0.
  %
  %   [p, rate] = mercury_waterfilling(..., name, value, ...) with the options
  %     'sim_num'    noise draws of every estimate (default 2000).
  %     'seed'       the seed before every estimate, an integer from 0 to
  %                  2^32 - 1 (default 1): mmse_k is one deterministic function.
  %     'tolerance'  the relative tolerance, a real scalar in (0, 1)
  %                  (default 1e-6).
  %
  %   mmse_k(p) is real(E) of sorvane_mmse(sqrt(g_k*p), c(:), 1, 1, sim_num)
  %   after sorvane_seed(seed). Channel k is active at a level eta when
  %   g_k*v > eta; its power p_k(eta) solves g_k*mmse_k(p) = eta by bisection
  %   on [0, p_hi], p_hi = total_power doubled until g_k*mmse_k(p_hi) < eta,
  %   to a width of tolerance/10 of p_hi (p_k the midpoint). eta is found by
  %   bisection on (0, max_k g_k*v) until sum(p(eta)) is within
  %   tolerance*total_power of total_power, and p is then scaled to sum to
  %   total_power. The conditions hold within the tolerance: at the
  %   active channels g_k*mmse_k(p_k) are equal to a relative tolerance of
  %   about tolerance (times the slope of log mmse against log p), and the
  %   inactive ones have g_k*v below eta. The estimates carry the Monte
  %   Carlo error of sim_num draws, which is why the tolerance need not be
  %   set much below 1/sqrt(sim_num).
  %
  %   Example:
  %     [p, rate] = mercury_waterfilling([1 0.3], qam(16), 10, 'sim_num', 1000);
  %
  %   See also waterfilling_precoder, sorvane_mmse, sorvane, sorvane_seed.
  if nargin < 3
    error('mercury_waterfilling: expected at least 3 inputs: gains, constellation, total_power');
  end
  if ~isnumeric(gains) || ~isreal(gains) || ~isvector(gains) || ~all(isfinite(gains)) || any(gains <= 0)
    error('mercury_waterfilling: gains must be a vector of finite real numbers above 0');
  end
  K = numel(constellation);
  if ~isnumeric(constellation) || ~isvector(constellation) || ~all(isfinite(constellation)) || K < 2 || ...
     2 ^ round(log2(K)) ~= K
    error('mercury_waterfilling: constellation must be a vector of 2^m finite points, m >= 1');
  end
  if ~isnumeric(total_power) || ~isscalar(total_power) || ~isreal(total_power) || ~isfinite(total_power) || ...
     total_power <= 0
    error('mercury_waterfilling: total_power must be a real finite scalar above 0');
  end
  o = mercury_options(varargin);
  g = double(gains(:)).';
  c = double(constellation(:));
  c = complex(real(c), imag(c));
  P = double(total_power);
  mmse = @(k, q) seeded_mmse(g(k) * q, c, o);
  v = zero_power_mmse(c);
  if v == 0
    error('mercury_waterfilling: the points of constellation are all equal: they carry no information');
  end
  lo = 0;
  hi = max(g * v);
  p = zeros(1, numel(g));
  for step = 1:200
    eta = (lo + hi) / 2;
    for k = 1:numel(g)
      p(k) = power_at_level(mmse, k, g(k), g(k) * v, eta, P, o.tolerance);
    end
    total = sum(p);
    if abs(total - P) <= o.tolerance * P
      break;
    end
    if total > P
      lo = eta;
    else
      hi = eta;
    end
  end
  if abs(total - P) > o.tolerance * P
    error('mercury_waterfilling: the level was not found to the tolerance %g in 200 steps', o.tolerance);
  end
  p = p * (P / total);
  rate = 0;
  for k = 1:numel(g)
    if p(k) > 0
      sorvane_seed(o.seed);
      rate = rate + sorvane(complex(sqrt(g(k) * p(k)), 0), c, 1, 1, o.sim_num);
    end
  end
end

function o = mercury_options(args)
  if mod(numel(args), 2) ~= 0
    error('mercury_waterfilling: options come in name, value pairs');
  end
  o.sim_num = 2000;
  o.seed = 1;
  o.tolerance = 1e-6;
  for k = 1:2:numel(args)
    name = args{k};
    v = args{k + 1};
    if ~ischar(name) || ~(isrow(name) || isempty(name))
      error('mercury_waterfilling: an option name must be a char row vector');
    end
    real_scalar = isnumeric(v) && isscalar(v) && isreal(v) && isfinite(v);
    switch lower(name)
      case 'sim_num'
        if ~real_scalar || v ~= fix(v) || v < 1 || v >= 2 ^ 31
          error('mercury_waterfilling: sim_num must be an integer from 1 to 2^31 - 1');
        end
        o.sim_num = double(v);
      case 'seed'
        if ~real_scalar || v ~= fix(v) || v < 0 || v > 4294967295
          error('mercury_waterfilling: seed must be an integer from 0 to 2^32 - 1');
        end
        o.seed = double(v);
      case 'tolerance'
        if ~real_scalar || v <= 0 || v >= 1
          error('mercury_waterfilling: tolerance must be a real scalar in (0, 1)');
        end
        o.tolerance = double(v);
      otherwise
        error('mercury_waterfilling: unknown option ''%s'': the options are sim_num, seed and tolerance', name);
    end
  end
end

function m = seeded_mmse(snr, c, o)
  % The mmse of the constellation on the scalar channel of gain sqrt(snr).
  sorvane_seed(o.seed);
  [~, E] = sorvane_mmse(complex(sqrt(snr), 0), c, 1, 1, o.sim_num);
  m = real(E);
end

function v = zero_power_mmse(c)
  % mean(abs(c - mean(c)).^2), the sums in increasing index from +0.
  K = numel(c);
  mr = 0;
  mi = 0;
  for k = 1:K
    mr = mr + real(c(k));
    mi = mi + imag(c(k));
  end
  mr = mr / K;
  mi = mi / K;
  v = 0;
  for k = 1:K
    v = v + ((real(c(k)) - mr) * (real(c(k)) - mr) + (imag(c(k)) - mi) * (imag(c(k)) - mi));
  end
  v = v / K;
end

function q = power_at_level(mmse, k, g, gv, eta, P, tolerance)
  % The power at which g*mmse_k is eta; 0 for a channel inactive at eta.
  q = 0;
  if gv <= eta
    return;
  end
  hi = P;
  doublings = 0;
  while g * mmse(k, hi) >= eta
    hi = 2 * hi;
    doublings = doublings + 1;
    if doublings > 1000
      error('mercury_waterfilling: no power brings g*mmse below the level %g', eta);
    end
  end
  lo = 0;
  while hi - lo > (tolerance / 10) * hi
    mid = (lo + hi) / 2;
    if g * mmse(k, mid) > eta
      lo = mid;
    else
      hi = mid;
    end
  end
  q = (lo + hi) / 2;
end
