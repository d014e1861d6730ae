% bitwise_mi_from_llrs through Octave: exact values of perfect, zero,
% infinite and confidently wrong LLRs; a case worked by hand; the other
% convention against the negated LLRs bit for bit; the exact posterior
% LLRs of BPSK over real Gaussian noise against the channel's mutual
% information; the refusals.

% --- Exact values -------------------------------------------------------------
% One row a case: llrs, bits, per_bit and mi exactly. A perfect LLR has
% z = -|lambda|: max(z, 0) = 0 and exp(-|z|) = 0, a term of 0; an LLR of 0
% has the term (0 + log1p(1)) / log(2) = 1; half of each gives 1/2.
exact_cases = {
  % llrs,                        bits,                  per_bit,     mi
  [1e300 -1e300 1e300],          [0 1 0],               1,           1
  [Inf -Inf; -1e300 1e300],      logical([0 1; 1 0]),   [1 1],       2
  [0 0 -0],                      [0 1 1],               0,           0
  [0 1e300; -Inf 0],             [0 0; 1 1],            [0.5 0.5],   1
  [-1e300; 0; Inf],              [1; 0; 0],             [1 0 1],     2
  [Inf -Inf 1e300],              [1 0 0],               -Inf,        -Inf
  int8([0 127 -128]),            [0 0 1],               1 - 1 / 3,   1 - 1 / 3
  [0, 38 * ones(1, 1000)],       zeros(1, 1001),        1 - 1 / 1001, 1 - 1 / 1001
};
% (The last two rows: the terms of 127 with b = 0 and -128 with b = 1 are
% log1p(exp(-127)) / log(2) and log1p(exp(-128)) / log(2), below 1e-55,
% which leave the first term's 1 unchanged: the sum is 1, per_bit 1 - 1/3.
% The terms of 38 with b = 0 are about 4.6e-17, below half an ulp of 1:
% added in increasing index after the first term's 1, each leaves the sum
% at 1, while any other grouping of them (pairwise, blocked) adds their
% 4.6e-14 first and makes the sum larger than 1.)
for k = 1:size(exact_cases, 1)
  [llrs, bits, expected, expected_mi] = exact_cases{k, :};
  [mi, per_bit] = bitwise_mi_from_llrs(llrs, bits);
  expect_true(isequal(size(per_bit), size(expected)) && strcmp(num2hex(per_bit(:).'), num2hex(expected(:).')) && ...
              strcmp(num2hex(mi), num2hex(expected_mi)), ...
              'exact case %d: per_bit %s, mi %s; expected %s, %s', k, mat2str(per_bit, 17), num2str(mi, 17), ...
              mat2str(expected, 17), num2str(expected_mi, 17));
end
fprintf('exact values: %d cases passed\n', size(exact_cases, 1));

% --- Confidently wrong LLRs ---------------------------------------------------
% lambda = 1e300 with b = 1: z = 1e300, the term 1e300 / log(2), so with
% one other perfect sample per_bit = 1 - (1e300 / log(2)) / 2 = about
% -7.2e299: finite, and within rounding of the closed form.
[mi, per_bit] = bitwise_mi_from_llrs([1e300 1e300], [1 0]);
wrong = 1 - 1e300 / (2 * log(2));
expect_true(isfinite(mi) && mi == per_bit && abs(mi - wrong) <= 4 * eps(wrong), ...
            'confidently wrong: %.17g, expected %.17g', mi, wrong);
fprintf('confidently wrong 1e300: %.6g bits (1 - 1e300/(2 log 2) = %.6g)\n', mi, wrong);

% --- A case worked by hand ----------------------------------------------------
% lambda = log(3) with b = 0 is P(b = 0) = 3/4: the term is log2(1 + 1/3) =
% log2(4/3) and per_bit 1 - log2(4/3) = log2(3) - 1; lambda = -log(3) with
% b = 1 the same. Through exp, log1p and a division the result is within a
% few ulps of it.
[mi, per_bit] = bitwise_mi_from_llrs([log(3) -log(3); log(3) log(3)], [0 1; 1 0]);
by_hand = log2(3) - 1;
% (second row: one sample right, one wrong: 1 - (log2(4/3) + log2(4)) / 2.)
second = 1 - (log2(4 / 3) + 2) / 2;
expect_true(abs(per_bit(1) - by_hand) <= 4 * eps(by_hand) && abs(per_bit(2) - second) <= 4 * eps(1) && ...
            abs(mi - (by_hand + second)) <= 8 * eps(1), 'by hand: per_bit %s, expected [%.17g %.17g]', ...
            mat2str(per_bit, 17), by_hand, second);
fprintf('by hand: per_bit(1) = %.17g, log2(3) - 1 = %.17g\n', per_bit(1), by_hand);

% --- The other convention -----------------------------------------------------
% log(P(b = 1) / P(b = 0)) is the negated LLR: the same bits as the default
% convention on -llrs, with zeros of either sign, infinities and huge values.
randn('seed', 7);
rand('seed', 7);
llrs = [8 * randn(3, 200), [0 -0 Inf; -Inf 1e300 -1e300; 1e-300 -5e-324 0].'];
bits = rand(3, 203) < 0.5;
[mi0, per_bit0] = bitwise_mi_from_llrs(-llrs, bits);
[mi1, per_bit1] = bitwise_mi_from_llrs(llrs, bits, 'convention', 'log_p1_over_p0');
[mi2, per_bit2] = bitwise_mi_from_llrs(-llrs, double(bits), 'Convention', 'log_p0_over_p1');
expect_true(strcmp(num2hex(mi0), num2hex(mi1)) && isequal(num2hex(per_bit0), num2hex(per_bit1)) && ...
            strcmp(num2hex(mi0), num2hex(mi2)) && isequal(num2hex(per_bit0), num2hex(per_bit2)), ...
            'the other convention is not the negated LLRs bit for bit');
[~, per_bit] = bitwise_mi_from_llrs(llrs, bits);
expect_true(all(per_bit ~= per_bit1), 'the LLRs of this case give the same rates in both conventions');
fprintf('the other convention: the bits of the negated LLRs\n');

% --- BPSK with exact posterior LLRs -------------------------------------------
% y = x + w, x = 1 - 2b, w ~ N(0, s2), b uniform: the posterior LLR is
% log(P(b = 0 | y) / P(b = 1 | y)) = 2y / s2, and per_bit estimates the
% channel's mutual information, which pam_reference integrates by the
% trapezoidal rule from the densities (another formula: the mean of
% -log2 of the posterior sum). One row a noise variance s2 (3 dB, 0 dB,
% -6 dB), n samples each; each per_bit and mi within four standard errors
% (the spread of the samples' terms over sqrt(n)).
s2 = [0.5; 1; 4];
n = 1000000;
randn('seed', 34);
rand('seed', 34);
bits = rand(3, n) < 0.5;
y = (1 - 2 * bits) + sqrt(s2) .* randn(3, n);
[mi, per_bit] = bitwise_mi_from_llrs(2 * y ./ s2, bits);
z = -(1 - 2 * bits) .* (2 * y ./ s2);
se = std(log2(1 + exp(z)), 0, 2).' / sqrt(n);
reference = zeros(1, 3);
for k = 1:3
  reference(k) = pam_reference([-1 1], [0.5 0.5], s2(k));
end
for k = 1:3
  expect_true(abs(per_bit(k) - reference(k)) <= 4 * se(k), 'BPSK at s2 = %g: %.6f, the channel %.6f, se %.2g', ...
              s2(k), per_bit(k), reference(k), se(k));
  fprintf('BPSK at s2 = %g: %.5f bits, the channel''s MI %.5f, se %.1e, %.2f se apart\n', s2(k), per_bit(k), ...
          reference(k), se(k), (per_bit(k) - reference(k)) / se(k));
end
expect_true(abs(mi - sum(reference)) <= 4 * sqrt(sum(se .^ 2)), 'BPSK: mi %.6f, the channels %.6f', mi, sum(reference));

% --- Refusals -----------------------------------------------------------------
f = 'bitwise_mi_from_llrs: ';
values = 'convention must be ''log_p0_over_p1'' or ''log_p1_over_p0''';
same = 'llrs and bits must be m x n arrays of the same size: ';
cases = {
  @() bitwise_mi_from_llrs([1 2]),                            [f, 'expected at least 2 inputs: llrs, bits']
  @() bitwise_mi_from_llrs(ones(2, 3), ones(3, 2)),           [f, same, 'llrs is 2x3, bits is 3x2']
  @() bitwise_mi_from_llrs([1 2 3], [0 1]),                   [f, same, 'llrs is 1x3, bits is 1x2']
  @() bitwise_mi_from_llrs(ones(2, 2, 2), ones(2, 2, 2)),     [f, same, 'llrs is 2x2x2, bits is 2x2x2']
  @() bitwise_mi_from_llrs(zeros(1, 0), zeros(1, 0)),         [f, 'llrs and bits must not be empty']
  @() bitwise_mi_from_llrs([], []),                           [f, 'llrs and bits must not be empty']
  @() bitwise_mi_from_llrs([1 2], [0 2]),                     [f, 'bits must be 0 or 1']
  @() bitwise_mi_from_llrs([1 2], [0 -1]),                    [f, 'bits must be 0 or 1']
  @() bitwise_mi_from_llrs([1 2], [0 0.5]),                   [f, 'bits must be 0 or 1']
  @() bitwise_mi_from_llrs([1 2], [0 NaN]),                   [f, 'bits must be 0 or 1']
  @() bitwise_mi_from_llrs([1 NaN], [0 1]),                   [f, 'llrs must not be NaN']
  @() bitwise_mi_from_llrs(single([NaN 1]), [0 1]),           [f, 'llrs must not be NaN']
  @() bitwise_mi_from_llrs(complex([1 2], [0 0]), [0 1]),     [f, 'llrs must be real, not complex']
  @() bitwise_mi_from_llrs([1 2], complex([0 1], [0 0])),     [f, 'bits must be real, not complex']
  @() bitwise_mi_from_llrs('ab', [0 1]),                      [f, 'llrs must be a numeric array']
  @() bitwise_mi_from_llrs(true(1, 2), [0 1]),                [f, 'llrs must be a numeric array']
  @() bitwise_mi_from_llrs({1, 2}, [0 1]),                    [f, 'llrs must be a numeric array']
  @() bitwise_mi_from_llrs([1 2], '01'),                      [f, 'bits must be a numeric or logical array of 0s and 1s']
  @() bitwise_mi_from_llrs([1 2], [0 1], 'convention'),       [f, 'options come in name, value pairs']
  @() bitwise_mi_from_llrs([1 2], [0 1], 3, 'x'),             [f, 'an option name must be a char row vector']
  @() bitwise_mi_from_llrs([1 2], [0 1], 'sign', 'x'),        [f, 'unknown option ''sign'': the option is convention']
  @() bitwise_mi_from_llrs([1 2], [0 1], 'convention', 'log_p0_over_p2'), [f, values]
  @() bitwise_mi_from_llrs([1 2], [0 1], 'convention', 'LOG_P1_OVER_P0'), [f, values]
  @() bitwise_mi_from_llrs([1 2], [0 1], 'convention', 1),    [f, values]
  @() bitwise_mi_from_llrs([1 2], [0 1], 'convention', 'log_p0_over_p1', 'convention', ''), [f, values]
};
for k = 1:size(cases, 1)
  expect_error(cases{k, 1}, cases{k, 2});
end
fprintf('refusals: %d cases passed\n', size(cases, 1));
fprintf('llrs: passed\n');
