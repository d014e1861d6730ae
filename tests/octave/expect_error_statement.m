function expect_error_statement(f, expected)
  % EXPECT_ERROR_STATEMENT  f(), called as a statement (no output asked
  % for), must raise an error whose message is exactly `expected`.
  try
    f();
  catch err
    if !strcmp(err.message, expected)
      error('expected error "%s", got "%s"', expected, err.message);
    end
    return;
  end
  error('expected error "%s", got none', expected);
end
