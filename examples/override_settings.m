function s = override_settings(s, opts)
% OVERRIDE_SETTINGS  Settings S with the fields of OPTS put in their place.
%
%   s = override_settings(struct('a', 1, 'b', 2), struct('b', 5))   % a = 1, b = 5
%
% A field of OPTS that S does not have is an error, so that a misspelt
% setting is not silently ignored.
  names = fieldnames(opts);
  for k = 1:numel(names)
    if ~isfield(s, names{k})
      error('override_settings: unknown setting ''%s''', names{k});
    end
    s.(names{k}) = opts.(names{k});
  end
end
