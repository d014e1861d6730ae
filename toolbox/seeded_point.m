function out = seeded_point(seed, chnl_eq, sym_mod_mat, noise_power, Ns, sim_num)
  % SEEDED_POINT  One point of a sweep with its own noise: [estimate, bound].
  %   out = seeded_point(seed, chnl_eq, sym_mod_mat, noise_power, Ns, sim_num)
  %   seeds the generator of sorvane with sorvane_seed(seed), then returns
  %   [sorvane(...), sorvane_floor(...)] for these inputs. Giving every task
  %   of a parallel sweep its own seed makes its result depend on the task
  %   alone, not on the worker that runs it or on what ran there before.
  %
  %   See also sorvane_seed, sorvane, sorvane_floor, mi_vs_snr_parallel.
  sorvane_seed(seed);
  out = [sorvane(chnl_eq, sym_mod_mat, noise_power, Ns, sim_num), ...
         sorvane_floor(chnl_eq, sym_mod_mat, noise_power, Ns)];
end
