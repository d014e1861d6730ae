function s = slurm_test_study()
  % The study of the Slurm test: 64 realisations of 16-QAM on 2 x 2 at one
  % SNR, few draws, so that the whole array takes seconds.
  s = ergodic_study();
  s.snr_db = 10;
  s.sim_num = 200;
  s.realisations = 64;
  s.channel_seed = 11;
  s.noise_seed = 4294967295 - 63;
  s.percentiles = [10 50];
end
