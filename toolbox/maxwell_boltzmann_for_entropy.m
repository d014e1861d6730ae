function [p, nu] = maxwell_boltzmann_for_entropy(points, H)
  % MAXWELL_BOLTZMANN_FOR_ENTROPY  Maxwell-Boltzmann probabilities of a
  % constellation with a given entropy.
  %   [p, nu] = maxwell_boltzmann_for_entropy(points, H) returns
  %   p = maxwell_boltzmann(points, nu) and the nu >= 0 at which its entropy
  %   -sum(p .* log2(p)) is H bits, found by bisection (the entropy falls
  %   strictly as nu grows from 0). H = log2(numel(points)) gives nu = 0, the
  %   uniform distribution; as nu grows the entropy falls towards
  %   log2(n0), n0 the number of points of the smallest energy (4 for
  %   square QAM), which it never reaches. So H must lie in
  %   (log2(n0), log2(numel(points))]: it is refused outside
  %   (0, log2(numel(points))], and, with its bound named, below log2(n0).
  %   The bisection stops where the bracket of nu is as narrow as doubles
  %   allow; the entropy of p is then H to about 1e-12.
  %
  %   Example: 256-QAM shaped to 6 bits.
  %     c = qam(256);
  %     [p, nu] = maxwell_boltzmann_for_entropy(c, 6);
  %     r = sorvane_rates(complex(1, 0), c, 0.01, 1, 'quadrature', 30, 'probs', p);
  %
  %   See also maxwell_boltzmann, candidate_probs, sorvane_rates.
  if nargin ~= 2
    error('maxwell_boltzmann_for_entropy: expected 2 inputs: points, H');
  end
  if ~isnumeric(points) || isempty(points) || ~all(isfinite(points(:)))
    error('maxwell_boltzmann_for_entropy: points must be a non-empty numeric array of finite values');
  end
  n = numel(points);
  if ~isnumeric(H) || ~isscalar(H) || ~isreal(H) || ~(H > 0 && H <= log2(n))
    error('maxwell_boltzmann_for_entropy: H must be a real scalar in (0, log2(numel(points))] = (0, %.17g]', log2(n));
  end
  if H == log2(n)
    nu = 0;
    p = maxwell_boltzmann(points, 0);
    return;
  end
  e = abs(double(points(:))) .^ 2;
  % Energies within 1e-12 of the largest energy's scale count as the
  % smallest: points of one energy up to rounding leave no entropy to reach.
  spread = max(e) - min(e);
  n0 = sum(e - min(e) <= 1e-12 * max(max(e), realmin));
  if H <= log2(n0)
    error(['maxwell_boltzmann_for_entropy: H must be above log2(%d) = %.17g, the entropy that the ', ...
           '%d points of the smallest energy approach as nu grows'], n0, log2(n0), n0);
  end
  % The entropy in nu' = nu*spread, which for nu' = 1 has changed by O(1);
  % the upper end doubles until the entropy lies below H.
  lo = 0;
  hi = 1;
  while entropy_at(e, hi / spread) > H
    if ~isfinite(2 * hi / spread)
      error('maxwell_boltzmann_for_entropy: H = %.17g lies too close above log2(%d) = %.17g for any finite nu', ...
            H, n0, log2(n0));
    end
    lo = hi;
    hi = 2 * hi;
  end
  for k = 1:200
    mid = (lo + hi) / 2;
    if mid <= lo || mid >= hi
      break;
    end
    if entropy_at(e, mid / spread) > H
      lo = mid;
    else
      hi = mid;
    end
  end
  nu = (lo + hi) / 2 / spread;
  p = maxwell_boltzmann(points, nu);
end

function h = entropy_at(e, nu)
  w = exp(-nu * (e - min(e)));
  p = w / sum(w);
  p = p(p > 0);
  h = -sum(p .* log2(p));
end
