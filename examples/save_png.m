function save_png(fig, file, preview_file)
% SAVE_PNG  Write the figure FIG to the PNG file FILE and close it.
%
%   fig = offscreen_figure(900, 600); plot(1:10); save_png(fig, 'line.png')
%   save_png(fig, 'line.png', 'small/line.png')   % also a copy at 70 % size
%
% The size in pixels is the one given to offscreen_figure. Fails if a file
% was not written or is empty.
  print(fig, file, '-dpng', '-r100');
  written = {file};
  if nargin > 2 && ~isempty(preview_file)
    print(fig, preview_file, '-dpng', '-r70');
    written{end + 1} = preview_file;
  end
  close(fig);
  for k = 1:numel(written)
    d = dir(written{k});
    if isempty(d) || d(1).bytes == 0
      error('save_png: %s was not written', written{k});
    end
  end
end
