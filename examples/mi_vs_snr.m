% MI_VS_SNR  Mutual information of a fixed 2 x 2 channel against the SNR.
%
% For QPSK and 16-QAM on both transmit antennas (Ns = 2, T = 1), sweeps the
% SNR from -10 to 30 dB, computes the Monte Carlo estimate (sorvane) and the
% closed-form lower bound (sorvane_floor) at each point, prints a table and
% saves the curves as mi_vs_snr.png in the current folder. The SNR is
% 1/noise_power: symbols have unit energy and the channel is scaled to
% norm(H, 'fro')^2 = Nr, so each receive antenna sees unit signal power.
% Then times sorvane against the same estimate in vectorised Octave code.
%
% Run from the project's root after building:
%   octave-cli --path build/octave --path toolbox --path examples examples/mi_vs_snr.m

H = complex([0.9 0.3; -0.2 1.1], [0.2 -0.4; 0.5 -0.1]);
H = H * sqrt(size(H, 1) / norm(H, 'fro') ^ 2);
H = complex(real(H), imag(H));
Ns = 2;
sim_num = 2000;
snr_db = -10:2.5:30;
alphabets = {'QPSK', qam(4); '16-QAM', qam(16)};

estimate = zeros(numel(snr_db), size(alphabets, 1));
bound = estimate;
seconds = estimate;
fprintf('2 x 2 channel, Ns = %d, %d noise draws per point\n\n', Ns, sim_num);
fprintf('%8s', '');
for a = 1:size(alphabets, 1)
  fprintf(' | %-28s', alphabets{a, 1});
end
fprintf('\n%8s', 'SNR dB');
for a = 1:size(alphabets, 1)
  fprintf(' | %9s %9s %8s', 'estimate', 'bound', 'seconds');
end
fprintf('\n');
for p = 1:numel(snr_db)
  noise_power = 10 ^ (-snr_db(p) / 10);
  fprintf('%8.1f', snr_db(p));
  for a = 1:size(alphabets, 1)
    X = candidate_vectors(alphabets{a, 2}, size(H, 2));
    tic;
    estimate(p, a) = sorvane(H, X, noise_power, Ns, sim_num);
    bound(p, a) = sorvane_floor(H, X, noise_power, Ns);
    seconds(p, a) = toc;
    fprintf(' | %9.4f %9.4f %8.3f', estimate(p, a), bound(p, a), seconds(p, a));
  end
  fprintf('\n');
end

warning('off', 'Octave:gnuplot-graphics');
f = figure('visible', 'off');
plot(snr_db, estimate(:, 1), 'b-o', snr_db, bound(:, 1), 'b--', ...
     snr_db, estimate(:, 2), 'r-s', snr_db, bound(:, 2), 'r--');
grid on;
xlabel('SNR (dB)');
ylabel('mutual information (bits per channel use)');
title(sprintf('2 x 2 channel, Ns = %d: Monte Carlo estimate and lower bound', Ns));
key = legend('QPSK, sorvane', 'QPSK, sorvane_floor', '16-QAM, sorvane', '16-QAM, sorvane_floor', ...
             'location', 'northwest');
set(key, 'interpreter', 'none');
print(f, '-dpng', 'mi_vs_snr.png');
close(f);
fprintf('\nsaved mi_vs_snr.png\n');

% The same estimate in vectorised Octave code, side by side.
X = candidate_vectors(qam(16), size(H, 2));
noise_power = 10 ^ (-10 / 10);
draws = 500;
tic; mex_value = sorvane(H, X, noise_power, Ns, draws); mex_seconds = toc;
tic; [octave_value, octave_se] = mi_mc_octave(H, X, noise_power, Ns, draws); octave_seconds = toc;
T = size(H, 2) / Ns;
L = 2 ^ (Ns * T * floor(floor(log2(size(X, 1))) / size(H, 2)));
fprintf('\n16-QAM at 10 dB, %d draws (L = %d candidates):\n', draws, L);
fprintf('  sorvane        %.4f bits in %.3f s\n', mex_value, mex_seconds);
fprintf('  vectorised .m  %.4f bits (standard error %.4f) in %.3f s\n', octave_value, octave_se, octave_seconds);
fprintf('  sorvane is %.1f times faster\n', octave_seconds / mex_seconds);
