% 10,000 calls of each plug-in, refusals among them, in one Octave session:
% the process's resident size must not grow.
1;

function calls(H, X, count)
  for c = 1:count
    v = sorvane(H, X, 0.5, 4, 1);
    b = sorvane_floor(H, X, 0.5, 4);
    if mod(c, 10) == 0
      try
        v = sorvane(H, X, 0.5, 9, 1);
      catch
      end
    end
  end
end

function kib = resident_kib()
  text = fileread('/proc/self/status');
  kib = str2double(regexp(text, 'VmRSS:\s*(\d+)', 'tokens', 'once'){1});
end

H = complex(cos((0:15).' + 3 * (0:3)), sin(2 * (0:15).' - (0:3)));
X = candidate_vectors(complex([-1; 1], [0; 0]), 4);
calls(H, X, 500);
before = resident_kib();
calls(H, X, 10000);
growth = resident_kib() - before;
printf('resident size grew by %d KiB over 10,000 calls\n', growth);
expect_true(growth < 2048, 'resident size grew by %d KiB', growth);
