function result = mi_vs_snr_parallel(workers, sim_num, snr_db)
  % MI_VS_SNR_PARALLEL  The SNR sweep of mi_vs_snr, one task per point and
  % alphabet, run on parallel workers and serially, with the same bits.
  %   result = mi_vs_snr_parallel(workers, sim_num, snr_db) sweeps the fixed
  %   2 x 2 channel of mi_vs_snr with QPSK and 16-QAM (Ns = 2) over snr_db
  %   (default -10:2.5:30) with sim_num noise draws per point (default 2000),
  %   on `workers` parallel workers (default: the number of cores), then
  %   serially, prints the table and the speed-up, and checks that both runs
  %   give the same bits. result holds estimate, bound, serial_estimate,
  %   serial_bound, identical, parallel_seconds, startup_seconds (the
  %   workers' start, not in parallel_seconds) and serial_seconds.
  %
  %   Every task seeds the noise generator first, with base_seed + its index:
  %   fresh workers all start from the same generator state, so unseeded
  %   tasks would repeat each other's noise, and which task runs where would
  %   change the results. Seeded, a task's result depends on its index alone.
  %
  %   In GNU Octave the workers are those of the parallel package
  %   (pkg load parallel; pararrayfun). workers may also be the connections
  %   to a cluster of the same package's servers, from pconnect: the tasks
  %   then run through netarrayfun on the servers, which need the plug-ins
  %   and these examples on their path (reval('addpath(...)', conns(2:end))).
  %   In MATLAB they are a parfor loop over
  %   the same tasks, on a process pool (parpool('Processes')) whose workers
  %   have the plug-ins on their path; thread pools are not supported. The
  %   MATLAB branch is kept to parfor itself and has not been run here.
  if nargin < 1 || isempty(workers)
    workers = core_count();
  end
  if nargin < 2 || isempty(sim_num)
    sim_num = 2000;
  end
  if nargin < 3 || isempty(snr_db)
    snr_db = -10:2.5:30;
  end
  base_seed = 20261223;

  H = complex([0.9 0.3; -0.2 1.1], [0.2 -0.4; 0.5 -0.1]);
  H = H * sqrt(size(H, 1) / norm(H, 'fro') ^ 2);
  H = complex(real(H), imag(H));
  Ns = 2;
  names = {'QPSK', '16-QAM'};
  X = {candidate_vectors(qam(4), size(H, 2)), candidate_vectors(qam(16), size(H, 2))};
  points = numel(snr_db);
  tasks = points * numel(names);
  % Task k: SNR point task_point(k) of alphabet task_alphabet(k), seeded
  % with base_seed + k (the workers need a handle they can be sent, so the
  % task is an anonymous function over seeded_point). The larger alphabet's
  % tasks, hundreds of times longer, are handed out first.
  task_point = repmat(1:points, 1, numel(names));
  task_alphabet = kron(numel(names):-1:1, ones(1, points));
  task_noise = 10 .^ (-snr_db(task_point) / 10);
  run_task = @(k) seeded_point(base_seed + k, H, X{task_alphabet(k)}, task_noise(k), Ns, sim_num);

  % The parallel run, after the workers have started (Octave's parallel
  % package starts them on first use and keeps them).
  startup_seconds = 0;
  if exist('OCTAVE_VERSION', 'builtin') ~= 0 && isnumeric(workers)
    pkg('load', 'parallel');
    tic;
    pararrayfun(workers, @(k) k, 1:workers, 'VerboseLevel', 0);
    startup_seconds = toc;
  end
  tic;
  if exist('OCTAVE_VERSION', 'builtin') ~= 0
    pkg('load', 'parallel');
    if isnumeric(workers)
      parts = pararrayfun(workers, run_task, 1:tasks, 'UniformOutput', false, 'VerboseLevel', 0);
    else
      parts = netarrayfun(workers, run_task, 1:tasks, 'UniformOutput', false);
    end
    parallel_out = vertcat(parts{:});
  else
    parallel_out = zeros(tasks, 2);
    parfor k = 1:tasks
      parallel_out(k, :) = run_task(k);
    end
  end
  parallel_seconds = toc;

  % The same tasks, one after the other, in this process.
  tic;
  serial_out = zeros(tasks, 2);
  for k = 1:tasks
    serial_out(k, :) = run_task(k);
  end
  serial_seconds = toc;

  % Rows: SNR points; columns: alphabets in the order of names.
  by_point = @(v) fliplr(reshape(v, points, numel(names)));
  result.estimate = by_point(parallel_out(:, 1));
  result.bound = by_point(parallel_out(:, 2));
  result.serial_estimate = by_point(serial_out(:, 1));
  result.serial_bound = by_point(serial_out(:, 2));
  result.identical = isequal(typecast(parallel_out(:), 'uint64'), typecast(serial_out(:), 'uint64'));
  result.parallel_seconds = parallel_seconds;
  result.startup_seconds = startup_seconds;
  result.serial_seconds = serial_seconds;

  fprintf('2 x 2 channel, Ns = %d, %d noise draws per point, seeds %d + task\n\n', Ns, sim_num, base_seed);
  fprintf('%8s | %-19s | %-19s\n', '', names{1}, names{2});
  fprintf('%8s | %9s %9s | %9s %9s\n', 'SNR dB', 'estimate', 'bound', 'estimate', 'bound');
  for p = 1:points
    fprintf('%8.1f | %9.4f %9.4f | %9.4f %9.4f\n', snr_db(p), result.estimate(p, 1), result.bound(p, 1), ...
            result.estimate(p, 2), result.bound(p, 2));
  end
  if isnumeric(workers)
    where = sprintf('%d workers', workers);
  else
    where = 'cluster';
  end
  fprintf('\n%d tasks: %s %.2f s (after %.2f s to start them), serial %.2f s, speed-up %.1fx\n', ...
          tasks, where, parallel_seconds, startup_seconds, serial_seconds, serial_seconds / parallel_seconds);
  if result.identical
    fprintf('parallel and serial results: bit-identical\n');
  else
    fprintf('parallel and serial results: DIFFERENT\n');
  end
end

function n = core_count()
  if exist('OCTAVE_VERSION', 'builtin') ~= 0
    n = nproc();
  else
    n = feature('numcores');
  end
end
