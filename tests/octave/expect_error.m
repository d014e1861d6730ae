function expect_error(f, expected)
  % EXPECT_ERROR  f() must raise an error whose message is exactly `expected`.
  try
    unused = f();
  catch err
    if !strcmp(err.message, expected)
      error('expected error "%s", got "%s"', expected, err.message);
    end
    return;
  end
  error('expected error "%s", got none', expected);
end
