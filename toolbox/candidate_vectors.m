function X = candidate_vectors(c, N)
  % CANDIDATE_VECTORS  All N-entry transmit vectors over a constellation.
  %   X = candidate_vectors(c, N) returns the numel(c)^N x N complex matrix
  %   whose rows are every vector [c(k1) c(k2) ... c(kN)]: the Cartesian
  %   product, in lexicographic order of (k1, ..., kN), so the last column
  %   varies fastest and the first slowest. This is sym_mod_mat for a block
  %   of N transmit dimensions; with numel(c) a power of two, all rows are
  %   used by sorvane and sorvane_floor.
  c = c(:);
  L = numel(c) ^ N;
  idx = zeros(L, N);
  for n = 1:N
    period = numel(c) ^ (N - n);
    idx(:, n) = mod(floor((0:L-1).' / period), numel(c)) + 1;
  end
  X = reshape(c(idx), L, N);
  % Indexing drops all-zero imaginary parts; the plug-ins need complex storage.
  X = complex(real(X), imag(X));
end
