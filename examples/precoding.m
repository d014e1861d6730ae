% PRECODING  Designing the transmitter with the rate's gradient: linear
% precoders of a 2 x 2 channel, and power allocation over parallel channels.
%
% The channel H = [2 1; 1 1] with QPSK and with 16-QAM on each of its
% two inputs (Ns = 2, T = 1), from -5 to 20 dB, SNR = trace(P*P')/noise_power
% = 2/noise_power: the rate with no precoding (P = eye(2)), with the
% Gaussian-input waterfilling precoder (waterfilling_precoder) and with the
% precoder of sorvane_precoder, optimised from eye(2) on the draws of seed 1.
% All three are then rated on other draws (seed 2, more of them), so that
% the optimised precoder gains nothing from fitting the draws it was
% optimised on; the Gaussian capacity log2 det(I + H*Q*H'/noise_power) of
% the waterfilling covariance Q is the bound above them all.
%
% Then two parallel channels y_k = sqrt(g_k p_k) x_k + n_k with gains 1
% and 0.3 and unit noise, QPSK and 16-QAM, total power p_1 + p_2 from -5 to
% 20 dB: the share p_1/(p_1 + p_2) of the stronger channel by
% mercury/waterfilling (mercury_waterfilling) and by Gaussian waterfilling,
% and the rates of both allocations and of equal powers, rated on seed 2.
%
% Last, the time of sorvane_mmse against the same estimate in vectorised
% .m code (mmse_mc_octave). The figures are saved as precoding.png and
% mercury.png in the current folder.
%
% Run from the project's root after building:
%   octave-cli --path build/octave --path toolbox --path examples examples/precoding.m

H = complex([2 1; 1 1]);
snr_db = -5:2.5:20;
orders = [4 16];
design_draws = [400 200];   % sorvane_precoder's draws (seed 1)
rating_draws = [4000 1000]; % the draws that rate the three precoders (seed 2)
% Each rating after sorvane_seed(2): every precoder sees the same draws.
rate_of = @(Hp, X, np, n) sorvane(complex(real(Hp), imag(Hp)), X, np, 2, n);
rates = zeros(numel(snr_db), 4, numel(orders));   % none, waterfilling, optimised, Gaussian
se = zeros(numel(snr_db), numel(orders));         % the optimised rate's standard error
steps = zeros(numel(snr_db), numel(orders));
tic;
for o = 1:numel(orders)
  X = candidate_vectors(qam(orders(o)), 2);
  fprintf('\nH = [2 1; 1 1], %d-QAM on each input, rated on %d draws (seed 2)\n', orders(o), rating_draws(o));
  fprintf('%6s | %8s %8s %8s %6s | %8s | %5s %8s\n', 'SNR dB', 'none', 'waterf.', 'optim.', '+-', 'Gaussian', ...
          'steps', 'design');
  for k = 1:numel(snr_db)
    np = 2 / 10 ^ (snr_db(k) / 10);
    W = waterfilling_precoder(H, np, 2);
    [P, history] = sorvane_precoder(H, X, np, 2, design_draws(o), 'iterations', 30, 'tolerance', 1e-4);
    sorvane_seed(2);
    rates(k, 1, o) = rate_of(H, X, np, rating_draws(o));
    sorvane_seed(2);
    rates(k, 2, o) = rate_of(H * W, X, np, rating_draws(o));
    % (20 batches of the same draws give its standard error.)
    sorvane_seed(2);
    HP = H * P;
    [rates(k, 3, o), se(k, o)] = sorvane_se(complex(real(HP), imag(HP)), X, np, 2, rating_draws(o), 20);
    rates(k, 4, o) = log2(real(det(eye(2) + H * (W * W') * H' / np)));
    steps(k, o) = numel(history) - 1;
    fprintf('%6.1f | %8.4f %8.4f %8.4f %6.4f | %8.4f | %5d %8.4f\n', snr_db(k), rates(k, 1:3, o), se(k, o), ...
            rates(k, 4, o), steps(k, o), history(end));
  end
end
fprintf('in %.1f s (+-: the standard error of the optimised rate; design: that rate on the\n', toc);
fprintf('draws it was optimised on, which it fits: the rating on other draws is the fair one)\n');

gains = [1 0.3];
power_db = -5:2.5:20;
share = zeros(numel(power_db), 3);          % mercury QPSK, mercury 16-QAM, Gaussian
bank = zeros(numel(power_db), 3, numel(orders));  % mercury, equal, waterfilling
tic;
for k = 1:numel(power_db)
  total = 10 ^ (power_db(k) / 10);
  % Gaussian waterfilling, p_k = max(0, mu - 1/g_k): the precoder of the
  % diagonal channel, whose row k carries the power of channel k.
  w = sum(abs(waterfilling_precoder(complex(diag(sqrt(gains))), 1, total)) .^ 2, 2).';
  share(k, 3) = w(1) / total;
  for o = 1:numel(orders)
    c = qam(orders(o));
    p = mercury_waterfilling(gains, c, total, 'sim_num', 2000, 'tolerance', 1e-5);
    share(k, o) = p(1) / total;
    allocations = [p; total / 2, total / 2; w];
    % Each channel rated after sorvane_seed(2), the inactive ones at 0.
    for a = 1:3
      for j = find(allocations(a, :) > 0)
        sorvane_seed(2);
        bank(k, a, o) = bank(k, a, o) + sorvane(complex(sqrt(gains(j) * allocations(a, j)), 0), c, 1, 1, 8000);
      end
    end
  end
end
fprintf('\nParallel channels, gains 1 and 0.3, unit noise: the share of the power on gain 1,\n');
fprintf('and the rates (bits per use of the bank) rated on 8000 draws (seed 2)\n');
fprintf('%6s | %6s %6s %6s | %8s %8s %8s | %8s %8s %8s\n', 'P dB', 'QPSK', '16-QAM', 'Gauss.', ...
        'QPSK mw', 'equal', 'waterf.', '16Q mw', 'equal', 'waterf.');
for k = 1:numel(power_db)
  fprintf('%6.1f | %6.3f %6.3f %6.3f | %8.4f %8.4f %8.4f | %8.4f %8.4f %8.4f\n', power_db(k), share(k, :), ...
          bank(k, :, 1), bank(k, :, 2));
end
fprintf('in %.1f s\n', toc);

% sorvane_mmse against mmse_mc_octave: 2 x 2 16-QAM at -5, 10 and 30 dB,
% the same number of draws (each its own generator), the best of three runs.
X = candidate_vectors(qam(16), 2);
draws = 500;
fprintf('\n');
for timing_db = [-5 10 30]
  np = 2 / 10 ^ (timing_db / 10);
  times = zeros(3, 2);
  for r = 1:3
    sorvane_seed(r);
    tic;
    [mi_plugin, E_plugin] = sorvane_mmse(H, X, np, 2, draws);
    times(r, 1) = toc;
    tic;
    [mi_m, E_m] = mmse_mc_octave(H, X, np, 2, draws);
    times(r, 2) = toc;
  end
  best = min(times, [], 1);
  fprintf('%3d dB: sorvane_mmse %.4f s, mmse_mc_octave %.4f s on 2 x 2 16-QAM, %d draws: %.1fx', ...
          timing_db, best, draws, best(2) / best(1));
  fprintf(' (E(1,1) %.4f and %.4f on their own draws)\n', real(E_plugin(1, 1)), real(E_m(1, 1)));
end

warning('off', 'Octave:gnuplot-graphics');
fig = figure('visible', 'off', 'position', [0 0 1000 450]);
names = {'QPSK', '16-QAM'};
for o = 1:numel(orders)
  subplot(1, 2, o);
  plot(snr_db, rates(:, 4, o), 'k-', snr_db, rates(:, 1, o), 'b--', snr_db, rates(:, 2, o), 'g-.', ...
       snr_db, rates(:, 3, o), 'r-');
  grid on;
  xlim([snr_db(1) snr_db(end)]);
  ylim([0 2 * log2(orders(o)) + 0.5]);
  xlabel('SNR = trace(PP^H)/noise power (dB)');
  ylabel('bits per channel use');
  title(['H = [2 1; 1 1], ', names{o}]);
end
legend('Gaussian input, waterfilling', 'no precoding', 'waterfilling precoder', 'optimised precoder', ...
       'location', 'southeast');
print(fig, '-dpng', 'precoding.png');
close(fig);
fig = figure('visible', 'off');
plot(power_db, share(:, 1), 'b-o', power_db, share(:, 2), 'r-s', power_db, share(:, 3), 'k--');
grid on;
xlim([power_db(1) power_db(end)]);
ylim([0 1]);
xlabel('total power p_1 + p_2 (dB, unit noise)');
ylabel('share of the power on the channel of gain 1');
title('Two parallel channels, gains 1 and 0.3');
legend('mercury/waterfilling, QPSK', 'mercury/waterfilling, 16-QAM', 'waterfilling (Gaussian)', 'location', 'southwest');
print(fig, '-dpng', 'mercury.png');
close(fig);
fprintf('\nsaved precoding.png and mercury.png\n');
