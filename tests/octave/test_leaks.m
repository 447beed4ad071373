function test_leaks(repeats)
  % Repeats every call of leak_calls a hundred times (or REPEATS). The leak
  % check itself is LeakSanitizer's report at Octave's exit (see
  % check_leaks.sh): this script makes the calls, so that a leak per call
  % shows as a hundred, and requires each to succeed or fail as listed, so
  % that a call that starts failing early no longer passes for the path it
  % was meant to cover.
  if nargin < 1
    repeats = 100;
  end
  calls = leak_calls();
  for c = 1:rows(calls)
    [name, nout, args, message] = calls{c, :};
    for k = 1:repeats
      if isempty(message)
        call(name, nout, args);
      else
        expect_error(@() call(name, nout, args), message);
      end
    end
  end
  printf('%d calls of %d kinds\n', repeats * rows(calls), rows(calls));
end

function call(name, nout, args)
  out = cell(1, nout);
  [out{:}] = feval(name, args{:});
end
