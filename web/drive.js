// The page's files as a program's current directory: the root of the runtime's in-memory file
// system, which is the root of drive C:. A run and a check start from the same copy.
export function putFiles(FS, files) {
  for (const { path, bytes } of files) {
    const parts = path.split('/');
    for (let i = 1; i < parts.length; ++i) {
      const folder = `/${parts.slice(0, i).join('/')}`;
      if (!FS.analyzePath(folder).exists) FS.mkdir(folder);
    }
    FS.writeFile(`/${path}`, bytes);
  }
  FS.chdir('/');
}
