function result = ergodic(workers, realisations, sim_num, snr_db)
  % ERGODIC  Ergodic and 10 % outage rates of a 2 x 2 Rayleigh fading
  % channel against the SNR, for QPSK and 16-QAM with Gray labels: the
  % mutual information (sorvane), the BICM rate (sorvane_gmi) and the lower
  % bound (sorvane_floor), saved as ergodic.png.
  %   result = ergodic(workers, realisations, sim_num, snr_db) runs
  %   sorvane_ergodic on `realisations` channels (default 200) from
  %   rayleigh_channels, with sim_num noise draws each (default 200), at
  %   the SNRs snr_db (default -10:5:30), on `workers` workers (default: the
  %   number of cores, at most 8; 0 runs serially), prints the table and
  %   writes ergodic.png in the current folder. Every SNR point and alphabet
  %   sees the same channels and, realisation by realisation, the same seed.
  %   result holds snr_db, names (the alphabets), measures, and for each
  %   the P x 2 matrices ergodic, se and outage (rows: SNR points, columns:
  %   alphabets), in fields named by the measure, and seconds.
  %
  %   The channels have i.i.d. CN(0, 1/2) entries (rayleigh_channels scaled
  %   by 1/sqrt(2)), so that with unit-energy symbols on both transmit
  %   antennas each receive antenna sees a mean signal power of 1 and the
  %   SNR is 1/noise_power, as in mi_vs_snr.
  %
  % Run from the project's root after building:
  %   octave-cli --path build/octave --path toolbox --path examples --eval ergodic
  if nargin < 1 || isempty(workers)
    if exist('OCTAVE_VERSION', 'builtin') ~= 0
      workers = min(nproc(), 8);
    else
      workers = min(feature('numcores'), 8);
    end
  end
  if nargin < 2 || isempty(realisations)
    realisations = 200;
  end
  if nargin < 3 || isempty(sim_num)
    sim_num = 200;
  end
  if nargin < 4 || isempty(snr_db)
    snr_db = -10:5:30;
  end
  channel_seed = 2027;
  noise_seed = 1;
  Ns = 2;
  names = {'QPSK', '16-QAM'};
  alphabets = {qam(4, 'gray'), qam(16, 'gray')};
  measures = {'mi', 'gmi', 'floor'};
  labels = {'MI', 'GMI, Gray labels', 'bound'};
  channels = @(k) rayleigh_channels(2, 2, channel_seed, k) / sqrt(2);
  P = numel(snr_db);

  started = tic;
  for m = 1:numel(measures)
    empty.ergodic = zeros(P, numel(names));
    empty.se = zeros(P, numel(names));
    empty.outage = zeros(P, numel(names));
    result.(measures{m}) = empty;
  end
  for a = 1:numel(names)
    X = candidate_vectors(alphabets{a}, 2);
    for p = 1:P
      r = sorvane_ergodic(channels, X, 10 ^ (-snr_db(p) / 10), Ns, sim_num, noise_seed, ...
                          'realisations', 1:realisations, 'measures', measures, 'percentiles', 10, ...
                          'workers', workers);
      for m = 1:numel(measures)
        t = result.(measures{m});
        t.ergodic(p, a) = r.(measures{m}).ergodic;
        t.se(p, a) = r.(measures{m}).se;
        t.outage(p, a) = r.(measures{m}).outage;
        result.(measures{m}) = t;
      end
    end
  end
  result.seconds = toc(started);
  result.snr_db = snr_db;
  result.names = names;
  result.measures = measures;

  fprintf('2 x 2 Rayleigh fading, Ns = %d, %d realisations, %d noise draws each; rates in bits per channel use\n', ...
          Ns, realisations, sim_num);
  fprintf('ergodic: the mean over the realisations (+- its standard error); out 10%%: the 10 %% outage rate\n\n');
  fprintf('%7s', '');
  for a = 1:numel(names)
    fprintf(' | %-62s', [names{a} ': MI, GMI, bound']);
  end
  fprintf('\n%7s', 'SNR dB');
  for a = 1:numel(names)
    fprintf(' | %17s %8s %8s %8s %8s %8s', 'ergodic MI', 'out 10%', 'GMI', 'out 10%', 'bound', 'out 10%');
  end
  fprintf('\n');
  for p = 1:P
    fprintf('%7.1f', snr_db(p));
    for a = 1:numel(names)
      fprintf(' | %7.4f +- %.4f %8.4f %8.4f %8.4f %8.4f %8.4f', result.mi.ergodic(p, a), result.mi.se(p, a), ...
              result.mi.outage(p, a), result.gmi.ergodic(p, a), result.gmi.outage(p, a), ...
              result.floor.ergodic(p, a), result.floor.outage(p, a));
    end
    fprintf('\n');
  end
  fprintf('\n%d points in %.1f s on %d workers\n', numel(names) * P, result.seconds, workers);

  if exist('OCTAVE_VERSION', 'builtin') ~= 0
    warning('off', 'Octave:gnuplot-graphics');
  end
  f = figure('visible', 'off');
  colours = {'b', 'r'};
  styles = {'-o', '-x', '--'};
  panels = {'ergodic', 'outage'};
  titles = {'ergodic rate', '10 % outage rate'};
  for q = 1:2
    subplot(1, 2, q);
    hold on;
    keys = {};
    for a = 1:numel(names)
      for m = 1:numel(measures)
        t = result.(measures{m});
        rates = t.(panels{q});
        plot(snr_db, rates(:, a), [colours{a} styles{m}]);
        keys{end + 1} = [names{a} ' ' labels{m}];
      end
    end
    hold off;
    grid on;
    xlabel('SNR (dB)');
    ylabel('bits per channel use');
    title(sprintf('2 x 2 Rayleigh, %s', titles{q}));
    % Room above the rates for the key.
    ylim([-1 12]);
    set(gca, 'ytick', 0:2:8);
    key = legend(keys, 'location', 'northwest');
    set(key, 'interpreter', 'none');
  end
  set(f, 'PaperUnits', 'inches', 'PaperPosition', [0 0 12 5]);
  print(f, '-dpng', '-r100', 'ergodic.png');
  close(f);
  fprintf('saved ergodic.png\n');
end
