function s = ergodic_study()
  % ERGODIC_STUDY  The study that the Slurm recipe runs: edit it, or write
  % a function of your own that returns the same fields and name it to the
  % scripts (submit.sh STUDY ...).
  %   s.M, s.N          receive and transmit dimensions of a realisation;
  %   s.Ns              streams per channel use (here T = 1);
  %   s.alphabet        'qam' or 'psk', of order s.order, on each stream;
  %   s.snr_db          the SNR points, noise_power = 10^(-snr_db/10);
  %   s.sim_num         noise draws per realisation and point;
  %   s.realisations    R, the number of channel realisations;
  %   s.channel_seed    the seed of rayleigh_channels (every task makes its
  %                     own slice; the entries are scaled to CN(0, 1/N), so
  %                     that each receive antenna sees a mean signal power
  %                     of 1 and the SNR is 1/noise_power), or
  %   s.channel_file    a .mat file holding an M x N x R array H (then
  %                     channel_seed is not used);
  %   s.noise_seed      the seed of sorvane_ergodic: realisation k draws its
  %                     noise after sorvane_seed(noise_seed + k - 1);
  %   s.measures        the measures of sorvane_ergodic;
  %   s.percentiles     the outage percentiles.
  %
  %   See also ergodic_slice, ergodic_merge, sorvane_ergodic.
  s.M = 2;
  s.N = 2;
  s.Ns = 2;
  s.alphabet = 'qam';
  s.order = 16;
  s.snr_db = [0 10 20];
  s.sim_num = 2000;
  s.realisations = 1000;
  s.channel_seed = 7;
  s.channel_file = '';
  s.noise_seed = 1000;
  s.measures = {'mi', 'floor'};
  s.percentiles = [1 10];
end
