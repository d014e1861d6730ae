function slice = ergodic_slice(study_name, task, tasks, out_file, run)
  % ERGODIC_SLICE  One array task of the Slurm recipe: its share of the
  % realisations of a study, at every SNR point, saved to a file.
  %   slice = ergodic_slice(study_name, task, tasks, out_file, run) runs
  %   realisations floor((task - 1)*R/tasks) + 1 .. floor(task*R/tasks) of
  %   the study returned by the function study_name (see ergodic_study),
  %   task = 1..tasks, and saves the struct slice to out_file (a .mat file):
  %   slice.run (the string run, '' if not given), slice.task, slice.tasks,
  %   slice.realisations (K x 1), slice.snr_db, slice.measures and, for each
  %   measure, a K x P matrix of per-realisation rates (P SNR points).
  %   The slice is a function of task, tasks and the study alone, and the
  %   results of the realisations alone, not of the split.
  %
  %   See also ergodic_study, ergodic_merge, sorvane_ergodic.
  if nargin < 5
    run = '';
  end
  s = feval(study_name);
  R = s.realisations;
  if task < 1 || task > tasks || task ~= fix(task) || tasks ~= fix(tasks)
    error('ergodic_slice: task %g of %g: the task must be an integer from 1 to the number of tasks', task, tasks);
  end
  ks = (floor((task - 1) * R / tasks) + 1):floor(task * R / tasks);
  X = study_alphabet(s);
  if isfield(s, 'channel_file') && ~isempty(s.channel_file)
    data = load(s.channel_file);
    channels = data.H;
  else
    channels = @(k) rayleigh_channels(s.M, s.N, s.channel_seed, k) / sqrt(s.N);
  end
  slice.run = run;
  slice.task = task;
  slice.tasks = tasks;
  slice.realisations = ks(:);
  slice.snr_db = s.snr_db;
  slice.measures = s.measures;
  rates = zeros(numel(ks), numel(s.snr_db), numel(s.measures));
  for p = 1:numel(s.snr_db)
    if isempty(ks)
      break;
    end
    r = sorvane_ergodic(channels, X, 10 ^ (-s.snr_db(p) / 10), s.Ns, s.sim_num, s.noise_seed, ...
                        'realisations', ks, 'measures', s.measures);
    for m = 1:numel(s.measures)
      rates(:, p, m) = r.(s.measures{m}).per_realisation;
    end
  end
  for m = 1:numel(s.measures)
    slice.(s.measures{m}) = rates(:, :, m);
  end
  save(out_file, 'slice', '-v7');
end

function X = study_alphabet(s)
  switch s.alphabet
    case 'qam'
      c = qam(s.order);
    case 'psk'
      c = psk(s.order);
    otherwise
      error('ergodic_slice: unknown alphabet ''%s''', s.alphabet);
  end
  X = candidate_vectors(c, s.N);
end
