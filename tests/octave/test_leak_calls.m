function test_leak_calls()
  % The calls of the leak test once each, in every build: each succeeds or
  % fails with its listed message.
  test_leaks(1);
end
