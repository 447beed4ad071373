function run_octave_test(name)
  % Runs the test script NAME and exits Octave with 0 on success, 1 on failure.
  try
    feval(name);
    printf('%s: passed\n', name);
    exit(0);
  catch err
    printf('%s: FAILED\n%s\n', name, err.message);
    for k = 1:numel(err.stack)
      printf('  at %s line %d\n', err.stack(k).name, err.stack(k).line);
    end
    exit(1);
  end
end
