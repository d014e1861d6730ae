function [mi, G] = sorvane_gradient(chnl_eq, sym_mod_mat, noise_power, Ns, sim_num)
  % SORVANE_GRADIENT  The rate of sorvane and its gradient with respect to the channel.
  %   [mi, G] = sorvane_gradient(chnl_eq, sym_mod_mat, noise_power, Ns, sim_num)
  %   returns mi, sorvane's estimate in bits per channel use (the same bits
  %   after the same seed), and G, of the size of chnl_eq, such that the
  %   derivative of the rate along a direction D (a matrix of that size) is
  %     real(sum(conj(G(:)) .* D(:))).
  %   The inputs, their rules and refusals are those of sorvane_mmse, which
  %   gives mi and the N' x N' MMSE matrix E from the same draws; with
  %   T = fix(N/Ns), Nr = fix(M/T), N' = Ns*T, M' = Nr*T and Hu the used
  %   block chnl_eq(1:M', 1:N'),
  %     G(1:M', 1:N') = c * Hu * E,   c = 2 / (T * log(2) * noise_power),
  %   and G is zero in the rows and columns that the plug-ins do not use.
  %
  %   The constant: for y = Ht*x + n, n ~ CN(0, I), the gradient of the
  %   mutual information in nats with respect to conj(Ht) is Ht*E (Palomar
  %   and Verdu, 2006), so along dHt it changes by 2*real(sum(conj(Ht*E) .* dHt)).
  %   The plug-ins take Ht = Hu/sqrt(noise_power), so dHt = dHu/sqrt(noise_power),
  %   and report the rate I/(T*log(2)) in bits per channel use:
  %     d rate = 2*real(sum(conj(Hu*E) .* dHu)) / (noise_power * T * log(2)).
  %   A Gaussian scalar checks it: I = log(1 + |h|^2), E = 1/(1 + |h|^2),
  %   dI/dh = 2*h/(1 + |h|^2) = 2*h*E for real h.
  %
  %   G estimates the gradient of the expected rate from the same draws as
  %   mi. It is not the exact derivative of the seeded estimate mi (whose
  %   noise term also moves with the channel): the two agree within their
  %   Monte Carlo error, which shrinks as 1/sqrt(sim_num). The product Hu*E
  %   is formed in explicit loops (k increasing from +0, real and imaginary
  %   parts apart), not by BLAS, so that it has the same bits everywhere.
  %
  %   Example:
  %     H = complex([2 1; 1 1]);
  %     X = candidate_vectors(qam(4), 2);
  %     sorvane_seed(1);
  %     [mi, G] = sorvane_gradient(H, X, 0.5, 2, 2000);
  %     slope = real(sum(conj(G(:)) .* H(:)));   % d rate / d(scale of H)
  %
  %   See also sorvane_mmse, sorvane_precoder, mercury_waterfilling, used_dimensions,
  %   sorvane.
  [mi, E] = sorvane_mmse(chnl_eq, sym_mod_mat, noise_power, Ns, sim_num);
  [M, N] = size(chnl_eq);
  [T, Np, Mp] = used_dimensions(chnl_eq, Ns);
  c = 2 / ((T * log(2)) * double(noise_power(1)));
  Hr = real(chnl_eq);
  Hi = imag(chnl_eq);
  Er = real(E);
  Ei = imag(E);
  Gr = zeros(M, N);
  Gi = zeros(M, N);
  for a = 1:Mp
    for b = 1:Np
      re = 0;
      im = 0;
      for k = 1:Np
        re = re + (Hr(a, k) * Er(k, b) - Hi(a, k) * Ei(k, b));
        im = im + (Hr(a, k) * Ei(k, b) + Hi(a, k) * Er(k, b));
      end
      Gr(a, b) = c * re;
      Gi(a, b) = c * im;
    end
  end
  G = complex(Gr, Gi);
end
