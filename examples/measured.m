% MEASURED  The rates a Gaussian-metric receiver achieves on measured
% samples: 16-QAM over a 2 x 2 channel with phase noise and a carrier
% offset.
%
% H = [0.9+0.2i 0.3-0.4i; -0.2+0.5i 1.1-0.1i], Gray 16-QAM on each antenna
% (candidate_vectors(qam(16, 'gray'), 2) with the default labels),
% SNR = 1/noise_power = 15 dB, n = 20000 samples drawn here in 20 frames
% of 1000: symbols uniform, y_k = exp(1i*phi_k)*H*x_k + n_k, the phase of
% one local oscillator common to both receive antennas, recovered at the
% start of each frame (phi_0 = 0) and then drifting,
%   phi_k = phi_{k-1} + w_k*sqrt(2*pi*linewidth*T_s) + 2*pi*f*T_s,
% w_k standard normal (a Wiener process; the same w_k for every linewidth,
% so that the curve is smooth) and f*T_s = 1e-5 a residual carrier offset.
% The receiver is sorvane_measured's Gaussian auxiliary channel with H and
% Sigma estimated from the samples (least squares, the residuals'
% covariance), with the metric's scaling s = 1 and s optimised; the first
% row is the same samples without phase noise or offset, and the ideal
% channel's MI and GMI (sorvane_rates on the model itself) bound them all.
%
% Last, the time of sorvane_measured on 10^6 samples of SISO 64-QAM at
% 15 dB against the same estimator in vectorised .m code
% (measured_mc_octave). The figure is saved as measured.png in the current
% folder.
%
% Run from the project's root after building:
%   octave-cli --path build/octave --path toolbox --path examples examples/measured.m

H = complex([0.9 0.3; -0.2 1.1], [0.2 -0.4; 0.5 -0.1]);
X = candidate_vectors(qam(16, 'gray'), 2);
snr_db = 15;
noise_power = 10 ^ (-snr_db / 10);
n = 20000;
frame = 1000;
offset = 1e-5;                                   % f*T_s
linewidths = [0 1e-6 3e-6 1e-5 3e-5 1e-4 3e-4];  % linewidth*T_s

sorvane_seed(1);
ideal = sorvane_rates(H, X, noise_power, 2, 'draws', 4000, 'batches', 20, 'rates', {'mi', 'gmi'});
fprintf('H = [0.9+0.2i 0.3-0.4i; -0.2+0.5i 1.1-0.1i], Gray 16-QAM on each antenna, SNR %g dB, %d samples\n', ...
        snr_db, n);
fprintf('in frames of %d, carrier offset f T_s = %g; H and Sigma estimated from the samples\n', frame, offset);
fprintf('ideal channel (sorvane_rates, 4000 draws): MI %.4f +- %.4f, GMI %.4f +- %.4f\n', ideal.mi, ideal.mi_se, ...
        ideal.gmi, ideal.gmi_se);
fprintf('%14s | %7s %7s %6s | %7s %7s %6s\n', 'linewidth T_s', 'MI', 'GMI', 'NGMI', 'MI s*', 'GMI s*', 's*');
% The symbols, noise and Wiener increments, drawn once.
rand('state', 1);
randn('state', 1);
sent = floor(rand(1, n) * size(X, 1)) + 1;
noise = sqrt(noise_power / 2) * complex(randn(2, n), randn(2, n));
w = randn(frame, n / frame);
received = H * X(sent, :).';
cases = [0 0; linewidths(:) offset * ones(numel(linewidths), 1)];
rates = zeros(size(cases, 1), 5);               % mi, gmi, mi and gmi with s optimised, s
tic;
for c = 1:size(cases, 1)
  phi = cumsum(w * sqrt(2 * pi * cases(c, 1)) + 2 * pi * cases(c, 2), 1);
  Y = (ones(2, 1) * exp(1i * phi(:).')) .* received + noise;
  r = sorvane_measured(Y, sent, X, 2);
  o = sorvane_measured(Y, sent, X, 2, 's', 'optimise');
  rates(c, :) = [r.mi r.gmi o.mi o.gmi o.s];
  if c == 1
    name = 'none';
  else
    name = sprintf('%g', cases(c, 1));
  end
  fprintf('%14s | %7.4f %7.4f %6.4f | %7.4f %7.4f %6.3f\n', name, r.mi, r.gmi, r.ngmi, rates(c, 3:5));
end
fprintf('in %.1f s\n', toc);

% sorvane_measured against measured_mc_octave on the same samples.
c64 = qam(64);
count = 1e6;
sent = floor(rand(1, count) * 64) + 1;
Y = c64(sent).' + sqrt(noise_power / 2) * complex(randn(1, count), randn(1, count));
times = zeros(1, 3);
for k = 1:3
  tic;
  r = sorvane_measured(Y, sent, c64, 1);
  times(k) = toc;
end
tic;
[mi_m, gmi_m] = measured_mc_octave(Y, sent, c64, 1);
time_m = toc;
fprintf('\nSISO 64-QAM, %g dB, %d samples, H and Sigma estimated:\n', snr_db, count);
fprintf('  sorvane_measured %.3f s (best of 3), measured_mc_octave %.3f s: %.1fx;', min(times), time_m, ...
        time_m / min(times));
fprintf(' MI %.6f and %.6f, GMI %.6f and %.6f\n', r.mi, mi_m, r.gmi, gmi_m);

warning('off', 'Octave:gnuplot-graphics');
fig = figure('visible', 'off');
x = linewidths(2:end);
semilogx(x, rates(3:end, 1), 'b-o', x, rates(3:end, 2), 'r-s', x, rates(3:end, 3), 'b:', x, rates(3:end, 4), 'r:', ...
         x, ideal.mi * ones(size(x)), 'b--', x, ideal.gmi * ones(size(x)), 'r--');
grid on;
xlim([x(1) x(end)]);
xlabel('linewidth x symbol period');
ylabel('bits per channel use');
title(sprintf('2 x 2 16-QAM, %g dB, carrier offset %g/T_s: Gaussian-metric receiver', snr_db, offset));
legend('MI, s = 1', 'GMI (Gray), s = 1', 'MI, s optimised', 'GMI, s optimised', 'MI, ideal channel', ...
       'GMI, ideal channel', 'location', 'southwest');
print(fig, '-dpng', 'measured.png');
close(fig);
fprintf('\nsaved measured.png\n');
