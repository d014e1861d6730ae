function test_slurm(folder, run, cut_folder, cut_run)
  % The merged results of two Slurm runs, one whose tasks all completed
  % (folder) and one whose task 5 was cancelled and rerun (cut_folder),
  % against one serial sorvane_ergodic call and a run on 4 Octave workers,
  % bit for bit; the serial call against plain seeded sorvane calls; the
  % merge's refusals.
  s = slurm_test_study();
  data = load(fullfile(folder, ['ergodic_' run '.mat']));
  merged = data.merged;
  data = load(fullfile(cut_folder, ['ergodic_' cut_run '.mat']));
  rerun = data.merged;
  X = candidate_vectors(qam(s.order), s.N);
  np = 10 ^ (-s.snr_db / 10);
  R = s.realisations;
  hex = @(v) num2hex(v(:));

  H = rayleigh_channels(s.M, s.N, s.channel_seed, 1:R) / sqrt(s.N);
  serial = sorvane_ergodic(H, X, np, s.Ns, s.sim_num, s.noise_seed, 'measures', s.measures, ...
                           'percentiles', s.percentiles);
  pkg load parallel
  parcellfun_set_nproc(0);
  tic;
  pararrayfun(4, @(k) k, 1:4, 'VerboseLevel', 0);
  startup = toc;
  workers = sorvane_ergodic(@(k) rayleigh_channels(s.M, s.N, s.channel_seed, k) / sqrt(s.N), X, np, s.Ns, s.sim_num, ...
                            s.noise_seed, 'realisations', 1:R, 'measures', s.measures, ...
                            'percentiles', s.percentiles, 'workers', 4);
  printf('serial %.2f s, 4 workers %.2f s (after %.2f s to start them)\n', serial.seconds, workers.seconds, startup);

  expect_true(isequal(merged.realisations, (1:R)') && isequal(rerun.realisations, (1:R)'), 'merged realisations');
  expect_true(strcmp(merged.run, run) && strcmp(rerun.run, cut_run), 'the merged runs are %s and %s', merged.run, rerun.run);
  for m = 1:numel(s.measures)
    name = s.measures{m};
    expect_true(isequal(hex(merged.(name)), hex(serial.(name).per_realisation)), ...
                '%s: the Slurm array and the serial call differ', name);
    expect_true(isequal(hex(rerun.(name)), hex(serial.(name).per_realisation)), ...
                '%s: the Slurm array with task 5 rerun and the serial call differ', name);
    expect_true(isequal(hex(workers.(name).per_realisation), hex(serial.(name).per_realisation)), ...
                '%s: 4 workers and the serial call differ', name);
    t = merged.summary{m, 1};
    u = rerun.summary{m, 1};
    expect_true(isequal(hex([t.ergodic t.se t.outage]), hex([u.ergodic u.se u.outage]), ...
                        hex([serial.(name).ergodic serial.(name).se serial.(name).outage])), ...
                '%s: the merged summary differs', name);
    printf(['%-5s ergodic %.4f se %.4f outage %s: bit-identical serially, on 4 workers and through Slurm, ' ...
            'also with a task rerun\n'], ...
           name, t.ergodic, t.se, sprintf('%.4f ', t.outage));
  end

  % Realisation k is sorvane on channel k after sorvane_seed(noise_seed + k - 1):
  % the first, a middle one and the last (whose seed is 2^32 - 1).
  for k = [1 29 R]
    sorvane_seed(s.noise_seed + k - 1);
    direct = sorvane(H(:, :, k), X, np, s.Ns, s.sim_num);
    expect_true(strcmp(num2hex(direct), num2hex(serial.mi.per_realisation(k))), ...
                'realisation %d is not sorvane after sorvane_seed(seed + %d)', k, k - 1);
  end

  % The merge refuses a missing slice, a slice of another run, and one
  % whose realisations are not those of its task.
  cases = {'missing', 'other run', 'shifted'};
  for c = 1:numel(cases)
    scratch = tempname();
    mkdir(scratch);
    copyfile(fullfile(folder, ['slice_' run '_*.mat']), scratch);
    third = fullfile(scratch, ['slice_' run '_3.mat']);
    data = load(third);
    slice = data.slice;
    if strcmp(cases{c}, 'missing')
      delete(third);
      expected = ['^ergodic_merge: 1 of 8 tasks left no slice of run ' run ' in .*: 3 \(task 3: realisations 17\.\.24\); ' ...
                  'rerun them \(sbatch --array=3 ergodic_array.sh slurm_test_study .*\) and merge again$'];
    elseif strcmp(cases{c}, 'other run')
      slice.run = [run 'x'];
      save(third, 'slice', '-v7');
      expected = ['^ergodic_merge: slice_' run '_3.mat in .* is not a slice of run ' run '$'];
    else
      slice.realisations = slice.realisations + 1;
      save(third, 'slice', '-v7');
      expected = ['^ergodic_merge: slice_' run '_3.mat holds realisations 18\.\.25, not 17\.\.24 of task 3 of 8$'];
    end
    message = '';
    try
      ergodic_merge('slurm_test_study', scratch, run, 8, fullfile(scratch, 'merged'));
    catch err
      message = err.message;
    end
    written = exist(fullfile(scratch, 'merged.txt'), 'file');
    confirm_recursive_rmdir(false, 'local');
    rmdir(scratch, 's');
    expect_true(~isempty(regexp(message, expected, 'once')) && ~written, 'merge with a slice %s: "%s"', cases{c}, message);
  end
  printf('slurm: passed\n');
end
