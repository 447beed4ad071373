function octave_reference(out_file, functions, helpers)
% OCTAVE_REFERENCE  Collects the help of the functions into one Markdown page.
%
%   octave_reference(out_file, functions, helpers)
%
%   functions  names of the MEX functions (a cell array of strings)
%   helpers    names of the example study's helpers that users call
%
%   The help is read as `help NAME` shows it, so the folders of the MEX
%   functions and of the examples must be on the path. A function whose
%   help is missing, or does not begin with its own name and show a call,
%   is an error naming it and what to add.
  problems = {};
  texts = cell(size(functions));
  for k = 1:numel(functions)
    [texts{k}, problem] = help_of(functions{k});
    if ~isempty(problem)
      problems{end + 1} = sprintf(['  %s: %s; give it a help file NAME.m beside its ' ...
                                   'entry (HELP in cmake/mex_functions.cmake)'], functions{k}, problem);
    end
  end
  helper_texts = cell(size(helpers));
  for k = 1:numel(helpers)
    [helper_texts{k}, problem] = help_of(helpers{k});
    if ~isempty(problem)
      problems{end + 1} = sprintf('  %s: %s; write its help as the comment block at the top of examples/%s.m', ...
                                  helpers{k}, problem, helpers{k});
    end
  end
  if ~isempty(problems)
    error('octave_reference: functions without usable help:\n%s', strjoin(problems, '\n'));
  end

  fid = fopen(out_file, 'w');
  if fid < 0
    error('octave_reference: cannot write %s', out_file);
  end
  cleanup = onCleanup(@() fclose(fid));
  fprintf(fid, '# radioprop: Octave and MATLAB reference\n\n');
  fprintf(fid, 'The help of every function, as `help NAME` shows it. The user pages\n');
  fprintf(fid, 'in `docs/` explain what the functions compute and how far to trust it.\n\n');
  write_section(fid, 'Functions', functions, texts);
  write_section(fid, 'Helpers of the example study (`examples/`)', helpers, helper_texts);
  printf('Octave reference: %s (%d functions, %d helpers)\n', out_file, numel(functions), numel(helpers));
end

function [text, problem] = help_of(name)
  text = '';
  problem = '';
  if ~exist(name)
    problem = 'not found on the path';
    return;
  end
  [text, format] = get_help_text(name);
  text = strtrim(text);
  if isempty(text) || strcmp(format, 'Not found')
    problem = 'no help text';
  elseif ~strncmpi(text, name, numel(name)) || ~any(isspace(text(numel(name) + 1)))
    problem = sprintf('its help does not begin with its name (%s)', upper(name));
  elseif isempty(strfind(text, [name '(']))
    problem = sprintf('its help shows no call (%s(...))', name);
  end
end

function write_section(fid, title, names, texts)
  fprintf(fid, '## %s\n\n', title);
  for k = 1:numel(names)
    fprintf(fid, '- [`%s`](#%s)\n', names{k}, lower(names{k}));
  end
  fprintf(fid, '\n');
  for k = 1:numel(names)
    fprintf(fid, '### %s\n\n```text\n%s\n```\n\n', names{k}, texts{k});
  end
end
