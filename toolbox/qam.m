function c = qam(M, order)
  % QAM  Unit-energy square M-QAM constellation, as a complex column.
  %   c = qam(M) for M = 4, 16, 64, ... returns the M points
  %   (2a - s + 1) + 1i*(2b - s + 1), a, b = 0..s-1, s = sqrt(M), scaled so
  %   that mean(abs(c).^2) == 1. Point a*s + b + 1 has in-phase index a and
  %   quadrature index b (no Gray mapping: the mutual information does not
  %   depend on the labelling).
  %
  %   c = qam(M, 'gray') returns the same points ordered by their Gray
  %   label, for s a power of two: point k + 1 carries label k, whose high
  %   log2(s) bits are the binary-reflected Gray code of its in-phase index a
  %   and whose low bits that of its quadrature index b, so that neighbours
  %   on either axis differ in one bit. With candidate_vectors(c, N) and the
  %   default labels of sorvane_gmi, every antenna is Gray labelled.
  s = round(sqrt(M));
  if s * s ~= M || s < 2
    error('qam: M must be a square of an integer >= 2');
  end
  k = (0:M-1).';
  if nargin < 2
    a = floor(k / s);
    b = mod(k, s);
  elseif ischar(order) && strcmpi(order, 'gray')
    if bitand(s, s - 1) ~= 0
      error('qam: a Gray labelling needs sqrt(M) to be a power of two');
    end
    a = gray_index(floor(k / s));
    b = gray_index(mod(k, s));
  else
    error('qam: the second input must be ''gray''');
  end
  c = complex(2 * a - s + 1, 2 * b - s + 1);
  c = c / sqrt(mean(abs(c) .^ 2));
end

function a = gray_index(g)
  % The index a whose binary-reflected Gray code bitxor(a, floor(a/2)) is g.
  a = g;
  shift = floor(g / 2);
  while any(shift)
    a = bitxor(a, shift);
    shift = floor(shift / 2);
  end
end
