function [T, Np, Mp] = used_dimensions(chnl_eq, Ns)
  % USED_DIMENSIONS  The dimensions of a channel that the plug-ins use.
  %   [T, Np, Mp] = used_dimensions(chnl_eq, Ns) for the M x N chnl_eq
  %   and Ns (its first element, truncated toward zero, as the plug-ins
  %   read it) returns T = fix(N/Ns) channel uses, N' = Ns*T = Np and
  %   M' = fix(M/T)*T = Mp: the plug-ins use chnl_eq(1:Mp, 1:Np) and the
  %   first Np columns of sym_mod_mat. Ns must lie between 1 and N (the
  %   plug-ins refuse the other values).
  [M, N] = size(chnl_eq);
  Ns = fix(double(Ns(1)));
  T = fix(N / Ns);
  Np = Ns * T;
  Mp = fix(M / T) * T;
end
