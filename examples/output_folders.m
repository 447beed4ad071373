function preview = output_folders(outdir, preview_dir, picture)
% OUTPUT_FOLDERS  Creates the output folders of a study.
%
%   preview = output_folders('out', 'docs', 'hf_rays.png')   % 'docs/hf_rays.png'
%   preview = output_folders('out', '', 'hf_rays.png')       % ''
%
% Creates OUTDIR and, unless it is '', PREVIEW_DIR, and returns the file
% name of the small copy of PICTURE there ('' when there is none).
  make_folder(outdir);
  preview = '';
  if ~isempty(preview_dir)
    make_folder(preview_dir);
    preview = fullfile(preview_dir, picture);
  end
end
