function c = psk(M, phase)
  % PSK  Unit-energy M-PSK constellation, as a complex column.
  %   c = psk(M) returns exp(1i*2*pi*k/M), k = 0..M-1; psk(M, phase) rotates
  %   every point by phase radians. The result is always stored as complex,
  %   as the plug-ins require, even when every imaginary part is zero (BPSK).
  if nargin < 2
    phase = 0;
  end
  k = (0:M-1).';
  c = exp(1i * (2 * pi * k / M + phase));
  c = complex(real(c), imag(c));
end
