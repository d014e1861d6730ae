function p = maxwell_boltzmann(points, nu)
  % MAXWELL_BOLTZMANN  Maxwell-Boltzmann probabilities of a constellation.
  %   p = maxwell_boltzmann(points, nu) returns the numel(points) x 1 column
  %   p(k) = exp(-nu*abs(points(k))^2) / sum_j exp(-nu*abs(points(j))^2),
  %   which sums to 1: the distribution of largest entropy for its mean
  %   energy, the input of probabilistic amplitude shaping. nu = 0 gives the
  %   uniform distribution, nu > 0 favours the low-energy points (nu < 0 the
  %   outer ones). The exponents are taken relative to the smallest energy,
  %   so no term underflows for any nu that a constellation of unit energy
  %   uses. points is any complex or real array (its order is kept); nu a
  %   real finite scalar.
  %
  %   For sorvane_rates's 'probs' with one antenna; candidate_probs gives
  %   the priors of candidate_vectors(points, N). The mean energy is
  %   sum(p .* abs(points(:)).^2): scale the points to the energy wanted.
  %
  %   Example: shaped 64-QAM at 5 bits of entropy, and its energy.
  %     c = qam(64);
  %     p = maxwell_boltzmann_for_entropy(c, 5);
  %     E = sum(p .* abs(c).^2)
  %
  %   See also maxwell_boltzmann_for_entropy, candidate_probs, sorvane_rates, qam.
  if nargin ~= 2
    error('maxwell_boltzmann: expected 2 inputs: points, nu');
  end
  if ~isnumeric(points) || isempty(points) || ~all(isfinite(points(:)))
    error('maxwell_boltzmann: points must be a non-empty numeric array of finite values');
  end
  if ~isnumeric(nu) || ~isscalar(nu) || ~isreal(nu) || ~isfinite(nu)
    error('maxwell_boltzmann: nu must be a real finite scalar');
  end
  e = abs(double(points(:))) .^ 2;
  if nu >= 0
    e = e - min(e);
  else
    e = e - max(e);
  end
  w = exp(-double(nu) * e);
  p = w / sum(w);
end
