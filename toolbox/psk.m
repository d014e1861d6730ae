function c = psk(M, phase, order)
  % PSK  Unit-energy M-PSK constellation, as a complex column.
  %   c = psk(M) returns exp(1i*2*pi*k/M), k = 0..M-1; psk(M, phase) rotates
  %   every point by phase radians. The result is always stored as complex,
  %   as the plug-ins require, even when every imaginary part is zero (BPSK).
  %
  %   c = psk(M, phase, 'gray') (or psk(M, 'gray') for phase 0) returns the
  %   same points ordered by their Gray label, for M a power of two: point
  %   k + 1 carries label k and lies at angle 2*pi*p/M + phase, where k is the
  %   binary-reflected Gray code bitxor(p, floor(p/2)) of p, so that
  %   neighbouring points differ in one bit.
  gray = false;
  if nargin == 2 && ischar(phase)
    order = phase;
    phase = 0;
    gray = true;
  elseif nargin < 2
    phase = 0;
  elseif nargin == 3
    gray = true;
  end
  k = (0:M-1).';
  if gray
    if ~(ischar(order) && strcmpi(order, 'gray'))
      error('psk: the last input must be ''gray''');
    end
    if M < 1 || M ~= fix(M) || bitand(M, M - 1) ~= 0
      error('psk: a Gray labelling needs M to be a power of two');
    end
    p = k;
    shift = floor(k / 2);
    while any(shift)
      p = bitxor(p, shift);
      shift = floor(shift / 2);
    end
    k = p;
  end
  c = exp(1i * (2 * pi * k / M + phase));
  c = complex(real(c), imag(c));
end
