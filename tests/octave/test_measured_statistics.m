% sorvane_measured on samples drawn here: against the vectorised .m
% estimator measured_mc_octave within 1e-10 (each noise model, s, given H
% and Sigma, permuted labels, 1 x 1 and 3 x 2), a correlated Sigma against the samples
% whitened by hand within 1e-12, and on 2 x 2 Gray 16-QAM with the true H
% and Sigma the MI and GMI of sorvane_rates within four standard errors; a
% noise variance four times too large loses rate and 's', 'optimise' wins
% it back. Seeded: deterministic.
H2 = complex([0.9 0.3; -0.2 1.1], [0.2 -0.4; 0.5 -0.1]);
H32 = complex([1 0; 0.3 0.8; 0.1 -0.5], [0 0.4; -0.2 0; 0 0.1]);
Sigma3 = [0.5 0.1i 0.05; -0.1i 0.4 0.1+0.1i; 0.05 0.1-0.1i 0.3];
X16 = candidate_vectors(qam(16, 'gray'), 2);
c64 = qam(64);
randn('state', 7);
rand('state', 7);

function [sent, Y] = model_samples(n, H, X, Sigma)
  % n samples y = H*x + CN(0, Sigma), x uniform over the rows of X.
  sent = floor(rand(1, n) * rows(X)) + 1;
  w = complex(randn(rows(H), n), randn(rows(H), n)) / sqrt(2);
  Y = H * X(sent, :).' + chol(Sigma, 'lower') * w;
end

% name, H of the samples, X, Ns, Sigma of the samples, channel, noise, s, labels
permuted = randperm(256) - 1;
cases = {
  'SISO 64-QAM, estimated',        complex(0.8, -0.3), c64, 1, 0.05,         [],  'full',     1,   []
  '2 x 2 16-QAM, full',            H2,                 X16, 2, 0.1 * eye(2), [],  'full',     1,   []
  '2 x 2 16-QAM, diagonal, s 0.7', H2,                 X16, 2, 0.1 * eye(2), [],  'diagonal', 0.7, []
  '2 x 2 16-QAM, scalar, labels',  H2,                 X16, 2, 0.2 * eye(2), [],  'scalar',   1,   permuted
  '3 x 2, H and Sigma given',      H32,                X16, 2, Sigma3,       H32, Sigma3,     1.3, []
};
for c = 1:rows(cases)
  [name, H, X, Ns, Sigma, channel, noise, s, labels] = cases{c, :};
  [sent, Y] = model_samples(3000, H, X, Sigma);
  options = {'noise', noise, 's', s};
  if ~isempty(channel)
    options = [{'channel', channel}, options];
  end
  if isempty(labels)
    labels = 0:rows(X) - 1;
  else
    options = [options, {'labels', labels}];
  end
  r = sorvane_measured(Y, sent, X, Ns, options{:});
  [mi, gmi, per_bit, He, Se] = measured_mc_octave(Y, sent, X, Ns, channel, noise, s, labels);
  printf('%-32s mi %.12f %.12f  gmi %.12f %.12f\n', name, r.mi, mi, r.gmi, gmi);
  expect_true(abs(r.mi - mi) <= 1e-10 * abs(mi) && abs(r.gmi - gmi) <= 1e-10 * abs(gmi), '%s: rates', name);
  expect_true(max(abs(r.per_bit - per_bit)) <= 1e-10 * max(abs(per_bit)), '%s: per_bit', name);
  expect_true(max(abs(r.channel(:) - He(:))) <= 1e-12 * max(abs(He(:))), '%s: channel', name);
  expect_true(max(abs(r.noise(:) - Se(:))) <= 1e-12 * max(abs(Se(:))), '%s: noise', name);
end

% A correlated Sigma given is the samples and the channel whitened by
% C^-1 first, with Sigma = I.
[sent, Y] = model_samples(3000, H32, X16, Sigma3);
C = chol(Sigma3, 'lower');
given = sorvane_measured(Y, sent, X16, 2, 'channel', H32, 'noise', Sigma3);
by_hand = sorvane_measured(C \ Y, sent, X16, 2, 'channel', C \ H32, 'noise', eye(3));
estimated = sorvane_measured(Y, sent, X16, 2, 'noise', Sigma3);
estimated_by_hand = sorvane_measured(C \ Y, sent, X16, 2, 'noise', eye(3));
for pair = {{given, by_hand}, {estimated, estimated_by_hand}}
  [a, b] = pair{1}{:};
  printf('whitened by hand: mi %.15f %.15f, gmi %.15f %.15f\n', a.mi, b.mi, a.gmi, b.gmi);
  expect_true(abs(a.mi - b.mi) <= 1e-12 * a.mi && abs(a.gmi - b.gmi) <= 1e-12 * a.gmi, 'whitening: rates');
  expect_true(max(abs(a.per_bit - b.per_bit)) <= 1e-12, 'whitening: per_bit');
end

% The model's own H and Sigma: MI and GMI within four standard errors of
% sorvane_rates on many draws; with four times the noise variance less,
% and with s optimised the rate of the matched metric, s = 4.
noise_power = 10 ^ -0.8;
sorvane_seed(3);
model = sorvane_rates(H2, X16, noise_power, 2, 'draws', 10000, 'batches', 20, 'rates', {'mi', 'gmi'});
[sent, Y] = model_samples(20000, H2, X16, noise_power * eye(2));
right = sorvane_measured(Y, sent, X16, 2, 'channel', H2, 'noise', noise_power * eye(2), 'batches', 20);
wrong = sorvane_measured(Y, sent, X16, 2, 'channel', H2, 'noise', 4 * noise_power * eye(2));
best = sorvane_measured(Y, sent, X16, 2, 'channel', H2, 'noise', 4 * noise_power * eye(2), 's', 'optimise');
printf('8 dB: model mi %.4f +- %.4f gmi %.4f +- %.4f; samples mi %.4f +- %.4f gmi %.4f +- %.4f\n', model.mi, ...
       model.mi_se, model.gmi, model.gmi_se, right.mi, right.mi_se, right.gmi, right.gmi_se);
printf('      4x the noise: mi %.4f gmi %.4f; s optimised %.4f: mi %.4f gmi %.4f\n', wrong.mi, wrong.gmi, best.s, ...
       best.mi, best.gmi);
expect_true(abs(right.mi - model.mi) <= 4 * hypot(right.mi_se, model.mi_se), 'mi against the model');
expect_true(abs(right.gmi - model.gmi) <= 4 * hypot(right.gmi_se, model.gmi_se), 'gmi against the model');
expect_true(wrong.mi < right.mi - 5 * right.mi_se && wrong.gmi < right.gmi - 5 * right.gmi_se, 'mismatch');
expect_true(right.mi - 1e-9 <= best.mi && best.mi <= right.mi + right.mi_se, 's optimised: mi');
expect_true(abs(best.s / 4 - 1) <= 0.05, 's optimised: s = %.4f', best.s);
printf('PASS\n');
