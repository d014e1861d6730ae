function [mi, per_bit] = bitwise_mi_from_llrs(llrs, bits, varargin)
  % BITWISE_MI_FROM_LLRS  The bit-wise mutual information of a demapper's LLRs.
  %   [mi, per_bit] = bitwise_mi_from_llrs(llrs, bits) estimates, from the
  %   log-likelihood ratios lambda that a demapper gave for the bits b that
  %   were sent, the rate of a receiver that decodes each bit from its LLR:
  %     per_bit(k) = 1 - (1/n) * sum over j of log2(1 + exp(z(k,j))),
  %     z = -(1 - 2*b) .* lambda,
  %     mi = sum(per_bit)   (bits per symbol),
  %   the bit-wise metric of the deep-learning frameworks. llrs and bits are
  %   m x n arrays of the same size: row k holds bit position k of the n
  %   samples (a row vector is one bit position). bits are 0 or 1 (logical or
  %   numeric); llrs are real and not NaN: +Inf and -Inf are allowed. per_bit
  %   is 1 x m.
  %
  %   The LLR convention: lambda = log(P(b = 0) / P(b = 1)), positive where
  %   the demapper believes in a 0. Then z = -lambda for b = 0 and z = lambda
  %   for b = 1, and each term is the information the LLR misses: 0 for a
  %   perfect LLR (lambda = +Inf with b = 0, -Inf with b = 1), 1 bit for
  %   lambda = 0, and without bound for confidently wrong ones. For equally
  %   likely bits, per_bit(k) estimates the mutual information of bit k and
  %   the channel output when the LLRs are the exact posterior ones, and a
  %   lower bound on it (an achievable rate) for any other LLRs.
  %
  %   bitwise_mi_from_llrs(llrs, bits, 'convention', 'log_p1_over_p0') takes
  %   LLRs of the other sign, lambda = log(P(b = 1) / P(b = 0)): they are
  %   negated first, which is exact. The default is 'log_p0_over_p1'.
  %
  %   Each term is taken as
  %     log2(1 + exp(z)) = (max(z, 0) + log1p(exp(-abs(z)))) / log(2),
  %   whose exp never overflows: LLRs of 0 give exactly 0 bits, perfect LLRs
  %   of any magnitude (+-1e300 with the right sign) exactly 1 bit, and
  %   confidently wrong ones a large negative rate, about
  %   1 - |lambda|/(n*log(2)) for one such sample (-Inf for an infinite
  %   one). The terms of a bit position are summed in increasing sample
  %   index from +0 and the sum divided by n; the sum stays finite while it
  %   is below realmax (with |lambda| <= 1e300, for up to 1e8 samples).
  %
  %   Example (two bit positions of two samples each):
  %     [mi, per_bit] = bitwise_mi_from_llrs([log(3) -log(3); 0 0], [0 1; 0 1])
  %     % per_bit = [log2(3) - 1, 0] = [0.5850 0], mi = 0.5850: a 0 with
  %     % lambda = log(3) is P(b = 0) = 3/4, so log2(1 + exp(-log(3))) =
  %     % log2(4/3) is missed; LLRs of 0 carry nothing.
  %     % The BPSK channel y = x + w, x = 1 - 2*b, w ~ N(0, s2), has the exact
  %     % LLRs lambda = 2*y/s2 (here s2 = 0.5; the channel's MI is 0.7215):
  %     b = rand(1, 1e5) < 0.5;
  %     y = (1 - 2 * b) + sqrt(0.5) * randn(1, 1e5);
  %     mi = bitwise_mi_from_llrs(2 * y / 0.5, b)   % about 0.72 bits
  %
  %   See also sorvane_rates, sorvane_gmi.
  if nargin < 2
    error('bitwise_mi_from_llrs: expected at least 2 inputs: llrs, bits');
  end
  if ~isnumeric(llrs)
    error('bitwise_mi_from_llrs: llrs must be a numeric array');
  end
  if ~isnumeric(bits) && ~islogical(bits)
    error('bitwise_mi_from_llrs: bits must be a numeric or logical array of 0s and 1s');
  end
  if ~isreal(llrs)
    error('bitwise_mi_from_llrs: llrs must be real, not complex');
  end
  if ~isreal(bits)
    error('bitwise_mi_from_llrs: bits must be real, not complex');
  end
  if ndims(llrs) > 2 || ~isequal(size(llrs), size(bits))
    error('bitwise_mi_from_llrs: llrs and bits must be m x n arrays of the same size: llrs is %s, bits is %s', ...
          size_text(llrs), size_text(bits));
  end
  if isempty(llrs)
    error('bitwise_mi_from_llrs: llrs and bits must not be empty');
  end
  b = double(bits);
  if any(b(:) ~= 0 & b(:) ~= 1)
    error('bitwise_mi_from_llrs: bits must be 0 or 1');
  end
  lambda = double(llrs);
  if any(isnan(lambda(:)))
    error('bitwise_mi_from_llrs: llrs must not be NaN');
  end
  if llr_convention(varargin)
    lambda = -lambda;
  end
  n = size(lambda, 2);
  z = -(1 - 2 * b) .* lambda;
  t = (max(z, 0) + log1p(exp(-abs(z)))) / log(2);
  % sum along the samples: Octave's sum of a row is sequential, in increasing
  % index from +0, as the rate is defined (MATLAB's may group the terms of a
  % long row otherwise, changing the last bits). Every term is >= 0, so no
  % NaN arises.
  per_bit = (1 - sum(t, 2) / n).';
  mi = 0;
  for k = 1:numel(per_bit)
    mi = mi + per_bit(k);
  end
end

function flip = llr_convention(args)
  % Whether the LLRs are log(P(b = 1) / P(b = 0)), from the options.
  if mod(numel(args), 2) ~= 0
    error('bitwise_mi_from_llrs: options come in name, value pairs');
  end
  flip = false;
  for k = 1:2:numel(args)
    name = args{k};
    v = args{k + 1};
    if ~ischar(name) || ~(isrow(name) || isempty(name))
      error('bitwise_mi_from_llrs: an option name must be a char row vector');
    end
    if ~strcmpi(name, 'convention')
      error('bitwise_mi_from_llrs: unknown option ''%s'': the option is convention', name);
    end
    if ischar(v) && isrow(v) && strcmp(v, 'log_p0_over_p1')
      flip = false;
    elseif ischar(v) && isrow(v) && strcmp(v, 'log_p1_over_p0')
      flip = true;
    else
      error('bitwise_mi_from_llrs: convention must be ''log_p0_over_p1'' or ''log_p1_over_p0''');
    end
  end
end

function s = size_text(a)
  % The size of a as Octave writes it, such as 2x3.
  s = sprintf('%dx', size(a));
  s = s(1:end - 1);
end
