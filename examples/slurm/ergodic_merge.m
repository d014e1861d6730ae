function merged = ergodic_merge(study_name, folder, run, tasks, out_prefix)
  % ERGODIC_MERGE  The merge job of the Slurm recipe: assembles the slice
  % files of one run, checks them, and writes the table.
  %   merged = ergodic_merge(study_name, folder, run, tasks, out_prefix)
  %   loads folder/slice_<run>_<t>.mat of every task t = 1..tasks, checks
  %   that each is of this run and holds the realisations of task t (see
  %   ergodic_slice), so that together they hold 1..R once, and writes
  %   out_prefix.mat (the struct merged: run, realisations 1..R, snr_db,
  %   measures, the R x P matrix of each measure, in the order of the
  %   realisations, and summary{m, p}, the ergodic_summary of measure m at
  %   SNR point p) and out_prefix.txt, the table of ergodic rates, their
  %   standard errors and outage rates, whose first line names the run.
  %   A task without its slice is named, with its realisations, and the
  %   merge writes nothing.
  %
  %   See also ergodic_study, ergodic_slice, ergodic_summary.
  s = feval(study_name);
  R = s.realisations;
  first = @(t) floor((t - 1) * R / tasks) + 1;
  last = @(t) floor(t * R / tasks);
  parts = cell(1, tasks);
  missing = zeros(1, 0);
  for t = 1:tasks
    name = sprintf('slice_%s_%d.mat', run, t);
    file = fullfile(folder, name);
    if exist(file, 'file') ~= 2
      missing(end + 1) = t;
      continue;
    end
    data = load(file);
    slice = data.slice;
    if ~isfield(slice, 'run') || ~strcmp(slice.run, run)
      error('ergodic_merge: %s in %s is not a slice of run %s', name, folder, run);
    end
    if ~isequal(slice.realisations(:), (first(t):last(t)).')
      error('ergodic_merge: %s holds realisations %s, not %s of task %d of %d', name, ...
            span(slice.realisations), span(first(t):last(t)), t, tasks);
    end
    parts{t} = slice;
  end
  if ~isempty(missing)
    t = missing(1);
    list = array_list(missing);
    error(['ergodic_merge: %d of %d tasks left no slice of run %s in %s: %s (task %d: realisations %s); ' ...
           'rerun them (sbatch --array=%s ergodic_array.sh %s %s) and merge again'], ...
          numel(missing), tasks, run, folder, list, t, span(first(t):last(t)), list, study_name, folder);
  end

  P = numel(s.snr_db);
  merged.run = run;
  merged.realisations = (1:R).';
  merged.snr_db = s.snr_db;
  merged.measures = s.measures;
  merged.summary = cell(numel(s.measures), P);
  for m = 1:numel(s.measures)
    rates = zeros(R, P);
    for t = 1:tasks
      rates(parts{t}.realisations, :) = parts{t}.(s.measures{m});
    end
    merged.(s.measures{m}) = rates;
    for p = 1:P
      merged.summary{m, p} = ergodic_summary(rates(:, p), s.percentiles);
    end
  end
  save([out_prefix '.mat'], 'merged', '-v7');

  fid = fopen([out_prefix '.txt'], 'w');
  if fid < 0
    error('ergodic_merge: cannot write %s.txt', out_prefix);
  end
  write_table(fid, s, merged, tasks);
  fclose(fid);
  write_table(1, s, merged, tasks);
end

function write_table(fid, s, merged, tasks)
  fprintf(fid, 'run %s: %d realisations of %d x %d %d-%s, Ns = %d, %d draws each, %d tasks\n', ...
          merged.run, s.realisations, s.M, s.N, s.order, upper(s.alphabet), s.Ns, s.sim_num, tasks);
  fprintf(fid, '%-7s %7s %9s %9s', 'measure', 'SNR dB', 'ergodic', 'se');
  for q = 1:numel(s.percentiles)
    fprintf(fid, ' %9s', sprintf('out %g%%', s.percentiles(q)));
  end
  fprintf(fid, '\n');
  for m = 1:numel(s.measures)
    for p = 1:numel(s.snr_db)
      t = merged.summary{m, p};
      fprintf(fid, '%-7s %7.1f %9.4f %9.4f', s.measures{m}, s.snr_db(p), t.ergodic, t.se);
      fprintf(fid, ' %9.4f', t.outage);
      fprintf(fid, '\n');
    end
  end
end

function text = span(ks)
  % Realisations a..b as 'a..b' (a slice is a run of consecutive indices).
  if isempty(ks)
    text = 'none';
  elseif numel(ks) == 1
    text = sprintf('%d', ks(1));
  else
    text = sprintf('%d..%d', ks(1), ks(end));
  end
end

function text = array_list(ts)
  % Ascending task indices in the form of sbatch --array: 2,5-7.
  pieces = {};
  k = 1;
  while k <= numel(ts)
    j = k;
    while j < numel(ts) && ts(j + 1) == ts(j) + 1
      j = j + 1;
    end
    if j == k
      pieces{end + 1} = sprintf('%d', ts(k));
    else
      pieces{end + 1} = sprintf('%d-%d', ts(k), ts(j));
    end
    k = j + 1;
  end
  text = strjoin(pieces, ',');
end
