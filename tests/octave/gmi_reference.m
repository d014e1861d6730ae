function [gmi, sd, per_bit] = gmi_reference(c, labels, noise_power)
  % GMI_REFERENCE  The BICM rate of y = x + n, x uniform over the points c
  % with labels(i) the m-bit label of c(i), n complex Gaussian of power
  % noise_power, by Gauss-Hermite quadrature over n = a + ib with a, b ~
  % N(0, 1/2) after scaling by sqrt(noise_power). One draw of the Monte Carlo
  % estimate is sum_k (1 - g_k(n) / ln 2) with
  %   g_k(n) = (1/L) sum_i [ln sum_j exp(-|s_i - s_j + n|^2)
  %                         - ln sum_{j: bit k of labels(j) = that of labels(i)} exp(-|s_i - s_j + n|^2)],
  % s = c/sqrt(noise_power); sd is the spread of one draw. Each log-sum is
  % shifted by its largest exponent.
  [x, w] = gauss_hermite(90);
  [a, b] = meshgrid(x, x);
  n = complex(a(:), b(:)).';
  weight = kron(w, w).' / pi;
  s = c(:) / sqrt(noise_power);
  L = numel(s);
  m = round(log2(L));
  labels = labels(:);
  g = zeros(m, numel(n));
  for i = 1:L
    e = -abs(s(i) - s + n) .^ 2;    % L x points
    total = log_sum(e);
    for k = 1:m
      bit = bitand(labels, 2 ^ (m - k)) ~= 0;
      same = bit == bit(i);
      g(k, :) = g(k, :) + total - log_sum(e(same, :));
    end
  end
  g = g / L;
  v = m - sum(g, 1) / log(2);
  per_bit = 1 - (g * weight.') / log(2);
  gmi = sum(weight .* v);
  sd = sqrt(max(0, sum(weight .* v .^ 2) - gmi ^ 2));
end

function l = log_sum(e)
  top = max(e, [], 1);
  l = top + log(sum(exp(e - top), 1));
end
