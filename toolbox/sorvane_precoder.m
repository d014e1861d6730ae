function [P, history] = sorvane_precoder(chnl_eq, sym_mod_mat, noise_power, Ns, sim_num, varargin)
  % SORVANE_PRECODER  The linear precoder that maximises the rate of sorvane.
  %   [P, history] = sorvane_precoder(chnl_eq, sym_mod_mat, noise_power, Ns, sim_num)
  %   returns the N' x N' complex precoder P that maximises the rate of the
  %   channel Hu*P (in bits per channel use, sorvane's estimate) under the
  %   power constraint trace(P*P') = N', and history, a row of the rates of
  %   the start and of every accepted step, which never decreases. Hu =
  %   chnl_eq(1:M', 1:N') is the block the plug-ins use (used_dimensions);
  %   the inputs are those of sorvane_mmse and are checked by it.
  %
  %   [P, history] = sorvane_precoder(..., name, value, ...) with the options
  %     'power'       trace(P*P'), a real finite scalar above 0 (default N').
  %     'start'       the first precoder, N' x N', finite and not zero,
  %                   scaled to the power (default eye(N')).
  %     'iterations'  at most this many accepted steps, an integer >= 0
  %                   (default 50).
  %     'tolerance'   stop once a step gains at most this much rate, bits
  %                   per channel use, a real scalar >= 0 (default 1e-6).
  %     'seed'        the seed of every evaluation, an integer from 0 to
  %                   2^32 - 1 (default 1).
  %
  %   The objective R(P) is the rate of sorvane_gradient(Hu*P, ...) after
  %   sorvane_seed(seed): every evaluation sees the same noise, so R is one
  %   deterministic function and every comparison between steps is paired.
  %   Its gradient is Hu' times the gradient at Hu*P (the chain rule). The
  %   ascent projects it on the tangent of the sphere trace(P*P') = power,
  %     Gt = GP - (<GP, P>/<P, P>) P,   <A, B> = real(sum(conj(A(:)) .* B(:))),
  %   tries Pn = project(P + mu*Gt), project(A) = A*sqrt(power/<A, A>), and
  %   accepts it when R(Pn) >= R(P) + 1e-4*mu*<Gt, Gt> (Armijo), halving mu
  %   up to 30 times otherwise and doubling it after an accepted step. It
  %   stops after 'iterations' steps, at a zero tangent gradient, when no
  %   trial is accepted, or after a step that gains at most 'tolerance'.
  %   The rate is not concave in P: the result is a local maximum near the
  %   start, and a start such as waterfilling_precoder's may find a better one.
  %   A rate or gradient that is not finite (non-finite inputs) is refused.
  %
  %   The small products are written as explicit loops (k increasing from +0,
  %   real and imaginary parts apart), not BLAS, so that the bits follow the
  %   same IEEE operations in every host.
  %
  %   Example:
  %     H = complex([2 1; 1 1]);
  %     X = candidate_vectors(qam(4), 2);
  %     [P, history] = sorvane_precoder(H, X, 0.5, 2, 500);
  %     fprintf('rate %.4f -> %.4f in %d steps\n', history(1), history(end), numel(history) - 1);
  %
  %   See also sorvane_gradient, waterfilling_precoder, sorvane_mmse, sorvane_seed.
  if nargin < 5
    error('sorvane_precoder: expected at least 5 inputs: chnl_eq, sym_mod_mat, noise_power, Ns, sim_num');
  end
  % One draw checks the inputs by the plug-in's own rules and texts.
  [~, ~] = sorvane_mmse(chnl_eq, sym_mod_mat, noise_power, Ns, 1);
  [~, Np, Mp] = used_dimensions(chnl_eq, Ns);
  o = precoder_options(Np, varargin);
  f.Hr = real(chnl_eq(1:Mp, 1:Np));
  f.Hi = imag(chnl_eq(1:Mp, 1:Np));
  f.X = sym_mod_mat;
  f.noise_power = noise_power;
  f.Ns = Ns;
  f.sim_num = sim_num;
  f.seed = o.seed;
  [Pr, Pi] = project(real(o.start), imag(o.start), o.power);
  [r, GPr, GPi] = evaluate(f, Pr, Pi);
  history = r;
  mu = 1;
  for it = 1:o.iterations
    [Gtr, Gti] = tangent(GPr, GPi, Pr, Pi);
    g2 = norm2(Gtr, Gti);
    if g2 == 0
      break;
    end
    accepted = false;
    for ls = 1:30
      [Pnr, Pni] = project(Pr + mu * Gtr, Pi + mu * Gti, o.power);
      [rn, GPnr, GPni] = evaluate(f, Pnr, Pni);
      if rn >= r + (1e-4 * mu) * g2
        accepted = true;
        break;
      end
      mu = mu / 2;
    end
    if ~accepted
      break;
    end
    gain = rn - r;
    Pr = Pnr;
    Pi = Pni;
    r = rn;
    GPr = GPnr;
    GPi = GPni;
    history(end + 1) = r;
    mu = 2 * mu;
    if gain <= o.tolerance
      break;
    end
  end
  P = complex(Pr, Pi);
end

function o = precoder_options(Np, args)
  if mod(numel(args), 2) ~= 0
    error('sorvane_precoder: options come in name, value pairs');
  end
  o.power = Np;
  o.start = eye(Np);
  o.iterations = 50;
  o.tolerance = 1e-6;
  o.seed = 1;
  for k = 1:2:numel(args)
    name = args{k};
    v = args{k + 1};
    if ~ischar(name) || ~(isrow(name) || isempty(name))
      error('sorvane_precoder: an option name must be a char row vector');
    end
    real_scalar = isnumeric(v) && isscalar(v) && isreal(v);
    switch lower(name)
      case 'power'
        if ~real_scalar || ~isfinite(v) || v <= 0
          error('sorvane_precoder: power must be a real finite scalar above 0');
        end
        o.power = double(v);
      case 'start'
        if ~isnumeric(v) || ~isequal(size(v), [Np Np]) || ~all(isfinite(v(:))) || ~any(v(:))
          error('sorvane_precoder: start must be a finite %d x %d matrix, not zero', Np, Np);
        end
        o.start = double(full(v));
      case 'iterations'
        if ~real_scalar || ~isfinite(v) || v ~= fix(v) || v < 0
          error('sorvane_precoder: iterations must be an integer >= 0');
        end
        o.iterations = double(v);
      case 'tolerance'
        if ~real_scalar || isnan(v) || v < 0
          error('sorvane_precoder: tolerance must be a real scalar >= 0, in bits per channel use');
        end
        o.tolerance = double(v);
      case 'seed'
        if ~real_scalar || ~isfinite(v) || v ~= fix(v) || v < 0 || v > 4294967295
          error('sorvane_precoder: seed must be an integer from 0 to 2^32 - 1');
        end
        o.seed = double(v);
      otherwise
        error('sorvane_precoder: unknown option ''%s'': the options are power, start, iterations, tolerance and seed', ...
              name);
    end
  end
end

function [r, GPr, GPi] = evaluate(f, Pr, Pi)
  % The seeded rate of Hu*P and its gradient with respect to P, Hu'*Gh.
  [Hpr, Hpi] = times_loops(f.Hr, f.Hi, Pr, Pi);
  sorvane_seed(f.seed);
  [r, Gh] = sorvane_gradient(complex(Hpr, Hpi), f.X, f.noise_power, f.Ns, f.sim_num);
  [GPr, GPi] = adjoint_times_loops(f.Hr, f.Hi, real(Gh), imag(Gh));
  if ~isfinite(r) || ~all(isfinite(GPr(:))) || ~all(isfinite(GPi(:)))
    error('sorvane_precoder: the rate of a precoder is %g, or its gradient not finite: chnl_eq and sym_mod_mat must be finite', r);
  end
end

function [Cr, Ci] = times_loops(Ar, Ai, Br, Bi)
  % C = A*B, k increasing from +0, real then imaginary part.
  Cr = zeros(size(Ar, 1), size(Br, 2));
  Ci = Cr;
  for a = 1:size(Ar, 1)
    for b = 1:size(Br, 2)
      re = 0;
      im = 0;
      for k = 1:size(Ar, 2)
        re = re + (Ar(a, k) * Br(k, b) - Ai(a, k) * Bi(k, b));
        im = im + (Ar(a, k) * Bi(k, b) + Ai(a, k) * Br(k, b));
      end
      Cr(a, b) = re;
      Ci(a, b) = im;
    end
  end
end

function [Cr, Ci] = adjoint_times_loops(Ar, Ai, Br, Bi)
  % C = A'*B, k increasing from +0, real then imaginary part.
  Cr = zeros(size(Ar, 2), size(Br, 2));
  Ci = Cr;
  for a = 1:size(Ar, 2)
    for b = 1:size(Br, 2)
      re = 0;
      im = 0;
      for k = 1:size(Ar, 1)
        re = re + (Ar(k, a) * Br(k, b) + Ai(k, a) * Bi(k, b));
        im = im + (Ar(k, a) * Bi(k, b) - Ai(k, a) * Br(k, b));
      end
      Cr(a, b) = re;
      Ci(a, b) = im;
    end
  end
end

function q = norm2(Ar, Ai)
  q = inner(Ar, Ai, Ar, Ai);
end

function q = inner(Ar, Ai, Br, Bi)
  % real(sum(conj(A(:)) .* B(:))) in column-major order from +0.
  q = 0;
  for b = 1:size(Ar, 2)
    for a = 1:size(Ar, 1)
      q = q + (Ar(a, b) * Br(a, b) + Ai(a, b) * Bi(a, b));
    end
  end
end

function [Ar, Ai] = project(Ar, Ai, power)
  r = sqrt(power / norm2(Ar, Ai));
  Ar = Ar * r;
  Ai = Ai * r;
end

function [Gr, Gi] = tangent(GPr, GPi, Pr, Pi)
  k = inner(GPr, GPi, Pr, Pi) / norm2(Pr, Pi);
  Gr = GPr - k * Pr;
  Gi = GPi - k * Pi;
end
