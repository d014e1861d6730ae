function [x, w] = gauss_hermite(n)
  % GAUSS_HERMITE  Nodes and weights for the weight exp(-x^2), by the
  % eigenvalues of the Jacobi matrix of the Hermite polynomials.
  b = sqrt((1:n-1) / 2);
  [V, D] = eig(diag(b, 1) + diag(b, -1));
  x = diag(D);
  w = sqrt(pi) * V(1, :).' .^ 2;
end
