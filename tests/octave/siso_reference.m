function [mi, sd] = siso_reference(c, noise_power)
  % SISO_REFERENCE  Mutual information of y = x + n, x uniform over c, n
  % complex Gaussian of power noise_power, by Gauss-Hermite quadrature over
  % n = a + ib with a, b ~ N(0, noise_power/2). One draw of the Monte Carlo
  % estimate is R - v(n)/ln 2 with
  %   v(n) = (1/L) sum_i ln sum_j exp(-(|s_i - s_j + n|^2 - |n|^2)),
  % s = c/sqrt(noise_power) and unit-power n; sd is the spread of one draw.
  [x, w] = gauss_hermite(90);
  [a, b] = meshgrid(x, x);
  n = complex(a(:), b(:)).';
  weight = kron(w, w).' / pi;
  s = c(:) / sqrt(noise_power);
  L = numel(s);
  v = zeros(1, numel(n));
  for i = 1:L
    e = abs(n) .^ 2 - abs(s(i) - s + n) .^ 2;    % L x points
    top = max(e, [], 1);
    v = v + top + log(sum(exp(e - top), 1));
  end
  v = v / L;
  ev = sum(weight .* v);
  mi = log2(L) - ev / log(2);
  sd = sqrt(max(0, sum(weight .* v .^ 2) - ev ^ 2)) / log(2);
end
