% sorvane_rates's values through Octave: the quadrature against integrals
% worked out here, Monte Carlo against the quadrature, the bound below the
% MI, and the shaping gain of Maxwell-Boltzmann 64-QAM.
%
% The references: a square QAM whose priors are a product over its in-phase
% and quadrature levels (uniform, or Maxwell-Boltzmann, since
% exp(-nu |a + ib|^2) = exp(-nu a^2) exp(-nu b^2)) has twice the mutual
% information of its PAM at half the noise power; pam_reference integrates
% the PAM's one-dimensional integral by a fine trapezoidal rule (error far
% below 1e-12). BPSK on the real axis is the PAM of two levels itself. A
% rotated channel gain (|h| = 1) leaves the MI unchanged but mixes the two
% real dimensions of the rule's nodes.

% The levels of 4- and 8-PAM, at unit mean energy.
pam4 = [-3 -1 1 3] / sqrt(10);
pam8 = (-7:2:7) / sqrt(42);

% The MI of Maxwell-Boltzmann priors on c, the points scaled to unit mean
% energy, by the rule at Q = 150.
function mi = shaped_mi(c, nu, np)
  p = maxwell_boltzmann(c, nu);
  r = sorvane_rates(complex(1, 0), c / sqrt(sum(p .* abs(c) .^ 2)), np, 1, 'quadrature', 150, 'probs', p, 'rates', 'mi');
  mi = r.mi;
end

% The quadrature. One row a case: constellation (complex points), priors
% or [] for uniform, channel gain, noise power, Q, the PAM it reduces to
% (levels, priors, 1 for BPSK on the real axis or 2 for the square QAM),
% and the tolerance on the MI in bits. The tolerances are those the rule
% reaches at that Q (it converges more slowly as the SNR grows; measured
% errors: BPSK 2e-15 to 2e-14, 16-QAM 2e-14 to 8e-9, 64-QAM 3e-14 to 1.4e-8).
bpsk = complex([-1; 1], [0; 0]);
mb8 = maxwell_boltzmann(pam8, 1.3);
mb64 = candidate_probs(mb8, 2);
% qam(64)'s points are [a_k + i b_l] with the in-phase level slowest, as
% candidate_probs orders the product of the level priors; checked here.
[ia, ib] = meshgrid(1:8, 1:8);
expect_true(isequal(qam(64), complex(pam8(ia(:)).', pam8(ib(:)).')), 'qam(64) is the product of its levels');
quadrature_cases = {
  bpsk,     [],         1,                 4,           60,  {[-1 1], [0.5 0.5], 1},     1e-12
  bpsk,     [],         1,                 2,           100, {[-1 1], [0.5 0.5], 1},     1e-12
  bpsk,     [],         1,                 1,           150, {[-1 1], [0.5 0.5], 1},     1e-12
  bpsk,     [0.2 0.8],  1,                 2,           150, {[-1 1], [0.2 0.8], 1},     1e-12
  bpsk,     [0.7 0.3],  complex(0.6, 0.8), 2,           150, {[-1 1], [0.7 0.3], 1},     1e-12
  qam(16),  [],         1,                 1,           80,  {pam4, ones(1, 4) / 4, 2},  1e-12
  qam(16),  [],         1,                 0.1,         150, {pam4, ones(1, 4) / 4, 2},  1e-12
  qam(16),  [],         1,                 10^(-1.5),   150, {pam4, ones(1, 4) / 4, 2},  1e-7
  qam(16),  [],         1,                 0.01,        150, {pam4, ones(1, 4) / 4, 2},  1e-7
  qam(64),  [],         1,                 0.1,         100, {pam8, ones(1, 8) / 8, 2},  1e-12
  qam(64),  [],         1,                 10^(-1.5),   150, {pam8, ones(1, 8) / 8, 2},  1e-12
  qam(64),  [],         1,                 0.01,        150, {pam8, ones(1, 8) / 8, 2},  1e-10
  qam(64),  [],         1,                 10^(-2.5),   150, {pam8, ones(1, 8) / 8, 2},  1e-7
  qam(64),  mb64,       1,                 10^(-1.5),   150, {pam8, mb8, 2},             1e-11
};
for k = 1:rows(quadrature_cases)
  [c, p, h, np, Q, pam, tol] = quadrature_cases{k, :};
  options = {};
  if ~isempty(p)
    options = {'probs', p};
  end
  r = sorvane_rates(complex(h), c, np, 1, 'quadrature', Q, options{:});
  [levels, level_probs, copies] = pam{:};
  expected = copies * pam_reference(levels, level_probs, np / 2);
  expect_true(abs(r.mi - expected) <= tol, 'quadrature case %d: MI %.17g, the integral %.17g', k, r.mi, expected);
  expect_true(r.bound < r.mi && r.gmi <= r.mi + tol && r.mi < log2(1 + 1 / np), ...
              'quadrature case %d: bound %.17g, gmi %.17g, mi %.17g', k, r.bound, r.gmi, r.mi);
end
printf('quadrature: %d cases passed\n', rows(quadrature_cases));

% Monte Carlo against the quadrature: MI, GMI and NGMI of the draws within
% four of their batches' standard errors of the rule's, with and without
% priors, on a scalar 16-QAM and on a 2 x 2 channel of QPSK pairs (four real
% receive dimensions). The rule's own error at these Q is below 1e-6 bits
% (against Q + 8), far below the standard errors (about 1e-3 to 1e-2).
H = complex([0.8 -0.3; 0.2 1.1], [0.1 0.5; -0.6 0]);
X = candidate_vectors(qam(4, 'gray'), 2);
mc_cases = {
  complex(1, 0), qam(16, 'gray'), 0.1, 1, [],                                        120
  complex(1, 0), qam(16, 'gray'), 0.1, 1, maxwell_boltzmann(qam(16, 'gray'), 1),     120
  H,             X,               0.4, 2, [],                                        24
  H,             X,               0.4, 2, candidate_probs([0.1 0.2 0.3 0.4], 2),     24
};
for k = 1:rows(mc_cases)
  [Hk, Xk, np, Ns, p, Q] = mc_cases{k, :};
  options = {};
  if ~isempty(p)
    options = {'probs', p};
  end
  quad = sorvane_rates(Hk, Xk, np, Ns, 'quadrature', Q, options{:});
  finer = sorvane_rates(Hk, Xk, np, Ns, 'quadrature', Q + 8, options{:}, 'rates', {'mi', 'gmi'});
  expect_true(abs(quad.mi - finer.mi) < 1e-6 && abs(quad.gmi - finer.gmi) < 1e-6, ...
              'Monte Carlo case %d: the rule at Q = %d is not converged', k, Q);
  sorvane_seed(11 + k);
  mc = sorvane_rates(Hk, Xk, np, Ns, 'draws', 20000, 'batches', 20, options{:});
  for name = {'mi', 'gmi', 'ngmi'}
    n = name{1};
    se = mc.([n, '_se']);
    expect_true(se > 0 && abs(mc.(n) - quad.(n)) <= 4 * se, 'Monte Carlo case %d, %s: %.17g against %.17g, se %.3g', ...
                k, n, mc.(n), quad.(n), se);
  end
  expect_true(mc.bound == quad.bound && quad.bound < quad.mi, 'Monte Carlo case %d: the bound', k);
end
printf('Monte Carlo against the quadrature: %d cases passed\n', rows(mc_cases));

% The shaping gain: Maxwell-Boltzmann 64-QAM at 15 dB, at the nu that
% maximises its MI (the points scaled back to unit mean energy), against
% uniform 64-QAM and log2(1 + SNR). Measured: nu 1.28, MI 4.8927 against
% 4.6814 uniform (a gain of 0.21 bits) and 5.0278.
np = 10 ^ (-1.5);
c = qam(64);
nu = fminbnd(@(nu) -shaped_mi(c, nu, np), 0, 5, optimset('TolX', 1e-3));
uniform = sorvane_rates(complex(1, 0), c, np, 1, 'quadrature', 150, 'rates', 'mi');
best = shaped_mi(c, nu, np);
expect_true(nu > 0.5 && nu < 3 && best > uniform.mi + 0.15 && best < log2(1 + 1 / np), ...
            'shaping at 15 dB: nu %.6f, MI %.17g, uniform %.17g', nu, best, uniform.mi);
expect_true(best > shaped_mi(c, nu - 0.2, np) && best > shaped_mi(c, nu + 0.2, np), 'shaping: nu %.6f is no maximum', nu);
printf('shaping at 15 dB: nu %.4f, MI %.6f against uniform %.6f and log2(1 + SNR) %.6f\n', nu, best, uniform.mi, ...
       log2(1 + 1 / np));
printf('rates values: passed\n');
