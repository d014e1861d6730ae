% SHAPING  What Maxwell-Boltzmann shaping gains over uniform QAM on AWGN.
%
% For 16-QAM, 64-QAM and 256-QAM (Gray labels) on the AWGN channel y = x + n, sweeps
% the SNR from 0 to 24 dB and computes, by the Gauss-Hermite rule
% (sorvane_rates, 'quadrature': no noise is drawn), the MI, the bit-metric
% rate (GMI) and the NGMI of uniform inputs and of Maxwell-Boltzmann inputs
% p(x) ~ exp(-nu |x|^2), each at the nu that maximises its MI at that SNR,
% the shaped points scaled to the same mean energy 1. The table gives the
% values and the entropy of the shaped input; the shaping gain is the SNR
% that uniform 64-QAM (or 256-QAM) needs for 4 and for 5 bits less the SNR
% that the shaped one needs, both read off the curves (pchip through the 1 dB grid). The
% curves, with log2(1 + SNR), are saved as shaping.png in the current folder.
% Then the same comparison on a 2 x 2 Rayleigh channel, by draws.
%
% Run from the project's root after building:
%   octave-cli --path build/octave --path toolbox --path examples examples/shaping.m

snr_db = 0:1:24;
orders = [16 64 256];
Q = [80 80 40];         % the rule's points per real dimension for the values
Q_search = [40 40 20];  % and for the search of nu (L^2 Q^2 terms a call)
% The MI of constellation c with Maxwell-Boltzmann priors at nu and noise
% power np: the points are left as they are and the noise scaled by their
% mean energy, which is the same as scaling the points to energy 1.
energy = @(c, p) sum(p .* abs(c) .^ 2);
shaped = @(c, nu, np, Q, rates) sorvane_rates(complex(1, 0), c, np * energy(c, maxwell_boltzmann(c, nu)), 1, ...
                                              'quadrature', Q, 'probs', maxwell_boltzmann(c, nu), 'rates', rates);
mi_of = @(r) r.mi;

names = {'mi', 'gmi', 'ngmi'};
uniform = zeros(numel(snr_db), 3, numel(orders));
best = uniform;
nu = zeros(numel(snr_db), numel(orders));
entropy = nu;
tic;
for o = 1:numel(orders)
  c = qam(orders(o), 'gray');
  fprintf('\n%d-QAM, Gray labels, AWGN, Gauss-Hermite rule with Q = %d (%d nodes)\n', orders(o), Q(o), Q(o) ^ 2);
  fprintf('%6s | %8s %8s %6s | %6s %8s %8s %6s %7s | %8s\n', 'SNR dB', 'MI', 'GMI', 'NGMI', 'nu', 'MI', 'GMI', ...
          'NGMI', 'H(p)', 'log2(1+S)');
  for k = 1:numel(snr_db)
    np = 10 ^ (-snr_db(k) / 10);
    u = sorvane_rates(complex(1, 0), c, np, 1, 'quadrature', Q(o), 'rates', {'mi', 'gmi'});
    nu(k, o) = fminbnd(@(v) -mi_of(shaped(c, v, np, Q_search(o), 'mi')), 0, 12, optimset('TolX', 1e-4));
    s = shaped(c, nu(k, o), np, Q(o), {'mi', 'gmi'});
    for f = 1:3
      uniform(k, f, o) = u.(names{f});
      best(k, f, o) = s.(names{f});
    end
    entropy(k, o) = s.entropy;
    fprintf('%6.1f | %8.4f %8.4f %6.4f | %6.3f %8.4f %8.4f %6.4f %7.4f | %8.4f\n', snr_db(k), u.mi, u.gmi, u.ngmi, ...
            nu(k, o), s.mi, s.gmi, s.ngmi, s.entropy, log2(1 + 1 / np));
  end
end
seconds = toc;

% The shaping gains of 64-QAM and 256-QAM at 4 and 5 bits, for the MI and
% the GMI.
fprintf('\nShaping gain (SNR for uniform - SNR for Maxwell-Boltzmann):\n');
for o = 2:3
  for rate = [4 5]
    for f = 1:2
      need_u = interp1(uniform(:, f, o), snr_db, rate, 'pchip');
      need_s = interp1(best(:, f, o), snr_db, rate, 'pchip');
      fprintf('  %d-QAM, %s = %d bits: uniform %.2f dB, shaped %.2f dB, gain %.2f dB (Gaussian %.2f dB)\n', ...
              orders(o), upper(names{f}), rate, need_u, need_s, need_u - need_s, 10 * log10(2 ^ rate - 1));
    end
  end
end
fprintf('%d curves of %d points in %.1f s\n', 2 * numel(orders), numel(snr_db), seconds);

% A 2 x 2 Rayleigh channel with 16-QAM on each antenna (Ns = 2, L = 256),
% uniform and Maxwell-Boltzmann on each antenna independently
% (candidate_probs) at the nu that maximises 16-QAM's MI on AWGN at the
% same SNR (the table above), by sorvane_ergodic over R seeded realisations
% with one sorvane_rates call each (paired MI, GMI and NGMI from the same
% draws). SNR is the total transmit energy over the noise power, 2 / np,
% with both inputs at mean energy 1 an antenna; the Gaussian input's
% ergodic rate E log2 det(I + (SNR/2) H H') over the same realisations.
R = 16;
draws = 100;
H = rayleigh_channels(2, 2, 20270103, 1:R);
c = qam(16, 'gray');
X = candidate_vectors(c, 2);
measures = {'rates_mi', 'rates_gmi', 'rates_ngmi'};
fprintf('\n2 x 2 Rayleigh, 16-QAM on each antenna, %d realisations of %d draws\n', R, draws);
fprintf('%6s | %8s %8s %6s | %6s %8s %8s %6s | %8s\n', 'SNR dB', 'MI', 'GMI', 'NGMI', 'nu', 'MI', 'GMI', 'NGMI', ...
        'Gaussian');
fprintf('%6s | %24s | %31s |\n', '', 'uniform', 'Maxwell-Boltzmann');
tic;
for snr = [5 10 15 20]
  np = 2 / 10 ^ (snr / 10);
  nu16 = nu(snr_db == snr, 1);
  p = maxwell_boltzmann(c, nu16);
  X_shaped = candidate_vectors(c / sqrt(energy(c, p)), 2);
  P = candidate_probs(p, 2);
  u = sorvane_ergodic(H, X, np, 2, draws, 1, 'measures', measures);
  s = sorvane_ergodic(H, X_shaped, np, 2, draws, 1, 'measures', measures, 'rates_options', {'probs', P});
  gaussian = 0;
  for k = 1:R
    gaussian = gaussian + log2(real(det(eye(2) + H(:, :, k) * H(:, :, k)' / np))) / R;
  end
  fprintf('%6.1f | %8.4f %8.4f %6.4f | %6.3f %8.4f %8.4f %6.4f | %8.4f\n', snr, u.rates_mi.ergodic, ...
          u.rates_gmi.ergodic, u.rates_ngmi.ergodic, nu16, s.rates_mi.ergodic, s.rates_gmi.ergodic, ...
          s.rates_ngmi.ergodic, gaussian);
end
fprintf('in %.1f s\n', toc);

warning('off', 'Octave:gnuplot-graphics');
fig = figure('visible', 'off');
plot(snr_db, log2(1 + 10 .^ (snr_db / 10)), 'k-');
hold on;
styles = {'b', 'r', 'g'};
for o = 1:numel(orders)
  plot(snr_db, uniform(:, 1, o), [styles{o}, '--']);
  plot(snr_db, best(:, 1, o), [styles{o}, '-']);
  plot(snr_db, best(:, 2, o), [styles{o}, ':']);
end
hold off;
grid on;
xlim([snr_db(1) snr_db(end)]);
ylim([0 9]);
xlabel('SNR (dB)');
ylabel('bits per channel use');
title('AWGN: uniform against Maxwell-Boltzmann QAM, Gauss-Hermite rule');
key = legend('log2(1 + SNR)', 'MI, uniform 16-QAM', 'MI, shaped 16-QAM', 'GMI, shaped 16-QAM', ...
             'MI, uniform 64-QAM', 'MI, shaped 64-QAM', 'GMI, shaped 64-QAM', ...
             'MI, uniform 256-QAM', 'MI, shaped 256-QAM', 'GMI, shaped 256-QAM', 'location', 'northwest');
set(key, 'interpreter', 'none');
print(fig, '-dpng', 'shaping.png');
close(fig);
fprintf('\nsaved shaping.png\n');
