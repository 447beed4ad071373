function test_interrupt()
  % Ctrl-C during a long call: a child Octave runs the call, receives SIGINT
  % while inside it, and must report "interrupted" and run its next
  % statement within 2 s, then make another call in the same session.
  sea = '[0 2e6; 0 0; 4 4; 70 70; 0 0]';
  % Two 20 MHz layers at 100 and 450 km, a valley between them.
  valley = 'repmat(20 * exp(-(((0:2:598)'' - 100) / 40).^2) + 20 * exp(-(((0:2:598)'' - 450) / 60).^2), 1, 4)';
  calls = {
    % long call (3 s uninterrupted on 15 idle cores), short call afterwards
    'Zorvan', ['L = Zorvan(10, 1, 100, 2, ' sea ', 2, [0 1000], [330 448], 2e6, 50, 5, 5)'], ...
              ['L = Zorvan(10, 1, 100, 2, ' sea ', 2, [0 1000], [330 448], 2e3, 50, 3, 3)']
    % The consistent profile costs a few ms a column under the sanitizers:
    % a long call on a small grid, none of it spent in allocating.
    'plasma', 'g = plasma(0, 45, 90, 100, 6, 12, 0, 2, 2, 20000, 300, struct(''profile'', ''consistent''))', ...
              'g = plasma(0, 45, 90, 100, 6, 12, 0, 10, 10, 3, 5)'
    % Pellac has no row: within its input ranges a trace ends in well under
    % a second (0.2 s the longest found), and its trace polls as the
    % prescribed fan's below does, every 256 steps.
    % About 90000 rays, and a link search over 1250 frequencies.
    'pellac_fan', 'r = pellac_fan(0, 1:0.001:89, 10, 1, 10, 5 * ones(2000, 400))', ...
                  'r = pellac_fan(0, [10 20], 10, 2, 10, zeros(12, 6))'
    % Quick rays, then vertical rays trapped between two layers that each
    % trace to their work bound (about a second) on the worker thread too.
    'pellac_fan', ['r = pellac_fan(250, [45 * ones(1, 21) 90 * ones(1, 8)], 8, 2, 13000, ' valley ', struct(''threads'', 2))'], ...
                  'r = pellac_fan(0, [10 20], 10, 2, 10, zeros(12, 6))'
    'pellac_fan', ['r = pellac_fan(250, 90 * ones(1, 80), 8, 2, 13000, ' valley ', struct(''threads'', 2, ''mode'', ''prescribed''))'], ...
                  'r = pellac_fan(0, [10 20], 10, 2, 10, zeros(12, 6))'
    'pellac_link', 'm = pellac_link(0, 3000, 5:0.02:30, 1, 10, 5 * ones(2000, 400))', ...
                   'm = pellac_link(0, 50, 10, 2, 10, zeros(12, 6))'
    % Several thousand rays in three dimensions, on two threads.
    'pellac_3d', ['r = pellac_3d([45 10], 1:0.01:60, 30, 9, plasma_volume(35:1:55, -5:1:25, 0:4:500, 6, 12, 0, 100), ' ...
                  'struct(''threads'', 2))'], ...
                 'r = pellac_3d([45 10], 20, 30, 9, plasma_volume(40:1:50, 5:1:15, 0:10:400, 6, 12, 0, 100))'
    % Links in three dimensions over 61 frequencies, on two threads.
    'pellac_link_3d', ['m = pellac_link_3d([45 2], [50 20], 5:0.25:20, plasma_volume(40:1:56, -2:1:26, 0:4:500, 6, 12, 0, 100), ' ...
                       'struct(''threads'', 2))'], ...
                      'm = pellac_link_3d([43 1], [46 6], 4, plasma_volume(42:1:47, 0:1:7, 0:4:400, 6, 12, 0, 80), struct(''hops'', 1))'
    % A 6700 km link over 561 frequencies.
    'hf_predict', 'p = hf_predict([0 0], [0 60], 3, 12, 100, 2:0.05:30, struct(''threads'', 2))', ...
                  'p = hf_predict([0 0], [0 2], 3, 12, 100, 10, struct(''geometry'', ''method''))'
  };
  % Other signals are not Ctrl-C: a child process ending during a call
  % (SIGCHLD) lets the call finish.
  pid = system('sleep 0.1', false, 'async');
  g = plasma(0, 45, 90, 100, 6, 12, 0, 1, 1, 10000, 2001);
  assert(isequal(size(g), [2001 10000]));
  waitpid(pid);

  mex_dir = fileparts(which('Zorvan'));
  for c = 1:rows(calls)
    interrupt_child(calls{c, 1}, calls{c, 2}, calls{c, 3}, mex_dir);
  end
end

function interrupt_child(name, long_call, short_call, mex_dir)
  script = [tempname() '.m'];
  log = [tempname() '.log'];
  f = fopen(script, 'w');
  fprintf(f, 'addpath(''%s'');\n', mex_dir);
  fprintf(f, 'printf(''calling\\n''); fflush(stdout);\n');
  fprintf(f, 'try\n  %s;\n  printf(''finished\\n'');\ncatch e\n  printf(''caught: %%s\\n'', e.message);\nend\n', long_call);
  fprintf(f, 'printf(''next statement\\n''); fflush(stdout);\n');
  fprintf(f, '%s;\nprintf(''usable\\n''); fflush(stdout);\n', short_call);
  fclose(f);
  octave = fullfile(OCTAVE_HOME(), 'bin', 'octave-cli');
  pid = system(sprintf('exec "%s" --norc --quiet --no-history "%s" > "%s" 2>&1', octave, script, log), false, 'async');
  cleanup = onCleanup(@() finish(pid, script, log));

  wait_for(log, 'calling', 60, name);
  pause(0.5);  % well inside the call
  kill(pid, SIG().INT);
  t = tic();
  wait_for(log, 'next statement', 2, name);
  waited = toc(t);
  text = fileread(log);
  if isempty(strfind(text, sprintf('caught: %s: interrupted', name)))
    error('%s: the long call was not interrupted:\n%s', name, text);
  end
  wait_for(log, 'usable', 30, name);
  printf('%s: next statement %.2f s after SIGINT\n', name, waited);
end

function wait_for(log, marker, limit, name)
  t = tic();
  while toc(t) < limit
    if exist(log, 'file') && ~isempty(strfind(fileread(log), marker))
      return;
    end
    pause(0.02);
  end
  text = '';
  if exist(log, 'file'), text = fileread(log); end
  error('%s: "%s" did not appear within %g s:\n%s', name, marker, limit, text);
end

function finish(pid, script, log)
  % The child ends by itself after its last statement; end it if it hangs.
  if waitpid(pid, WNOHANG()) == 0
    kill(pid, SIG().KILL);
    waitpid(pid);
  end
  delete(script);
  if exist(log, 'file'), delete(log); end
end
