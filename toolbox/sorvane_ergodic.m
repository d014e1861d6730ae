function r = sorvane_ergodic(channels, sym_mod_mat, noise_power, Ns, sim_num, seed, varargin)
  % SORVANE_ERGODIC  Ergodic and outage rates over many channel realisations.
  %   r = sorvane_ergodic(channels, sym_mod_mat, noise_power, Ns, sim_num, seed)
  %   runs sorvane on every realisation channels(:, :, k) of an M x N x R
  %   array, with sim_num noise draws each, and returns a struct (below).
  %   The other inputs are those of sorvane. Realisation k is seeded with
  %   sorvane_seed(seed + k - 1) just before its call, so its result depends
  %   on k alone: any split of the realisations over workers, array tasks
  %   or machines gives the same bits. seed + R - 1 must not pass 2^32 - 1.
  %
  %   r = sorvane_ergodic(..., name, value, ...) with the options
  %     'realisations'  the indices k to run (default 1:R), for one task's
  %                     slice; each is still seeded with seed + k - 1.
  %                     Distinct positive integers, at least one, none
  %                     past R: an empty slice is refused, not read as all.
  %     'measures'      a name or a cell of distinct names, each a char
  %                     row vector, default {'mi'}: 'mi' (sorvane),
  %                     'gmi' (sorvane_gmi, the BICM rate, with its default
  %                     labels: candidate i carries i - 1, so candidates
  %                     from qam(M, 'gray') are Gray labelled) and 'floor'
  %                     (sorvane_floor, the lower bound, which draws no
  %                     noise); and 'rates_mi', 'rates_gmi', 'rates_ngmi',
  %                     'rates_bound': the fields mi, gmi, ngmi and bound
  %                     of sorvane_rates, from one call per realisation for
  %                     all of them (paired), with sim_num draws or with
  %                     the quadrature of 'rates_options'.
  %     'rates_options' a cell of name-value options of sorvane_rates for
  %                     the rates_ measures (default {}): 'probs', 'labels',
  %                     and 'quadrature' Q in place of the sim_num draws.
  %                     'draws', 'batches' and 'rates' are refused: sim_num
  %                     gives the draws, measures the rates, and the spread
  %                     over realisations the standard error.
  %     'percentiles'   the outage percentiles (default 10), at least one,
  %                     each a real number from 0 to 100 (not NaN).
  %     'workers'       0 (default): serially, here; n >= 1: on n workers,
  %                     Octave's parallel package (pkg load parallel;
  %                     parcellfun) or MATLAB's parfor on the current
  %                     process pool (parpool('Processes')), whose workers
  %                     need the plug-ins and this folder on their path.
  %   channels may also be a function handle f with f(k) the M x N x
  %   numel(k) realisations k, for example @(k) rayleigh_channels(2, 2, 7, k),
  %   which lets a task make its own slice; 'realisations' is then required.
  %   An M x N x 0 array holds no realisation and is refused.
  %
  %   The struct r holds realisations (the K x 1 indices run), seeds (K x 1,
  %   seed + k - 1), measures, percentiles, seconds (the wall time), and for
  %   every measure a field of that name with the fields of ergodic_summary:
  %     r.mi.per_realisation  the K x 1 estimates, bits per channel use;
  %     r.mi.ergodic          their mean, the ergodic rate;
  %     r.mi.se               its standard error, std/sqrt(K);
  %     r.mi.outage           the rates at the percentiles (the outage rates).
  %
  %   The standard error: each estimate is the realisation's rate plus the
  %   error of its noise draws, and with a seed of its own per realisation
  %   these errors are independent. The spread across realisations holds
  %   both, var = var_H + s2/sim_num (var_H: of the rate over the channels;
  %   s2: the variance of one draw, which sorvane_se estimates on one
  %   realisation), so se = sqrt((var_H + s2/sim_num)/K) already accounts
  %   for the noise draws' error; no term is to be added. For a target se,
  %   K = (var_H + s2/sim_num)/se^2 realisations. The outage rates, unlike
  %   the mean, need each estimate good on its own: sqrt(s2/sim_num) well
  %   below the spread sqrt(var_H).
  %
  %   Example:
  %     H = rayleigh_channels(2, 2, 7, 1:200);
  %     X = candidate_vectors(qam(16), 2);
  %     r = sorvane_ergodic(H, X, 0.1, 2, 200, 1, 'measures', {'mi', 'floor'});
  %     fprintf('%.4f +- %.4f, 10 %% outage %.4f\n', r.mi.ergodic, r.mi.se, r.mi.outage);
  %   and shaped 16-QAM by quadrature, MI and GMI of one call a realisation:
  %     P = candidate_probs(maxwell_boltzmann(qam(16), 0.5), 2);
  %     s = sorvane_ergodic(H, X, 0.1, 2, 0, 1, 'measures', {'rates_mi', 'rates_gmi'}, ...
  %                         'rates_options', {'probs', P, 'quadrature', 6});
  %     fprintf('MI %.4f, GMI %.4f\n', s.rates_mi.ergodic, s.rates_gmi.ergodic);
  %
  %   See also rayleigh_channels, ergodic_summary, sorvane, sorvane_gmi,
  %   sorvane_floor, sorvane_rates, sorvane_seed, sorvane_se.
  if nargin < 6
    error('sorvane_ergodic: expected at least 6 inputs: channels, sym_mod_mat, noise_power, Ns, sim_num, seed');
  end
  if mod(numel(varargin), 2) ~= 0
    error('sorvane_ergodic: options come in name, value pairs');
  end
  realisations = [];
  realisations_given = false;
  measures = {'mi'};
  percentiles = 10;
  workers = 0;
  rates_options = {};
  for k = 1:2:numel(varargin)
    name = varargin{k};
    value = varargin{k + 1};
    if ~ischar(name)
      error('sorvane_ergodic: an option name must be a string');
    end
    switch lower(name)
      case 'realisations'
        realisations = value;
        realisations_given = true;
      case 'measures'
        measures = value;
      case 'percentiles'
        percentiles = value;
      case 'workers'
        workers = value;
      case 'rates_options'
        rates_options = value;
      otherwise
        error('sorvane_ergodic: unknown option ''%s''', name);
    end
  end
  if ischar(measures)
    measures = {measures};
  end
  known = {'mi', 'gmi', 'floor', 'rates_mi', 'rates_gmi', 'rates_ngmi', 'rates_bound'};
  % A char matrix is no name: ismember and the struct fields below would
  % read its first row alone.
  if iscell(measures) && ~all(cellfun(@(m) ischar(m) && (isempty(m) || isrow(m)), measures(:)))
    error('sorvane_ergodic: measures must be a name or a cell of names, each a char row vector such as ''mi''');
  end
  if ~iscell(measures) || isempty(measures) || ...
     ~all(ismember(measures, known)) || numel(unique(measures)) ~= numel(measures)
    error('sorvane_ergodic: measures must be a cell of distinct names from: %s', strjoin(known, ', '));
  end
  if ~isnumeric(percentiles) || ~isreal(percentiles) || isempty(percentiles) || ...
     any(percentiles(:) < 0) || any(percentiles(:) > 100)
    error('sorvane_ergodic: percentiles must lie between 0 and 100');
  end
  if any(isnan(percentiles(:)))
    error('sorvane_ergodic: percentiles must lie between 0 and 100, not NaN');
  end
  check_rates_options(rates_options);
  if ~isnumeric(workers) || ~isscalar(workers) || ~isreal(workers) || workers ~= fix(workers) || workers < 0
    error('sorvane_ergodic: workers must be 0 (serial) or a positive integer');
  end

  is_handle = isa(channels, 'function_handle');
  if ~is_handle && size(channels, 3) == 0
    dims = sprintf(' x %d', size(channels));
    error('sorvane_ergodic: the channel array has no realisations: channels is %s', dims(4:end));
  end
  if ~realisations_given
    if is_handle
      error('sorvane_ergodic: with channels a function handle, give ''realisations''');
    end
    realisations = 1:size(channels, 3);
  end
  if isempty(realisations)
    error('sorvane_ergodic: realisations must not be empty');
  end
  if ~isnumeric(realisations) || ~isreal(realisations) || ~all(isfinite(realisations(:))) || ...
     any(realisations(:) ~= fix(realisations(:))) || any(realisations(:) < 1)
    error('sorvane_ergodic: realisations must be positive integers');
  end
  realisations = double(realisations(:));
  sorted = sort(realisations);
  repeated = sorted([false; diff(sorted) == 0]);
  if ~isempty(repeated)
    error('sorvane_ergodic: realisations must be distinct: %d appears more than once', repeated(1));
  end
  if ~is_handle && any(realisations > size(channels, 3))
    error('sorvane_ergodic: realisations past the %d of channels', size(channels, 3));
  end
  if ~isnumeric(seed) || ~isscalar(seed) || ~isreal(seed) || seed ~= fix(seed) || seed < 0 || ...
     seed + max(realisations) - 1 > 4294967295
    error('sorvane_ergodic: seed + k - 1 must be an integer from 0 to 2^32 - 1 for every realisation k');
  end
  if is_handle
    H = channels(realisations.');
  else
    H = channels(:, :, realisations);
  end
  K = numel(realisations);
  if size(H, 3) ~= K
    error('sorvane_ergodic: the channel function gave %d realisations for %d indices', size(H, 3), K);
  end
  seeds = seed + realisations - 1;

  started = tic;
  values = zeros(K, numel(measures));
  if workers == 0
    for k = 1:K
      values(k, :) = realisation_values(H(:, :, k), sym_mod_mat, noise_power, Ns, sim_num, seeds(k), measures, ...
                                        rates_options);
    end
  elseif exist('OCTAVE_VERSION', 'builtin') ~= 0
    % The parallel package's workers see no subfunction of this file: each
    % task is this function on one realisation, whose seed is then its own.
    pkg('load', 'parallel');
    pages = cell(1, K);
    for k = 1:K
      pages{k} = H(:, :, k);
    end
    task = @(Hk, sk) sorvane_ergodic(Hk, sym_mod_mat, noise_power, Ns, sim_num, sk, 'measures', measures, ...
                                     'rates_options', rates_options);
    parts = parcellfun(workers, task, pages, num2cell(seeds.'), 'UniformOutput', false, 'VerboseLevel', 0);
    for k = 1:K
      for m = 1:numel(measures)
        values(k, m) = parts{k}.(measures{m}).per_realisation;
      end
    end
  else
    parfor (k = 1:K, workers)
      values(k, :) = realisation_values(H(:, :, k), sym_mod_mat, noise_power, Ns, sim_num, seeds(k), measures, ...
                                        rates_options);
    end
  end

  r.realisations = realisations;
  r.seeds = seeds;
  r.measures = measures;
  r.percentiles = percentiles(:).';
  for m = 1:numel(measures)
    r.(measures{m}) = ergodic_summary(values(:, m), percentiles);
  end
  r.seconds = toc(started);
end

function check_rates_options(options)
  % Name-value pairs for sorvane_rates, which checks their values; the
  % names that sorvane_ergodic sets itself are refused here.
  if ~iscell(options) || mod(numel(options), 2) ~= 0
    error('sorvane_ergodic: rates_options must be a cell of name, value pairs of sorvane_rates');
  end
  for k = 1:2:numel(options)
    if ~ischar(options{k})
      error('sorvane_ergodic: rates_options must be a cell of name, value pairs of sorvane_rates');
    end
    if any(strcmpi(options{k}, {'draws', 'batches', 'rates'}))
      error('sorvane_ergodic: rates_options must not hold ''%s'': sim_num gives the draws, measures the rates', ...
            options{k});
    end
  end
end

function r = realisation_rates(H, X, noise_power, Ns, sim_num, measures, options)
  % One sorvane_rates call for every rates_ measure: sim_num draws unless
  % the options ask for quadrature.
  asked = {};
  names = {'mi', 'gmi', 'bound'};
  for k = 1:numel(names)
    if any(strcmp(['rates_', names{k}], measures)) || (k == 2 && any(strcmp('rates_ngmi', measures)))
      asked{end + 1} = names{k};
    end
  end
  quadrature = any(strcmpi('quadrature', options(1:2:end)));
  if quadrature
    r = sorvane_rates(H, X, noise_power, Ns, options{:}, 'rates', asked);
  else
    r = sorvane_rates(H, X, noise_power, Ns, 'draws', sim_num, options{:}, 'rates', asked);
  end
end

function v = realisation_values(H, X, noise_power, Ns, sim_num, seed, measures, rates_options)
  % A measure that draws noise is seeded just before its call, so that
  % every such measure of a realisation sees the same noise. A page whose
  % imaginary parts are all zero comes out of indexing stored as real.
  H = complex(real(H), imag(H));
  v = zeros(1, numel(measures));
  if any(strncmp('rates_', measures, 6))
    sorvane_seed(seed);
    rates = realisation_rates(H, X, noise_power, Ns, sim_num, measures, rates_options);
  end
  for m = 1:numel(measures)
    switch measures{m}
      case 'mi'
        sorvane_seed(seed);
        v(m) = sorvane(H, X, noise_power, Ns, sim_num);
      case 'gmi'
        sorvane_seed(seed);
        v(m) = sorvane_gmi(H, X, noise_power, Ns, sim_num);
      case 'floor'
        v(m) = sorvane_floor(H, X, noise_power, Ns);
      otherwise
        v(m) = rates.(measures{m}(7:end));
    end
  end
end
