% SHAPING  What Maxwell-Boltzmann shaping gains over uniform QAM on AWGN.
%
% For 16-QAM and 64-QAM (Gray labels) on the AWGN channel y = x + n, sweeps
% the SNR from 0 to 24 dB and computes, by the Gauss-Hermite rule
% (sorvane_rates, 'quadrature': no noise is drawn), the MI, the bit-metric
% rate (GMI) and the NGMI of uniform inputs and of Maxwell-Boltzmann inputs
% p(x) ~ exp(-nu |x|^2), each at the nu that maximises its MI at that SNR,
% the shaped points scaled to the same mean energy 1. The table gives the
% values and the entropy of the shaped input; the shaping gain is the SNR
% that uniform 64-QAM needs for 4 and for 5 bits less the SNR that shaped
% 64-QAM needs, both read off the curves (pchip through the 1 dB grid). The
% curves, with log2(1 + SNR), are saved as shaping.png in the current folder.
%
% Run from the project's root after building:
%   octave-cli --path build/octave --path toolbox --path examples examples/shaping.m

snr_db = 0:1:24;
orders = [16 64];
Q = 80;               % the rule's points per real dimension for the values
Q_search = 40;        % and for the search of nu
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
  fprintf('\n%d-QAM, Gray labels, AWGN, Gauss-Hermite rule with Q = %d (%d nodes)\n', orders(o), Q, Q ^ 2);
  fprintf('%6s | %8s %8s %6s | %6s %8s %8s %6s %7s | %8s\n', 'SNR dB', 'MI', 'GMI', 'NGMI', 'nu', 'MI', 'GMI', ...
          'NGMI', 'H(p)', 'log2(1+S)');
  for k = 1:numel(snr_db)
    np = 10 ^ (-snr_db(k) / 10);
    u = sorvane_rates(complex(1, 0), c, np, 1, 'quadrature', Q, 'rates', {'mi', 'gmi'});
    nu(k, o) = fminbnd(@(v) -mi_of(shaped(c, v, np, Q_search, 'mi')), 0, 12, optimset('TolX', 1e-4));
    s = shaped(c, nu(k, o), np, Q, {'mi', 'gmi'});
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

% The shaping gain of 64-QAM at 4 and 5 bits, for the MI and the GMI.
fprintf('\nShaping gain of 64-QAM (SNR for uniform - SNR for Maxwell-Boltzmann):\n');
for rate = [4 5]
  for f = 1:2
    need_u = interp1(uniform(:, f, 2), snr_db, rate, 'pchip');
    need_s = interp1(best(:, f, 2), snr_db, rate, 'pchip');
    fprintf('  %s = %d bits: uniform %.2f dB, shaped %.2f dB, gain %.2f dB (Gaussian %.2f dB)\n', ...
            upper(names{f}), rate, need_u, need_s, need_u - need_s, 10 * log10(2 ^ rate - 1));
  end
end
fprintf('%d curves of %d points in %.1f s\n', 2 * numel(orders), numel(snr_db), seconds);

warning('off', 'Octave:gnuplot-graphics');
fig = figure('visible', 'off');
plot(snr_db, log2(1 + 10 .^ (snr_db / 10)), 'k-');
hold on;
styles = {'b', 'r'};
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
             'MI, uniform 64-QAM', 'MI, shaped 64-QAM', 'GMI, shaped 64-QAM', 'location', 'northwest');
set(key, 'interpreter', 'none');
print(fig, '-dpng', 'shaping.png');
close(fig);
fprintf('\nsaved shaping.png\n');
