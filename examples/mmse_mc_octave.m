function [mi, E, se] = mmse_mc_octave(H, X, noise_power, Ns, draws, noise)
  % MMSE_MC_OCTAVE  The Monte Carlo mutual information and MMSE matrix of
  % sorvane_mmse, written as vectorised MATLAB/Octave code with its own
  % Gaussian generator.
  %   [mi, E, se] = mmse_mc_octave(H, X, noise_power, Ns, draws) estimates,
  %   for x uniform over the first L rows of X and y = H*x + n with
  %   circularly-symmetric Gaussian noise of power noise_power per receive
  %   dimension, over `draws` noise vectors, each serving all L candidates:
  %     mi  the mutual information in bits per channel use (as mi_mc_octave),
  %     E   the N' x N' MMSE matrix E[(x - E[x|y])(x - E[x|y])'], in the
  %         units of X: the mean over candidates i and draws t of m*m' with
  %           m = sum_j w_j (x_i - x_j) / sum_j w_j,
  %           w_j = exp(-|S_i - S_j + n_t|^2),
  %         S the received points of the channel divided by sqrt(noise_power)
  %         (the error of the posterior mean of candidate i's draw t),
  %     se  the standard error of mi.
  %   Dimensions follow the plug-ins: T = N/Ns, Nr = M/T, bits per entry
  %   floor(log2 K)/N, L = 2^(Ns*T*bits), and the first Nr*T rows and Ns*T
  %   columns of H are used. The weights are taken relative to the largest
  %   of each row, which leaves m unchanged and keeps them from underflowing.
  %
  %   [...] = mmse_mc_octave(..., noise) uses the draws x Nr*T matrix of
  %   unit-power noise samples given in place of randn.
  [M, N] = size(H);
  K = size(X, 1);
  T = fix(N / Ns); Nr = fix(M / T);
  bits = fix(fix(log(K) / log(2)) / N);
  Np = Ns * T; Mp = Nr * T; L = 2 ^ (Np * bits);
  Xu = X(1:L, 1:Np);
  S = Xu * (H(1:Mp, 1:Np) / sqrt(noise_power)).';                % L x Mp
  if nargin < 6
    noise = [];
  end
  batch = max(1, floor(2e6 / max(1, L * L)));
  v = zeros(draws, 1);
  F = zeros(Np, Np);
  for first = 1:batch:draws
    B = min(batch, draws - first + 1);
    if isempty(noise)
      n = sqrt(0.5) * complex(randn(B, Mp), randn(B, Mp));      % B x Mp
    else
      n = noise(first:first + B - 1, :);
    end
    acc = zeros(B, 1);
    for i = 1:L
      D = S(i, :) - S;                                           % L x Mp
      % |D_j + n_b|^2 - |n_b|^2 = |D_j|^2 + 2 Re(D_j n_b^H)
      e = -(sum(abs(D) .^ 2, 2) + 2 * real(D * n'));             % L x B
      top = max(e, [], 1);
      w = exp(e - top);                                          % L x B
      s = sum(w, 1);                                             % 1 x B
      acc = acc + (top + log(s)).';
      m = ((Xu(i, :) - Xu).' * w) ./ s;                          % Np x B
      F = F + m * m';
    end
    v(first:first + B - 1) = acc / L;
  end
  R = Np * bits / T;
  mi = R - mean(v) / (T * log(2));
  se = std(v) / sqrt(draws) / (T * log(2));
  E = F / (draws * L);
  E = (E + E') / 2;
end
