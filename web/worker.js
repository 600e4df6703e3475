// Runs the program for the page, once: the page's files go into the program's current directory
// (the root of its in-memory file system, the root of drive C:), the screen goes to the page and
// the keys come from it while the program runs; at the end, the files that the run created or
// changed go back to the page with the exit status and what the program said on standard error.
// The page starts it with no arguments; its test gives it some, as a command line would (standard
// output, here the page's screen, then holds what the command line prints).
import createVeskar from './veskar.mjs';
import { putFiles } from './drive.js';
import { KeyRing } from './keyring.js';

// The runtime's own folders, which no run of the program writes to.
const kSystemFolders = new Set(['/dev', '/proc']);

function allFiles(FS, folder = '/', found = new Map()) {
  for (const name of FS.readdir(folder)) {
    if (name === '.' || name === '..') continue;
    const path = folder === '/' ? `/${name}` : `${folder}/${name}`;
    if (kSystemFolders.has(path)) continue;
    const mode = FS.stat(path).mode;
    if (FS.isDir(mode)) allFiles(FS, path, found);
    else if (FS.isFile(mode)) found.set(path, FS.readFile(path));
  }
  return found;
}

function sameBytes(a, b) {
  return a.length === b.length && a.every((byte, i) => byte === b[i]);
}

self.onmessage = async ({ data }) => {
  const ring = new KeyRing(data.keys);
  globalThis.veskarPage = {
    write(bytes) {
      postMessage({ kind: 'screen', bytes }, [bytes.buffer]);
    },
    read(into, timeoutMs) {
      return ring.take(into, timeoutMs);
    },
    discard() {
      ring.discard();
    },
  };

  let program = null;
  let before = new Map();
  let finished = false;
  const said = []; // the lines of standard error
  const read = []; // the paths the run opened to read
  const finish = (status, problem) => {
    if (finished) return;
    finished = true;
    const changed = [];
    try {
      for (const [path, bytes] of program === null ? [] : allFiles(program.FS)) {
        const old = before.get(path);
        if (old === undefined || !sameBytes(old, bytes)) {
          changed.push({ path: path.slice(1), bytes, created: old === undefined });
        }
      }
    } catch (error) {
      problem = problem ?? `the files could not be read back: ${error}`;
    }
    postMessage({ kind: 'exit', status, problem, changed, said: said.join('\n'), read });
  };

  try {
    program = await createVeskar({
      print: (text) => console.log(text),
      printErr: (text) => said.push(text),
      onExit: (status) => finish(status),
      onAbort: (what) => finish(null, `the program stopped unexpectedly (${what})`),
    });
    putFiles(program.FS, data.files);
    before = allFiles(program.FS);
    // The files the run opens to read, in order: the page learns which source it converted.
    const open = program.FS.open;
    program.FS.open = (path, flags, ...rest) => {
      if (typeof flags === 'number' ? (flags & 3) === 0 : flags === 'r') read.push(String(path));
      return open.call(program.FS, path, flags, ...rest);
    };
    program.callMain(data.args ?? []);
  } catch (error) {
    finish(null, `the program stopped unexpectedly (${error})`);
  }
};
