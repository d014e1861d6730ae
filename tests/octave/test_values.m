% Deterministic values through Octave: the lower bound bit for bit, the
% scalar inputs' first elements, and candidate data that takes no part.
h = complex(1, 0);
pm1 = complex([1; -1], [0; 0]);

% h = 1 with the candidates +1, -1: each inner sum is 1 + exp(-2/noise_power),
% and the bound 1 - kappa - log2(1 + exp(-2/noise_power)). The bit patterns
% were worked out once in Python, in the bound's order of operations (the
% command is in tests/support/fixtures.h).
antipodal = {1, '3fd7f2ac21860e22'; 0.25, '3fe1d17a6babfbd0'};
for c = 1:2
  noise_power = antipodal{c, 1};
  expected = hex2num(antipodal{c, 2});
  got = sorvane_floor(h, pm1, noise_power, 1);
  expect_true(strcmp(num2hex(got), num2hex(expected)), 'bound %s, expected %s', num2hex(got), num2hex(expected));
  expect_true(isreal(got) && isa(got, 'double') && isequal(size(got), [1 1]), 'output is not a real 1 x 1 double');
end
expect_true(abs(sorvane_floor(h, pm1, 1, 1) - 0.3741865470294) < 5e-14, 'noise 1');
expect_true(abs(sorvane_floor(h, pm1, 0.25, 1) - 0.5568210700002) < 5e-14, 'noise 0.25');

% L = 1 gives exactly -Nr kappa; separated candidates exactly Ns bits - Nr kappa.
expect_true(strcmp(num2hex(sorvane_floor(complex([1; 2], [0; 1]), complex(0.3, 0.2), 1, 1)), ...
                   num2hex(-0.8853900817779268)), 'L = 1');
X = candidate_vectors(qam(4), 2);
expect_true(strcmp(num2hex(sorvane_floor(complex(eye(2)), X, 1e-6, 2)), num2hex(3.1146099182220732)), 'separated');
% A channel with fewer rows than T: M' = 0 and exactly 0.
expect_true(strcmp(num2hex(sorvane_floor(complex([1 1], [0 0]), candidate_vectors(pm1, 2), 1, 1)), num2hex(0)), 'M'' = 0');
% A noise power of 0, below 0 or NaN gives NaN.
expect_true(isnan(sorvane_floor(h, pm1, 0, 1)) && isnan(sorvane_floor(h, pm1, -1, 1)) && ...
            isnan(sorvane_floor(h, pm1, NaN, 1)), 'non-finite');

% Scalars: only the first element, truncated toward zero.
H = complex([0.8 -0.3; 0.2 1.1], [0.1 0.5; -0.6 0]);
base = sorvane_floor(H, X, 0.4, 2);
expect_true(strcmp(num2hex(sorvane_floor(H, X, 0.4, [2 7 9])), num2hex(base)), 'Ns as [2 7 9]');
expect_true(strcmp(num2hex(sorvane_floor(H, X, 0.4, 2.7)), num2hex(base)), 'Ns as 2.7');
expect_true(strcmp(num2hex(sorvane_floor(H, X, [0.4 5; 6 7], 2)), num2hex(base)), 'noise_power as a matrix');

% Extra columns and rows of sym_mod_mat take no part, NaN in them included.
X_big = [X, complex(NaN(16, 1), 3); complex(NaN(7, 3), 1)];
expect_true(strcmp(num2hex(sorvane_floor(H, X_big, 0.4, 2)), num2hex(base)), 'extra rows and columns');
% 15 candidates: bits = floor(log2 15) / 2 = 1, so only the first 4 take part.
expect_true(strcmp(num2hex(sorvane_floor(complex(eye(2)), X(1:15, :), 0.4, 2)), ...
                   num2hex(sorvane_floor(complex(eye(2)), X(1:4, :), 0.4, 2))), 'K = 15');

% sorvane's result is a real 1 x 1 double; sim_num = 0 gives NaN (the two
% warnings go to the process's standard output, which evalc does not see).
v = sorvane(H, X, 0.4, 2, 10);
expect_true(isreal(v) && isa(v, 'double') && isequal(size(v), [1 1]) && isfinite(v), 'sorvane output');
expect_true(isnan(sorvane(H, X, 0.4, 2, 0)), 'sim_num = 0');
printf('values: passed\n');
