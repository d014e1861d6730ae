function expect_error(f, expected, as_statement)
  % EXPECT_ERROR  f() must raise an error whose message is exactly `expected`.
  % With as_statement true, f is called with no output asked for.
  try
    if nargin > 2 && as_statement
      f();
    else
      unused = f();
    end
  catch err
    if !strcmp(err.message, expected)
      error('expected error "%s", got "%s"', expected, err.message);
    end
    return;
  end
  error('expected error "%s", got none', expected);
end
