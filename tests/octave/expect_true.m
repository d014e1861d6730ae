function expect_true(condition, varargin)
  % EXPECT_TRUE  Raise an error with the formatted message unless condition holds.
  if !condition
    error(varargin{:});
  end
end
