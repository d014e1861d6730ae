function [mi, se] = mi_mc_octave(H, X, noise_power, Ns, draws)
  % MI_MC_OCTAVE  The Monte Carlo mutual information of sorvane, written as
  % vectorised Octave code with Octave's own Gaussian generator.
  %   [mi, se] = mi_mc_octave(H, X, noise_power, Ns, draws) estimates, in bits
  %   per channel use, the mutual information between x, uniform over the
  %   first L rows of X, and y = H*x + n with circularly-symmetric Gaussian
  %   noise of power noise_power per receive dimension, over `draws` noise
  %   vectors, each serving all L candidates. se is the standard error.
  %   Dimensions follow the plug-ins: T = N/Ns, Nr = M/T, bits per entry
  %   floor(log2 K)/N, L = 2^(Ns*T*bits), and the first Nr*T rows and Ns*T
  %   columns of H are used.
  [M, N] = size(H);
  K = size(X, 1);
  T = fix(N / Ns); Nr = fix(M / T);
  bits = fix(fix(log(K) / log(2)) / N);
  Np = Ns * T; Mp = Nr * T; L = 2 ^ (Np * bits);
  S = X(1:L, 1:Np) * (H(1:Mp, 1:Np) / sqrt(noise_power)).';   % L x Mp
  batch = max(1, floor(2e6 / max(1, L * L)));
  v = zeros(draws, 1);
  for first = 1:batch:draws
    B = min(batch, draws - first + 1);
    n = sqrt(0.5) * complex(randn(B, Mp), randn(B, Mp));        % B x Mp
    nn = sum(abs(n) .^ 2, 2);                                    % B x 1
    acc = zeros(B, 1);
    for i = 1:L
      D = S(i, :) - S;                                           % L x Mp
      % |D_j + n_b|^2 - |n_b|^2 = |D_j|^2 + 2 Re(D_j n_b^H)
      e = -(sum(abs(D) .^ 2, 2) + 2 * real(D * n'));             % L x B
      top = max(e, [], 1);
      acc = acc + (top + log(sum(exp(e - top), 1))).';
    end
    v(first:first + B - 1) = acc / L;
  end
  R = Np * bits / T;
  mi = R - mean(v) / (T * log(2));
  se = std(v) / sqrt(draws) / (T * log(2));
end
