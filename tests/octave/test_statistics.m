% sorvane against the mutual information computed independently in Octave:
% SISO QPSK and 16-QAM by quadrature, a 2 x 2 channel by a long Monte Carlo
% run on Octave's own generator. Each estimate must lie within 4 standard
% errors, and above the lower bound.
sim_num = 20000;
printf('%-22s %9s %9s %10s %9s\n', 'case', 'estimate', 'std err', 'reference', 'bound');
for c = {{'QPSK', qam(4)}, {'16-QAM', qam(16)}}
  name = c{1}{1};
  points = c{1}{2};
  for snr_db = [-5 5 12]
    noise_power = 10 ^ (-snr_db / 10);
    [reference, sd] = siso_reference(points, noise_power);
    se = sd / sqrt(sim_num);
    got = sorvane(complex(1, 0), points, noise_power, 1, sim_num);
    bound = sorvane_floor(complex(1, 0), points, noise_power, 1);
    printf('%-22s %9.5f %9.2e %10.5f %9.5f\n', sprintf('%s %g dB', name, snr_db), got, se, reference, bound);
    expect_true(abs(got - reference) <= 4 * se, '%s at %g dB: %.5f against %.5f', name, snr_db, got, reference);
    expect_true(bound < got, '%s at %g dB: bound above the estimate', name, snr_db);
  end
end

H = complex([0.9 0.3; -0.2 1.1], [0.2 -0.4; 0.5 -0.1]);
X = candidate_vectors(qam(4), 2);
for snr_db = [0 8]
  noise_power = 10 ^ (-snr_db / 10);
  randn('seed', 42);
  [reference, ref_se] = mi_mc_octave(H, X, noise_power, 2, 400000);
  got = sorvane(H, X, noise_power, 2, sim_num);
  % The spread of one draw, from the long run, gives the estimate's error.
  se = ref_se * sqrt(400000 / sim_num);
  bound = sorvane_floor(H, X, noise_power, 2);
  printf('%-22s %9.5f %9.2e %10.5f %9.5f\n', sprintf('2x2 QPSK %g dB', snr_db), got, se, reference, bound);
  expect_true(abs(got - reference) <= 4 * sqrt(se ^ 2 + ref_se ^ 2), '2 x 2 at %g dB: %.5f against %.5f', snr_db, got, reference);
  expect_true(bound < got, '2 x 2 at %g dB: bound above the estimate', snr_db);
end
printf('statistics: passed\n');
