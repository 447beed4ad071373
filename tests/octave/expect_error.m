function expect_error(f, expected)
  % Calls f() and requires it to raise an error whose message is EXPECTED
  % (exactly), or contains it when EXPECTED starts with '~'.
  try
    f();
  catch err
    if expected(1) == '~'
      ok = ~isempty(strfind(err.message, expected(2:end)));
    else
      ok = strcmp(err.message, expected);
    end
    if ~ok
      error('expected error "%s", got "%s"', expected, err.message);
    end
    return;
  end
  error('expected error "%s", but the call succeeded', expected);
end
