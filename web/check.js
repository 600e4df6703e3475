// Checks the page's files for it, once, with the program's own check: a fresh instance of the
// program gets a copy of the files in its current directory, as a run would, then the map is
// checked alone and each source with it. The program's main never runs; nothing is written, and
// nothing leaves this worker but the findings and the forecasts, which go to the page.
import createVeskar from './veskar.mjs';
import { putFiles } from './drive.js';

self.onmessage = async ({ data }) => {
  try {
    const program = await createVeskar({ print: () => {}, printErr: () => {} });
    putFiles(program.FS, data.files);
    const check = (source) =>
      JSON.parse(program.ccall('veskar_check', 'string', ['string'], [source]));
    const map = check(null);
    // A source is named as the dialogue takes it: a DOS path from the current directory.
    const sources =
      data.sources.map((path) => ({ path, result: check(path.replaceAll('/', '\\')) }));
    postMessage({ map, sources });
  } catch (error) {
    postMessage({ problem: String(error) });
  }
};
