function merged = ergodic_merge(study_name, folder, job_id, out_prefix)
  % ERGODIC_MERGE  The merge job of the Slurm recipe: assembles the slice
  % files of one array job, checks them, and writes the table.
  %   merged = ergodic_merge(study_name, folder, job_id, out_prefix) loads
  %   folder/slice_<job_id>_*.mat, checks that every realisation 1..R of
  %   the study is there exactly once, and writes out_prefix.mat (the struct
  %   merged: realisations 1..R, snr_db, measures, the R x P matrix of each
  %   measure, in the order of the realisations, and summary{m, p}, the
  %   ergodic_summary of measure m at SNR point p) and out_prefix.txt, the
  %   table of ergodic rates, their standard errors and outage rates.
  %
  %   See also ergodic_study, ergodic_slice, ergodic_summary.
  s = feval(study_name);
  R = s.realisations;
  listing = dir(fullfile(folder, sprintf('slice_%s_*.mat', num2str(job_id))));
  if isempty(listing)
    error('ergodic_merge: no slice files slice_%s_*.mat in %s', num2str(job_id), folder);
  end
  ks = zeros(0, 1);
  parts = cell(1, numel(listing));
  for f = 1:numel(listing)
    data = load(fullfile(folder, listing(f).name));
    parts{f} = data.slice;
    ks = [ks; parts{f}.realisations(:)];
  end
  counts = accumarray(ks(ks >= 1 & ks <= R & ks == fix(ks)), 1, [R 1]);
  missing = find(counts == 0);
  repeated = find(counts > 1);
  faults = {};
  if ~isempty(missing)
    faults{end + 1} = sprintf('%d missing (first %d)', numel(missing), missing(1));
  end
  if ~isempty(repeated)
    faults{end + 1} = sprintf('%d more than once (first %d)', numel(repeated), repeated(1));
  end
  if numel(ks) ~= sum(counts)
    faults{end + 1} = sprintf('%d outside 1..%d', numel(ks) - sum(counts), R);
  end
  if ~isempty(faults)
    error('ergodic_merge: %d slice files hold %d realisations of %d: %s', numel(listing), numel(ks), R, ...
          strjoin(faults, ', '));
  end

  P = numel(s.snr_db);
  merged.realisations = (1:R).';
  merged.snr_db = s.snr_db;
  merged.measures = s.measures;
  merged.summary = cell(numel(s.measures), P);
  for m = 1:numel(s.measures)
    rates = zeros(R, P);
    for f = 1:numel(parts)
      rates(parts{f}.realisations, :) = parts{f}.(s.measures{m});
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
  write_table(fid, s, merged, numel(listing));
  fclose(fid);
  write_table(1, s, merged, numel(listing));
end

function write_table(fid, s, merged, files)
  fprintf(fid, '%d realisations of %d x %d %d-%s, Ns = %d, %d draws each, %d slice files\n', ...
          s.realisations, s.M, s.N, s.order, upper(s.alphabet), s.Ns, s.sim_num, files);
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
