function [mi, se] = sorvane_se(varargin)
  % SORVANE_SE  The Monte Carlo estimate of sorvane, or of another estimator
  % such as sorvane_gmi, with its standard error.
  %   [mi, se] = sorvane_se(chnl_eq, sym_mod_mat, noise_power, Ns, sim_num, batches)
  %   makes `batches` consecutive calls of sorvane with sim_num/batches noise
  %   draws each and returns mi, the mean of the batch estimates, and se, the
  %   standard error of that mean (the standard deviation of the batch
  %   estimates divided by sqrt(batches)), both in bits per channel use.
  %   sim_num must be a finite, non-negative integer (a real double scalar),
  %   and batches an integer of at least 2 that divides sim_num. The other
  %   inputs are those of sorvane.
  %
  %   [r, se] = sorvane_se(estimator, chnl_eq, sym_mod_mat, noise_power, Ns,
  %   sim_num, batches, extra...) does the same with the function handle
  %   estimator in place of sorvane, called as
  %     estimator(chnl_eq, sym_mod_mat, noise_power, Ns, sim_num/batches, extra...),
  %   for example @sorvane_gmi, with the labels as the extra input:
  %     [gmi, se] = sorvane_se(@sorvane_gmi, H, X, 0.1, 2, 4000, 20, labels);
  %   The estimator returns one value per call, the mean of its draws.
  %
  %   The calls draw consecutive noise from the same generator, so mi is the
  %   estimate of one sorvane call with sim_num draws, up to rounding; with
  %   sorvane_seed called first, both are reproducible.
  %
  %   The standard error shrinks as 1/sqrt(sim_num): four times the draws
  %   halve it. To reach a target standard error se_target, run a pilot with
  %   sim_num0 draws and take
  %     sim_num = ceil(sim_num0 * (se / se_target)^2),
  %   rounded up to a multiple of batches. se is itself an estimate, with a
  %   relative spread of about 1/sqrt(2*(batches - 1)): 10 to 50 batches make
  %   it good to 10 to 25 percent.
  %
  %   Example:
  %     sorvane_seed(1);
  %     [mi, se] = sorvane_se(H, X, 0.1, 2, 4000, 20);
  %     sorvane_seed(1);
  %     [gmi, se_gmi] = sorvane_se(@sorvane_gmi, H, X, 0.1, 2, 4000, 20);
  %
  %   See also sorvane, sorvane_gmi, sorvane_seed, sorvane_floor.
  estimator = @sorvane;
  args = varargin;
  if ~isempty(args) && isa(args{1}, 'function_handle')
    estimator = args{1};
    args = args(2:end);
    if numel(args) < 6
      error('sorvane_se: expected an estimator and at least 6 inputs: chnl_eq, sym_mod_mat, noise_power, Ns, sim_num, batches');
    end
  elseif numel(args) ~= 6
    error('sorvane_se: expected 6 inputs: chnl_eq, sym_mod_mat, noise_power, Ns, sim_num, batches');
  end
  sim_num = args{5};
  batches = args{6};
  extra = args(7:end);
  if ~isa(sim_num, 'double') || issparse(sim_num) || ~isscalar(sim_num) || ~isreal(sim_num) || ...
     ~isfinite(sim_num) || sim_num ~= fix(sim_num) || sim_num < 0
    error('sorvane_se: sim_num must be a finite, non-negative integer (a real double scalar)');
  end
  if ~isnumeric(batches) || ~isscalar(batches) || ~isreal(batches) || ~isfinite(batches) || ...
     batches ~= fix(batches) || batches < 2
    error('sorvane_se: batches must be an integer of at least 2');
  end
  % An integer class would carry into sim_num/batches and the standard error.
  batches = double(batches);
  if mod(sim_num, batches) ~= 0
    error('sorvane_se: batches must divide sim_num');
  end
  per_batch = sim_num / batches;
  estimates = zeros(batches, 1);
  for b = 1:batches
    estimates(b) = estimator(args{1:4}, per_batch, extra{:});
  end
  mi = mean(estimates);
  se = std(estimates) / sqrt(batches);
end
