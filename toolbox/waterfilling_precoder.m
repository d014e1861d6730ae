function P = waterfilling_precoder(chnl_eq, noise_power, power)
  % WATERFILLING_PRECODER  The capacity-achieving precoder of Gaussian inputs.
  %   P = waterfilling_precoder(chnl_eq, noise_power, power) returns the
  %   N x N complex precoder P = V*diag(sqrt(p)) of the M x N channel
  %   chnl_eq = U*S*V' (svd), with the classic waterfilling powers
  %     p_k = max(0, mu - 1/lambda_k),  lambda_k = s_k^2 / noise_power,
  %   the level mu chosen so that sum(p) = power = trace(P*P'). The N
  %   singular values are those of svd (decreasing), 0 beyond min(M, N);
  %   the active channels are the largest count n whose level
  %   mu = (power + sum_{k<=n} 1/lambda_k)/n lies above 1/lambda_n, and the
  %   inactive ones get zero columns. P maximises the Gaussian-input rate
  %   log2(det(I + chnl_eq*(P*P')*chnl_eq'/noise_power)) =
  %   sum_k log2(1 + lambda_k*p_k) under the power constraint, the usual
  %   reference for finite-alphabet precoders (sorvane_precoder). The whole
  %   chnl_eq is the channel (there is no Ns): with T = 1 its N x N is the
  %   N' x N' of sorvane_precoder. V comes from LAPACK, so P agrees with
  %   that of another program only to rounding.
  %
  %   Example:
  %     H = complex([2 1; 1 1]);
  %     P = waterfilling_precoder(H, 0.1, 2);
  %     X = candidate_vectors(qam(4), 2);
  %     sorvane_seed(1); r = sorvane(complex(real(H*P), imag(H*P)), X, 0.1, 2, 1000);
  %
  %   See also sorvane_precoder, mercury_waterfilling, sorvane.
  if nargin ~= 3
    error('waterfilling_precoder: expected 3 inputs: chnl_eq, noise_power, power');
  end
  if ~isnumeric(chnl_eq) || ~ismatrix(chnl_eq) || isempty(chnl_eq) || ~all(isfinite(chnl_eq(:)))
    error('waterfilling_precoder: chnl_eq must be a nonempty finite numeric matrix');
  end
  if ~is_positive_scalar(noise_power)
    error('waterfilling_precoder: noise_power must be a real finite scalar above 0');
  end
  if ~is_positive_scalar(power)
    error('waterfilling_precoder: power must be a real finite scalar above 0');
  end
  H = double(full(chnl_eq));
  N = size(H, 2);
  [~, S, V] = svd(H);
  s = zeros(N, 1);
  r = min(size(H));
  s(1:r) = diag(S(1:r, 1:r));
  lambda = s .^ 2 / noise_power;
  if lambda(1) == 0
    error('waterfilling_precoder: chnl_eq is zero: no channel carries power');
  end
  p = waterfilling_powers(lambda, power);
  P = zeros(N, N);
  for k = 1:N
    P(:, k) = V(:, k) * sqrt(p(k));
  end
  P = complex(real(P), imag(P));
end

function ok = is_positive_scalar(v)
  ok = isnumeric(v) && isscalar(v) && isreal(v) && isfinite(v) && v > 0;
end

function p = waterfilling_powers(lambda, power)
  % lambda decreasing, lambda(1) > 0: p_k = max(0, mu - 1/lambda_k), sum p = power.
  N = numel(lambda);
  inverse = 1 ./ lambda;
  active = 1;
  for n = 1:N
    if lambda(n) > 0 && (power + sum(inverse(1:n))) / n > inverse(n)
      active = n;
    end
  end
  mu = (power + sum(inverse(1:active))) / active;
  p = zeros(N, 1);
  p(1:active) = mu - inverse(1:active);
end
