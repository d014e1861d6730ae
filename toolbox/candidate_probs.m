function P = candidate_probs(p, N)
  % CANDIDATE_PROBS  Probabilities of the candidate vectors of N antennas
  % that each send a point of one constellation independently.
  %   P = candidate_probs(p, N) returns the numel(p)^N x 1 column whose
  %   entry for row [c(k1) c(k2) ... c(kN)] of candidate_vectors(c, N) is
  %   p(k1)*p(k2)*...*p(kN), in the same order (the last antenna's index
  %   varying fastest): the product distribution, for sorvane_rates's
  %   'probs'. p holds the probabilities of the points of c in their order
  %   (for example maxwell_boltzmann(c, nu)): a real vector, finite, not
  %   negative, summing to 1 within 1e-9; N a positive integer.
  %
  %   Example: Maxwell-Boltzmann 16-QAM on both antennas of a 2 x 2 channel.
  %     c = qam(16);
  %     X = candidate_vectors(c, 2);
  %     P = candidate_probs(maxwell_boltzmann(c, 0.5), 2);
  %     r = sorvane_rates(complex([1 0.3; 0.2 0.9], [0 0.1; -0.2 0]), X, 0.1, 2, 'quadrature', 8, 'probs', P);
  %
  %   See also candidate_vectors, maxwell_boltzmann, sorvane_rates.
  if nargin ~= 2
    error('candidate_probs: expected 2 inputs: p, N');
  end
  if ~isnumeric(p) || ~isreal(p) || isempty(p) || ~isvector(p) || ~all(isfinite(p(:))) || any(p(:) < 0)
    error('candidate_probs: p must be a real vector of finite, non-negative probabilities');
  end
  if abs(sum(p(:)) - 1) > 1e-9
    error('candidate_probs: p must sum to 1 within 1e-9, not %.17g', sum(p(:)));
  end
  if ~isnumeric(N) || ~isscalar(N) || ~isreal(N) || N ~= fix(N) || N < 1
    error('candidate_probs: N must be a positive integer');
  end
  p = double(p(:));
  P = p;
  for n = 2:N
    P = kron(P, p);
  end
end
