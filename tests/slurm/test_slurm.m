function test_slurm(folder, array)
  % The merged results of the Slurm array against one serial
  % sorvane_ergodic call and a run on 4 Octave workers, bit for bit; the
  % serial call against plain seeded sorvane calls; the merge's refusals.
  s = slurm_test_study();
  data = load(fullfile(folder, ['ergodic_' array '.mat']));
  merged = data.merged;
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

  expect_true(isequal(merged.realisations, (1:R)'), 'merged realisations');
  for m = 1:numel(s.measures)
    name = s.measures{m};
    expect_true(isequal(hex(merged.(name)), hex(serial.(name).per_realisation)), ...
                '%s: the Slurm array and the serial call differ', name);
    expect_true(isequal(hex(workers.(name).per_realisation), hex(serial.(name).per_realisation)), ...
                '%s: 4 workers and the serial call differ', name);
    t = merged.summary{m, 1};
    expect_true(isequal(hex([t.ergodic t.se t.outage]), ...
                        hex([serial.(name).ergodic serial.(name).se serial.(name).outage])), ...
                '%s: the merged summary differs', name);
    printf('%-5s ergodic %.4f se %.4f outage %s: bit-identical serially, on 4 workers and through Slurm\n', ...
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

  % The merge refuses a missing slice, a realisation given twice, and one
  % outside the study.
  files = dir(fullfile(folder, ['slice_' array '_*.mat']));
  cases = {'missing', 'twice', 'outside'};
  for c = 1:numel(cases)
    scratch = tempname();
    mkdir(scratch);
    for f = 1:numel(files)
      copyfile(fullfile(folder, files(f).name), scratch);
    end
    if strcmp(cases{c}, 'missing')
      delete(fullfile(scratch, files(3).name));
      expected = 'files hold 56 realisations of 64: 8 missing \(first 17\)$';
    elseif strcmp(cases{c}, 'twice')
      copyfile(fullfile(folder, files(3).name), fullfile(scratch, ['slice_' array '_99.mat']));
      expected = ': 8 more than once \(first 17\)$';
    else
      data = load(fullfile(folder, files(8).name));
      slice = data.slice;
      slice.realisations = slice.realisations + 1;
      save(fullfile(scratch, files(8).name), 'slice', '-v7');
      expected = ': 1 missing \(first 57\), 1 outside 1..64$';
    end
    message = '';
    try
      ergodic_merge('slurm_test_study', scratch, array, fullfile(scratch, 'merged'));
    catch err
      message = err.message;
    end
    confirm_recursive_rmdir(false, 'local');
    rmdir(scratch, 's');
    expect_true(~isempty(regexp(message, expected, 'once')), 'merge with a slice %s: "%s"', cases{c}, message);
  end
  printf('slurm: passed\n');
end
