% Every refusal of both plug-ins, as an Octave error: the function's name,
% ": ", then the text.
H = complex([0.8 -0.3; 0.2 1.1], [0.1 0.5; -0.6 0]);
X = candidate_vectors(qam(4), 2);
c = complex(1, 1);

cases = {
  % The checks of every call, in their order.
  @() sorvane(H, X, 1, 2),                   'sorvane: number of inputs errors)'
  @() sorvane(H, X, 1, 2, 10, 1),            'sorvane: number of inputs errors)'
  @() sorvane_floor(H, X, 1),                'sorvane_floor: number of inputs errors)'
  @() sorvane_floor(H, X, 1, 2, 10),         'sorvane_floor: number of inputs errors)'
  @() sorvane(real(H), X, c, c, c),          'sorvane: chnl_eq and sym_mod_mat must be complex'
  @() sorvane(H, real(X), 1, 2, 10),         'sorvane: chnl_eq and sym_mod_mat must be complex'
  @() sorvane_floor(real(H), X, 1, 2),       'sorvane_floor: chnl_eq and sym_mod_mat must be complex'
  @() sorvane(H, X, c, 2, 10),               'sorvane: noise_power,Ns,and sim_num must be real'
  @() sorvane(H, X, 1, c, 10),               'sorvane: noise_power,Ns,and sim_num must be real'
  @() sorvane(H, X, 1, 2, c),                'sorvane: noise_power,Ns,and sim_num must be real'
  @() sorvane_floor(H, X, c, 2),             'sorvane_floor: noise_power and Ns must be real'
  @() sorvane_floor(H, X, 1, c),             'sorvane_floor: noise_power and Ns must be real'
  % Inputs the plug-ins could not read safely.
  @() sorvane(complex(single(H)), X, 1, 2, 10),       'sorvane: chnl_eq must be a full double matrix'
  @() sorvane_floor(H, sparse(X), 1, 2),              'sorvane_floor: sym_mod_mat must be a full double matrix'
  @() sorvane(H, X, single(1), 2, 10),                'sorvane: noise_power must be a full double scalar'
  @() sorvane_floor(H, X, 1, int32(2)),               'sorvane_floor: Ns must be a full double scalar'
  @() sorvane(H, X, 1, 2, true),                      'sorvane: sim_num must be a full double scalar'
  @() sorvane(H, X, [], 2, 10),                       'sorvane: noise_power must not be empty'
  @() sorvane_floor(H, X, 1, []),                     'sorvane_floor: Ns must not be empty'
  @() sorvane(H, X, 1, 2, zeros(1, 0)),               'sorvane: sim_num must not be empty'
  @() sorvane(complex(zeros(2, 0)), X, 1, 1, 10),     'sorvane: chnl_eq must have at least one column'
  @() sorvane_floor(H, complex(zeros(0, 2)), 1, 2),   'sorvane_floor: sym_mod_mat must have at least one row'
  @() sorvane(H, X(:, 1), 1, 2, 10),                  'sorvane: sym_mod_mat must have at least as many columns as chnl_eq'
  @() sorvane(H, X, 1, 0, 10),      'sorvane: Ns must be finite and between 1 and the number of columns of chnl_eq'
  @() sorvane(H, X, 1, 0.5, 10),    'sorvane: Ns must be finite and between 1 and the number of columns of chnl_eq'
  @() sorvane_floor(H, X, 1, 3),    'sorvane_floor: Ns must be finite and between 1 and the number of columns of chnl_eq'
  @() sorvane_floor(H, X, 1, -2),   'sorvane_floor: Ns must be finite and between 1 and the number of columns of chnl_eq'
  @() sorvane_floor(H, X, 1, NaN),  'sorvane_floor: Ns must be finite and between 1 and the number of columns of chnl_eq'
  @() sorvane(H, X, 1, Inf, 10),    'sorvane: Ns must be finite and between 1 and the number of columns of chnl_eq'
  @() sorvane(H, X, 1, 2, -1),      'sorvane: sim_num must be finite, not negative and below 2^31'
  @() sorvane(H, X, 1, 2, NaN),     'sorvane: sim_num must be finite, not negative and below 2^31'
  @() sorvane(H, X, 1, 2, Inf),     'sorvane: sim_num must be finite, not negative and below 2^31'
  @() sorvane(H, X, 1, 2, 2^31),    'sorvane: sim_num must be finite, not negative and below 2^31'
};
for k = 1:rows(cases)
  expect_error(cases{k, 1}, cases{k, 2});
end

% Output counts: a statement passes no output, two outputs are two.
try
  sorvane(H, X, 1, 2, 10);
  error('a call with no output was not refused');
catch err
  expect_true(strcmp(err.message, 'sorvane: number of outputs errors'), 'got "%s"', err.message);
end
try
  [a, b] = sorvane_floor(H, X, 1, 2);
  error('a call with two outputs was not refused');
catch err
  expect_true(strcmp(err.message, 'sorvane_floor: number of outputs errors'), 'got "%s"', err.message);
end
try
  sorvane(H, X, 1);
  error('not refused');
catch err
  expect_true(strcmp(err.message, 'sorvane: number of inputs errors)'), 'got "%s"', err.message);
end
printf('refusals: %d cases passed\n', rows(cases) + 3);
