function s = slurm_test_study()
  % The study of the Slurm test: 64 realisations of 16-QAM on 2 x 2 at one
  % SNR, few draws, so that the whole array takes seconds.
  % With SORVANE_TEST_HOLD=t:FILE in the environment, array task t writes
  % its job id to FILE and then waits in Octave (at most 120 s), so that
  % the test can cancel it while it runs.
  s = ergodic_study();
  s.snr_db = 10;
  s.sim_num = 200;
  s.realisations = 64;
  s.channel_seed = 11;
  s.noise_seed = 4294967295 - 63;
  s.percentiles = [10 50];

  hold = getenv('SORVANE_TEST_HOLD');
  task = getenv('SLURM_ARRAY_TASK_ID');
  [t, file] = strtok(hold, ':');
  if ~isempty(task) && strcmp(t, task) && numel(file) > 1
    fid = fopen(file(2:end), 'w');
    fprintf(fid, '%s_%s\n', getenv('SLURM_ARRAY_JOB_ID'), task);
    fclose(fid);
    pause(120);
  end
end
