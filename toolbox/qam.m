function c = qam(M)
  % QAM  Unit-energy square M-QAM constellation, as a complex column.
  %   c = qam(M) for M = 4, 16, 64, ... returns the M points
  %   (2a - s + 1) + 1i*(2b - s + 1), a, b = 0..s-1, s = sqrt(M), scaled so
  %   that mean(abs(c).^2) == 1. Point a*s + b + 1 has in-phase index a and
  %   quadrature index b (no Gray mapping: the mutual information does not
  %   depend on the labelling).
  s = round(sqrt(M));
  if s * s ~= M || s < 2
    error('qam: M must be a square of an integer >= 2');
  end
  k = (0:M-1).';
  a = floor(k / s);
  b = mod(k, s);
  c = complex(2 * a - s + 1, 2 * b - s + 1);
  c = c / sqrt(mean(abs(c) .^ 2));
end
