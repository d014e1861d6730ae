function [gmi, se] = gmi_mc_octave(H, X, noise_power, Ns, draws, labels)
  % GMI_MC_OCTAVE  The Monte Carlo BICM rate of sorvane_gmi, written as
  % vectorised MATLAB/Octave code with its own Gaussian generator.
  %   [gmi, se] = gmi_mc_octave(H, X, noise_power, Ns, draws, labels)
  %   estimates, in bits per channel use, the generalized mutual information
  %   with bit-metric decoding of x, uniform over the first L rows of X with
  %   labels(i) the label of row i (default i - 1), and y = H*x + n, over
  %   `draws` noise vectors, each serving all L candidates. se is the
  %   standard error. Dimensions follow the plug-ins (see mi_mc_octave).
  [M, N] = size(H);
  K = size(X, 1);
  T = fix(N / Ns); Nr = fix(M / T);
  bits = fix(fix(log(K) / log(2)) / N);
  Np = Ns * T; Mp = Nr * T; L = 2 ^ (Np * bits); m = Np * bits;
  if nargin < 6
    labels = 0:L - 1;
  end
  labels = labels(:);
  % bit(i, k): bit k (the most significant first) of candidate i's label.
  bit = false(L, m);
  for k = 1:m
    bit(:, k) = bitand(labels, 2 ^ (m - k)) ~= 0;
  end
  S = X(1:L, 1:Np) * (H(1:Mp, 1:Np) / sqrt(noise_power)).';   % L x Mp
  batch = max(1, floor(2e6 / max(1, L * L)));
  v = zeros(draws, 1);
  for first = 1:batch:draws
    B = min(batch, draws - first + 1);
    n = sqrt(0.5) * complex(randn(B, Mp), randn(B, Mp));        % B x Mp
    acc = zeros(B, 1);
    for i = 1:L
      D = S(i, :) - S;                                           % L x Mp
      % -|D_j + n_b|^2 up to the draw's own -|n_b|^2, which cancels
      e = -(sum(abs(D) .^ 2, 2) + 2 * real(D * n'));             % L x B
      total = log_sum(e);
      for k = 1:m
        same = bit(:, k) == bit(i, k);
        acc = acc + (total - log_sum(e(same, :))).';
      end
    end
    v(first:first + B - 1) = acc / L;
  end
  gmi = (m - mean(v) / log(2)) / T;
  se = std(v) / sqrt(draws) / (T * log(2));
end

function l = log_sum(e)
  top = max(e, [], 1);
  l = top + log(sum(exp(e - top), 1));
end
