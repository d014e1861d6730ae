function mi = pam_reference(x, p, sigma2)
  % PAM_REFERENCE  Mutual information in bits of y = x + n on one real
  % dimension, x from the levels x with probabilities p, n ~ N(0, sigma2):
  %   I = -sum_i p_i E log2 sum_j p_j exp(-((x_i - x_j + n)^2 - n^2) / (2 sigma2)),
  % the expectation by the trapezoidal rule in n over +-12 sigma with 400
  % steps per sigma (for a smooth integrand with Gaussian tails, its error
  % falls faster than any power of the step). A square QAM whose priors are
  % a product over the in-phase and quadrature levels (uniform, or
  % Maxwell-Boltzmann) has twice the mutual information of its PAM with
  % sigma2 = noise_power / 2.
  sigma = sqrt(sigma2);
  n = (-12 * sigma:sigma / 400:12 * sigma);
  w = exp(-n .^ 2 / (2 * sigma2));
  w = w / sum(w);
  x = x(:);
  p = p(:);
  mi = 0;
  for i = find(p > 0).'
    e = -((x(i) - x + n) .^ 2 - n .^ 2) / (2 * sigma2) + log(p);   % L x points
    top = max(e, [], 1);
    v = top + log(sum(exp(e - top), 1));
    mi = mi - p(i) * sum(w .* v) / log(2);
  end
end
