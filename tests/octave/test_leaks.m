function test_leaks()
  % Repeats every call of leak_calls a hundred times. The leak check itself
  % is LeakSanitizer's report at Octave's exit (see tests/scripts/leaks.sh):
  % this script only makes the calls, so that a leak per call shows as a
  % hundred.
  repeats = 100;
  calls = leak_calls();
  for c = 1:rows(calls)
    [name, nout, args] = calls{c, :};
    for k = 1:repeats
      out = cell(1, nout);
      try
        [out{:}] = feval(name, args{:});
      catch
      end
    end
  end
  printf('%d calls of %d kinds\n', repeats * rows(calls), rows(calls));
end
