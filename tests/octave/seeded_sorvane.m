function mi = seeded_sorvane(chnl_eq, sym_mod_mat, noise_power, Ns, sim_num, seed)
  % SEEDED_SORVANE  sorvane after sorvane_seed(seed).
  sorvane_seed(seed);
  mi = sorvane(chnl_eq, sym_mod_mat, noise_power, Ns, sim_num);
end
