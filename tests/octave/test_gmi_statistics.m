% sorvane_gmi against an independent computation and against sorvane:
% Gauss-Hermite quadrature on one antenna (Gray and natural 16-QAM, three
% SNRs, within four standard errors), GMI <= MI within the paired standard
% error, Gray above natural labels at moderate SNR and below them at low
% SNR, and the limits at high and low SNR.
% Seeded: deterministic.
sim_num = 20000;
natural = 0:15;
printf('%-24s %9s %9s %10s %9s\n', 'case', 'estimate', 'std err', 'quadrature', 'sorvane');
for snr_db = [0 6 12]
  noise_power = 10 ^ (-snr_db / 10);
  for gray = [true false]
    if gray
      points = qam(16, 'gray');
      name = 'Gray';
    else
      points = qam(16);
      name = 'natural';
    end
    [reference, sd, per_bit_reference] = gmi_reference(points, natural, noise_power);
    se = sd / sqrt(sim_num);
    sorvane_seed(4000 + snr_db);
    [got, per_bit] = sorvane_gmi(complex(1, 0), points, noise_power, 1, sim_num);
    sorvane_seed(4000 + snr_db);
    mi = sorvane(complex(1, 0), points, noise_power, 1, sim_num);
    printf('%-24s %9.5f %9.2e %10.5f %9.5f   per bit %s (quadrature %s)\n', ...
           sprintf('16-QAM %s %g dB', name, snr_db), got, se, reference, mi, ...
           sprintf('%.4f ', per_bit), sprintf('%.4f ', per_bit_reference));
    expect_true(abs(got - reference) <= 4 * se, '%s at %g dB: %.5f against %.5f', name, snr_db, got, reference);
    expect_true(all(abs(per_bit(:) - per_bit_reference(:)) <= 4 * se), '%s at %g dB: per-bit values', name, snr_db);
  end
end

% Paired batches: each batch seeded, then sorvane, sorvane_gmi with Gray
% (the default labels of a Gray-ordered constellation) and with natural
% labels on the same draws; the differences' standard error.
H2 = complex([0.9 0.3; -0.2 1.1], [0.2 -0.4; 0.5 -0.1]);
batches = 20;
per_batch = 50;
cases = {
  'QPSK 1x1',   complex(1, 0), qam(4, 'gray'),                        1, 6
  '16-QAM 1x1', complex(1, 0), qam(16, 'gray'),                       1, 8
  'QPSK 2x2',   H2,            candidate_vectors(qam(4, 'gray'), 2),  2, 5
  '16-QAM 2x2', H2,            candidate_vectors(qam(16, 'gray'), 2), 2, 10
};
printf('\n%-12s %6s %9s %9s %9s %9s %9s\n', 'case', 'SNR', 'MI', 'GMI Gray', 'natural', 'MI-Gray', 'paired se');
for c = 1:rows(cases)
  [name, H, X, Ns, snr_db] = cases{c, :};
  noise_power = 10 ^ (-snr_db / 10);
  L = rows(X);
  % Natural labels of the Gray-ordered candidates: candidate i carries the
  % label of its position in the plain order.
  if Ns == 1
    plain = qam(L);
  else
    plain = candidate_vectors(qam(round(sqrt(L))), 2);
  end
  position = zeros(L, 1);
  for i = 1:L
    position(i) = find(all(abs(plain - X(i, :)) < 1e-12, 2));
  end
  values = zeros(batches, 3);
  for b = 1:batches
    sorvane_seed(700 + b);
    values(b, 1) = sorvane(H, X, noise_power, Ns, per_batch);
    sorvane_seed(700 + b);
    values(b, 2) = sorvane_gmi(H, X, noise_power, Ns, per_batch);
    sorvane_seed(700 + b);
    values(b, 3) = sorvane_gmi(H, X, noise_power, Ns, per_batch, position - 1);
  end
  m = mean(values);
  cost_se = std(values(:, 1) - values(:, 2)) / sqrt(batches);
  gray_se = std(values(:, 2) - values(:, 3)) / sqrt(batches);
  printf('%-12s %6g %9.5f %9.5f %9.5f %9.5f %9.2e\n', name, snr_db, m(1), m(2), m(3), m(1) - m(2), cost_se);
  expect_true(m(2) - m(1) <= 3 * cost_se + 1e-12, '%s: GMI %.6f above MI %.6f', name, m(2), m(1));
  expect_true(m(3) - m(1) <= 3 * std(values(:, 1) - values(:, 3)) / sqrt(batches) + 1e-12, ...
              '%s: natural GMI %.6f above MI %.6f', name, m(3), m(1));
  if ~isequal(position.' - 1, 0:L - 1)   % QPSK: Gray is the plain order
    expect_true(m(2) - m(3) > 3 * gray_se, '%s: Gray %.6f not above natural %.6f (se %.2e)', name, m(2), m(3), gray_se);
  end
  % The limits: the rate at high SNR, 0 at low SNR, with either labelling.
  R = log2(L) / (size(H, 2) / Ns);
  for labels = {0:L - 1, position.' - 1}
    high = sorvane_gmi(H, X, 1e-5, Ns, 200, labels{1});
    low = sorvane_gmi(H, X, 1e4, Ns, 200, labels{1});
    expect_true(abs(high - R) < 1e-6, '%s: %.8f at high SNR, rate %g', name, high, R);
    expect_true(abs(low) < 5e-3, '%s: %.6f at low SNR', name, low);
  end
end
% At low SNR natural labels beat Gray on 16-QAM (the quadrature gives
% 0.1354 against 0.1128 bits at -10 dB): the paired estimates must show it.
values = zeros(batches, 2);
for b = 1:batches
  sorvane_seed(900 + b);
  values(b, 1) = sorvane_gmi(complex(1, 0), qam(16, 'gray'), 10, 1, 500);
  sorvane_seed(900 + b);
  values(b, 2) = sorvane_gmi(complex(1, 0), qam(16), 10, 1, 500);
end
d = values(:, 2) - values(:, 1);
printf('\n16-QAM 1x1 at -10 dB: natural - Gray %.5f, paired se %.2e\n', mean(d), std(d) / sqrt(batches));
expect_true(mean(d) > 3 * std(d) / sqrt(batches), 'natural not above Gray at -10 dB');
printf('gmi statistics: passed\n');
