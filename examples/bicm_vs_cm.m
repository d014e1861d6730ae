% BICM_VS_CM  What a bit-wise receiver costs on a fixed 2 x 2 channel.
%
% For 16-QAM on both transmit antennas (Ns = 2, T = 1), sweeps the SNR from
% -10 to 30 dB and computes at each point the mutual information (sorvane:
% a receiver that decodes whole transmit vectors, "coded modulation"), the
% BICM rate (sorvane_gmi: a receiver that decodes bits) with Gray labels on
% each antenna and with natural labels, and the closed-form lower bound
% (sorvane_floor). Each estimate comes from `batches` seeded batches, the
% same draws for all three estimates of a batch, so that their differences
% are paired; the table gives standard errors, and the curves are saved as
% bicm_vs_cm.png in the current folder. Then times sorvane_gmi against the
% same GMI in vectorised code (gmi_mc_octave).
%
% Run from the project's root after building:
%   octave-cli --path build/octave --path toolbox --path examples examples/bicm_vs_cm.m

H = complex([0.9 0.3; -0.2 1.1], [0.2 -0.4; 0.5 -0.1]);
H = H * sqrt(size(H, 1) / norm(H, 'fro') ^ 2);
H = complex(real(H), imag(H));
Ns = 2;
batches = 10;
per_batch = 100;
snr_db = -10:2.5:30;
X_gray = candidate_vectors(qam(16, 'gray'), 2);   % Gray on each antenna with the default labels
X_natural = candidate_vectors(qam(16), 2);        % natural labels: the plain order

values = zeros(numel(snr_db), 3);   % MI, GMI Gray, GMI natural
errors = values;
cost = zeros(numel(snr_db), 2);     % MI - GMI Gray and its paired standard error
bound = zeros(numel(snr_db), 1);
fprintf('2 x 2 channel, 16-QAM, Ns = %d, %d draws per point in %d seeded batches\n\n', ...
        Ns, batches * per_batch, batches);
fprintf('%7s | %16s | %16s | %16s | %8s | %16s | %7s\n', 'SNR dB', 'MI (sorvane)', 'GMI Gray', ...
        'GMI natural', 'bound', 'MI - GMI Gray', 'seconds');
for p = 1:numel(snr_db)
  noise_power = 10 ^ (-snr_db(p) / 10);
  batch = zeros(batches, 3);
  tic;
  for b = 1:batches
    seed = 20261224 + 1000 * p + b;
    sorvane_seed(seed);
    batch(b, 1) = sorvane(H, X_gray, noise_power, Ns, per_batch);
    sorvane_seed(seed);
    batch(b, 2) = sorvane_gmi(H, X_gray, noise_power, Ns, per_batch);
    sorvane_seed(seed);
    batch(b, 3) = sorvane_gmi(H, X_natural, noise_power, Ns, per_batch);
  end
  bound(p) = sorvane_floor(H, X_gray, noise_power, Ns);
  seconds = toc;
  values(p, :) = mean(batch, 1);
  errors(p, :) = std(batch, 0, 1) / sqrt(batches);
  cost(p, :) = [mean(batch(:, 1) - batch(:, 2)), std(batch(:, 1) - batch(:, 2)) / sqrt(batches)];
  fprintf('%7.1f | %7.4f +- %.4f | %7.4f +- %.4f | %7.4f +- %.4f | %8.4f | %7.4f +- %.4f | %7.3f\n', snr_db(p), ...
          values(p, 1), errors(p, 1), values(p, 2), errors(p, 2), values(p, 3), errors(p, 3), bound(p), ...
          cost(p, 1), cost(p, 2), seconds);
end

warning('off', 'Octave:gnuplot-graphics');
f = figure('visible', 'off');
errorbar(snr_db, values(:, 1), 2 * errors(:, 1), 'k-o');
hold on;
errorbar(snr_db, values(:, 2), 2 * errors(:, 2), 'b-s');
errorbar(snr_db, values(:, 3), 2 * errors(:, 3), 'r-^');
plot(snr_db, bound, 'k--');
hold off;
grid on;
xlim([-10 30]);
ylim([-1 8.5]);
xlabel('SNR (dB)');
ylabel('bits per channel use');
title('2 x 2 channel, 16-QAM: MI against BICM rates (bars: 2 standard errors)');
key = legend('MI, sorvane', 'GMI, Gray labels, sorvane_gmi', 'GMI, natural labels, sorvane_gmi', ...
             'lower bound, sorvane_floor', 'location', 'northwest');
set(key, 'interpreter', 'none');
print(f, '-dpng', 'bicm_vs_cm.png');
close(f);
fprintf('\nsaved bicm_vs_cm.png\n');

% The same GMI in vectorised code, side by side.
noise_power = 10 ^ (-10 / 10);
draws = 200;
tic; mex_value = sorvane_gmi(H, X_gray, noise_power, Ns, draws); mex_seconds = toc;
tic; [octave_value, octave_se] = gmi_mc_octave(H, X_gray, noise_power, Ns, draws); octave_seconds = toc;
fprintf('\nGMI with Gray labels at 10 dB, %d draws (L = 256 candidates, m = 8 label bits):\n', draws);
fprintf('  sorvane_gmi    %.4f bits in %.3f s\n', mex_value, mex_seconds);
fprintf('  vectorised .m  %.4f bits (standard error %.4f) in %.3f s\n', octave_value, octave_se, octave_seconds);
fprintf('  sorvane_gmi is %.1f times faster\n', octave_seconds / mex_seconds);
