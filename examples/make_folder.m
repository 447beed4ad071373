function make_folder(folder)
% MAKE_FOLDER  Creates FOLDER (and its parents) unless it exists or is ''.
  if ~isempty(folder) && ~exist(folder, 'dir')
    [ok, message] = mkdir(folder);
    if ~ok
      error('make_folder: cannot create %s: %s', folder, message);
    end
  end
end
