function [mi, gmi, per_bit, H, Sigma] = measured_mc_octave(Y, sent, X, Ns, channel, noise, s, labels)
  % MEASURED_MC_OCTAVE  The rates of measured samples under a Gaussian
  % auxiliary channel (those of sorvane_measured, uniform priors), written
  % as vectorised MATLAB/Octave code.
  %   [mi, gmi, per_bit, H, Sigma] = measured_mc_octave(Y, sent, X, Ns)
  %   for the M x n samples Y (columns), sent(k) the row of X (1-based) sent
  %   with sample k, and the auxiliary channel q(y | x) = CN(H*x, Sigma),
  %   C the lower Cholesky factor of Sigma (Sigma = C*C'):
  %     d_kj = s*|C \ (y_k - H*x_j)|^2,
  %     l_k  = ln sum_j exp(-d_kj)/L, l_kb the same over the j whose label
  %            agrees with sent(k)'s in bit b,
  %     mi   = (1/(n*T)) sum_k (-d_k,sent(k) - l_k) / ln 2,
  %     per_bit(b) = 1 + (1/n) sum_k (l_kb - l_k) / ln 2,
  %     gmi  = sum(per_bit) / T,
  %   in bits per channel use. H is the least-squares estimate
  %   Y*Xs'*inv(Xs*Xs') (Xs the N' x n sent candidates) and Sigma the sample
  %   covariance of the residuals, s = 1 and labels(j) = j - 1, unless
  %   [...] = measured_mc_octave(Y, sent, X, Ns, channel, noise, s, labels)
  %   gives them: channel a matrix or [] (estimate), noise a matrix, 'full',
  %   'diagonal' (the covariance's diagonal) or 'scalar' (trace/M' times
  %   the identity), s > 0, labels the L labels. Dimensions follow the
  %   plug-ins (see mi_mc_octave): the first M' rows of Y and N' columns of
  %   X are used. The logarithms of sums are taken with the largest
  %   exponent factored out; the distances are formed in blocks of samples.
  if nargin < 5 || isempty(channel)
    N = size(X, 2);
  else
    N = size(channel, 2);
  end
  M = size(Y, 1);
  K = size(X, 1);
  T = fix(N / Ns); Nr = fix(M / T);
  bits = fix(fix(log(K) / log(2)) / N);
  Np = Ns * T; Mp = Nr * T; L = 2 ^ (Np * bits); m = Np * bits;
  if nargin < 6
    noise = 'full';
  end
  if nargin < 7
    s = 1;
  end
  if nargin < 8
    labels = 0:L - 1;
  end
  Y = Y(1:Mp, :);
  n = size(Y, 2);
  Xu = X(1:L, 1:Np);
  Xs = Xu(sent(:), :).';                                        % Np x n
  if nargin < 5 || isempty(channel)
    H = (Y * Xs') / (Xs * Xs');
  else
    H = channel(1:Mp, 1:Np);
  end
  if ischar(noise)
    R = Y - H * Xs;
    Sigma = (R * R') / n;
    if strcmpi(noise, 'diagonal')
      Sigma = diag(diag(Sigma));
    elseif strcmpi(noise, 'scalar')
      Sigma = real(trace(Sigma)) / Mp * eye(Mp);
    end
  else
    Sigma = noise(1:Mp, 1:Mp);
  end
  C = chol(Sigma, 'lower');
  Yw = C \ Y;                                                   % Mp x n
  S = (C \ (H * Xu.')).';                                       % L x Mp
  labels = labels(:);
  % bit(j, b): bit b (the most significant first) of candidate j's label.
  bit = false(L, m);
  for b = 1:m
    bit(:, b) = bitand(labels, 2 ^ (m - b)) ~= 0;
  end
  sent = sent(:);
  block = max(1, floor(2 ^ 22 / (L * Mp)));
  info = 0;
  bit_sums = zeros(1, m);
  for first = 1:block:n
    k = first:min(first + block - 1, n);
    B = numel(k);
    d = zeros(B, L);
    for q = 1:Mp
      d = d + abs(Yw(q, k).' - S(:, q).') .^ 2;                  % B x L
    end
    e = -s * d - log(L);
    total = log_sum(e);
    at = sub2ind([B L], (1:B).', sent(k));
    info = info + sum(-s * d(at) - total);
    for b = 1:m
      % The sum over the candidates whose bit b is the sent one's.
      own = bit(sent(k), b);
      l = log_sum(e(:, ~bit(:, b)));
      l(own) = log_sum(e(own, bit(:, b)));
      bit_sums(b) = bit_sums(b) + sum(l - total);
    end
  end
  mi = info / n / log(2) / T;
  per_bit = 1 + bit_sums / n / log(2);
  gmi = sum(per_bit) / T;
end

function l = log_sum(e)
  top = max(e, [], 2);
  l = top + log(sum(exp(e - top), 2));
end
