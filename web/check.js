// Checks the page's files for it, once, with the program's own check: a fresh instance of the
// program gets a copy of the files in its current directory, as a run would, then the map is
// checked alone and each source with it, every line of the source explained. The program's main
// never runs; nothing is written, and nothing leaves this worker but the findings, the forecasts
// and the explanations, which go to the page.
import createVeskar from './veskar.mjs';
import { putFiles } from './drive.js';

self.onmessage = async ({ data }) => {
  try {
    const program = await createVeskar({ print: () => {}, printErr: () => {} });
    putFiles(program.FS, data.files);
    const call = (name, source) => JSON.parse(program.ccall(name, 'string', ['string'], [source]));
    const map = call('veskar_check', null);
    // A source is named as the dialogue takes it: a DOS path from the current directory.
    const sources = data.sources.map((path) =>
      ({ path, result: call('veskar_explain', path.replaceAll('/', '\\')) }));
    postMessage({ map, sources });
  } catch (error) {
    postMessage({ problem: String(error) });
  }
};
