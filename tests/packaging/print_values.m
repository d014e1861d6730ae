% Prints, one line each, the bit patterns of a fixed list of calls of the
% plug-ins found on the path (and of sorvane_ergodic over them), and their help's first line: two
% builds of the plug-ins must print the same lines.
H = complex([0.8 -0.3; 0.2 1.1], [0.1 0.5; -0.6 0]);
X = candidate_vectors(qam(4), 2);
X16 = candidate_vectors(qam(16), 2);
printf('floor QPSK pairs 0.4: %s\n', num2hex(sorvane_floor(H, X, 0.4, 2)));
printf('floor 16-QAM pairs 0.1: %s\n', num2hex(sorvane_floor(H, X16, 0.1, 2)));
printf('floor 16-QAM pairs 0.001: %s\n', num2hex(sorvane_floor(H, X16, 0.001, 2)));
printf('floor SISO +-1: %s\n', num2hex(sorvane_floor(complex(1, 0), complex([1; -1], [0; 0]), 1, 1)));
for seed = [0 7 4294967295]
  sorvane_seed(seed);
  printf('sorvane seed %d QPSK pairs: %s\n', seed, num2hex(sorvane(H, X, 0.4, 2, 40)));
end
sorvane_seed(3);
printf('sorvane seed 3 16-QAM pairs: %s\n', num2hex(sorvane(H, X16, 0.1, 2, 5)));
printf('sorvane seed 3, next: %s\n', num2hex(sorvane(H, X16, 0.01, 2, 5)));
% The package's sorvane_ergodic and rayleigh_channels, over its plug-ins.
r = sorvane_ergodic(rayleigh_channels(2, 2, 1, 1:3), X, 0.4, 2, 20, 9, 'measures', {'mi', 'floor'});
printf('sorvane seed ergodic: %s, floor %s\n', strjoin(cellstr(num2hex(r.mi.per_realisation)).', ' '), ...
       num2hex(r.floor.ergodic));
try
  sorvane(H, X, 0.4, 2);
catch err
  printf('refusal: %s\n', err.message);
end
sorvane_seed(5);
[g, p] = sorvane_gmi(H, X16, 0.1, 2, 5);
printf('gmi seed 5 16-QAM pairs: %s, per bit %s\n', num2hex(g), strjoin(cellstr(num2hex(p(:))).', ' '));
sorvane_seed(5);
printf('gmi seed 5 QPSK pairs, scrambled labels: %s\n', ...
       num2hex(sorvane_gmi(H, X, 0.4, 2, 40, [5 12 0 9 3 14 7 1 10 15 2 8 13 4 11 6])));
try
  sorvane_gmi(H, X, 0.4, 2, 40, 0:14);
catch err
  printf('gmi refusal: %s\n', err.message);
end
% sorvane_rates: every field, by the rule with priors and by draws with
% batches, and one refusal.
r = sorvane_rates(H, X, 0.4, 2, 'quadrature', 6, 'probs', candidate_probs(maxwell_boltzmann(qam(4), 0.5), 2));
printf('rates quadrature 6, shaped QPSK pairs: %s\n', strjoin(cellfun(@(v) strjoin(cellstr(num2hex(v(:))).', ' '), ...
       struct2cell(r).', 'UniformOutput', false), ', '));
sorvane_seed(5);
r = sorvane_rates(H, X16, 0.1, 2, 'draws', 30, 'batches', 3);
printf('rates seed 5 16-QAM pairs, batches: %s\n', strjoin(cellfun(@(v) strjoin(cellstr(num2hex(v(:))).', ' '), ...
       struct2cell(r).', 'UniformOutput', false), ', '));
try
  sorvane_rates(H, X, 0.4, 2, 'quadrature', 6, 'probs', [0.5 0.5]);
catch err
  printf('rates refusal: %s\n', err.message);
end
% sorvane_mmse: mi and every part of E, and a refusal.
sorvane_seed(5);
[mi, E] = sorvane_mmse(H, X16, 0.1, 2, 5);
printf('mmse seed 5 16-QAM pairs: %s, E %s\n', num2hex(mi), strjoin(cellstr(num2hex([real(E(:)); imag(E(:))])).', ' '));
try
  [mi, E, extra] = sorvane_mmse(H, X, 0.4, 2, 40);
catch err
  printf('mmse refusal: %s\n', err.message);
end
% sorvane_measured: every field of 16 samples of the QPSK pairs, the channel
% and noise estimated, with batches; and a refusal.
k = 0:15;
Y = H * X(mod(7 * k, 16) + 1, :).' + 0.7 * complex(sin([1 + 3 * k; 2 + 3 * k]), cos([2 * k; 2 * k - 1]));
r = sorvane_measured(Y, mod(7 * k, 16) + 1, X, 2, 'batches', 4, 's', 'optimise');
printf('measured 16 samples, batches: %s\n', strjoin(cellfun(@(v) strjoin(cellstr(num2hex([real(v(:)); imag(v(:))])).', ' '), ...
       struct2cell(r).', 'UniformOutput', false), ', '));
try
  sorvane_measured(Y, mod(7 * k, 16) + 17, X, 2);
catch err
  printf('measured refusal: %s\n', err.message);
end
