% Sweeps on Octave's parallel package: unseeded workers, which all start
% from the same generator state, repeat each other's noise; seeded tasks
% give the bits of the serial run whatever the number of workers.
pkg load parallel

% The trap that seeding avoids: unseeded tasks on new workers, one task a
% worker, draw the same noise and return the same estimate. (The package
% keeps its workers between calls; setting the count to 0 ends them. It
% starts no more workers than the machine has processors.) Each task waits
% before its call, so that every worker holds a task before any is free
% for another: on a busy machine a worker that started first could take a
% second task, which continues its noise.
H = complex([0.8 -0.3; 0.2 1.1], [0.1 0.5; -0.6 0]);
X = candidate_vectors(qam(4), 2);
parcellfun_set_nproc(0);
n = min(4, nproc());
v = pararrayfun(n, @(k) sorvane_after_pause(2, H, X, 0.4, 2, 50), 1:n, 'VerboseLevel', 0);
printf('unseeded workers: %s\n', sprintf('%.15f ', v));
expect_true(numel(unique(cellstr(num2hex(v')))) == 1, 'unseeded workers drew different noise');

for workers = [2 4]
  r = mi_vs_snr_parallel(workers, 200, -10:10:30);
  expect_true(r.identical, '%d workers: parallel and serial results differ', workers);
end
printf('parallel: passed\n');
