// The page around the program: the files of the current directory (chosen, dropped, or the
// sample), checked by the program's own check as they come, the PC screen in a terminal widget,
// one run of the program at a time in a worker of its own, and the files it wrote to download
// afterwards.
import { Terminal } from './xterm/xterm.mjs';
import { KeyRing } from './keyring.js';

const $ = (id) => document.getElementById(id);

// The files of the drive, by path from its root ("BINKLEY.CFG", "SUB/X.CFG"). A run starts with
// them and leaves its results in them, so the next run finds what the last one wrote.
const drive = new Map();

// The PC's screen (kPcScreen in src/platform/display.hpp; tests/web/page_numbers_test.py holds
// the two together). The PC colours: light grey on black is attribute 07h, the only one the
// program uses.
const screen = new Terminal({
  cols: 80,
  rows: 25,
  scrollback: 0,
  cursorStyle: 'underline',
  cursorBlink: true,
  fontFamily: '"DejaVu Sans Mono", "Liberation Mono", Consolas, monospace',
  fontSize: 16,
  theme: {
    background: '#000000',
    foreground: '#aaaaaa',
    cursor: '#aaaaaa',
    cursorAccent: '#000000',
  },
});
screen.open($('screen'));

// The screen keeps its 80 by 25 cells on any window: only the font's size follows the room the
// page has, the largest that fits it up to the 16 px of a wide window, so that the page never
// scrolls sideways and no column is cut off, however small a phone's screen makes the text.
const kLargestFont = 16;
function fitScreen() {
  const box = $('screen');
  const room = box.parentElement.clientWidth;
  let size = kLargestFont;
  screen.options.fontSize = size;
  // Cells are a fraction of the font's size, so one step lands close and a few more make sure.
  if (box.offsetWidth > room) {
    const padding = box.offsetWidth - box.querySelector('.xterm-screen').offsetWidth;
    size = Math.floor((size * (room - padding)) / (box.offsetWidth - padding) * 4) / 4;
    screen.options.fontSize = size;
  }
  while (box.offsetWidth > room && size > 1) {
    size -= 0.25;
    screen.options.fontSize = size;
  }
}
// The screen's own height changes the room's, which asks for no new fit.
let fittedTo = null;
new ResizeObserver(([room]) => {
  if (room.contentRect.width === fittedTo) return;
  fittedTo = room.contentRect.width;
  fitScreen();
}).observe($('screen').parentElement);
document.fonts.ready.then(fitScreen);

let run = null; // the running program: its worker and its key ring

// From Start until the files are next changed by hand, the screen stays where it is in the
// window whatever changes above it: a check that ends while a run goes on, or after it, must not
// push the screen, or the outcome under it, out of sight.
let keepScreen = false;
function aboveTheScreen(change) {
  const screenAt = $('screen').getBoundingClientRect().top;
  change();
  if (keepScreen) window.scrollBy(0, $('screen').getBoundingClientRect().top - screenAt);
}

// The files that runs wrote: their targets, which are no sources to check (until a file of the
// same name is added).
const written = new Set();
let checker = null; // the check at work, in a worker of its own
let checked = null; // what it found for the drive as it is: { map, sources: path -> result }

const dosPath = (path) => `C:\\${path.replaceAll('/', '\\')}`;
const counted = (n, one, many) => `${n} ${n === 1 ? one : many}`;
const isMap = (path) => path.toLowerCase() === 'veskar.dat';

function element(tag, text, className) {
  const made = document.createElement(tag);
  if (text !== undefined) made.textContent = text;
  if (className) made.className = className;
  return made;
}

// A finding about the file at `path` in the drive (null when the file is not there).
function findingItem(finding, path) {
  const said = finding.message.charAt(0).toUpperCase() + finding.message.slice(1);
  // A finding about the file as a whole (one that cannot be read at all) names no line.
  const item = element('li', finding.line === null ? said : `Line ${finding.line}: ${said}`);
  const other = finding.nameItCouldTake?.replaceAll('\\', '/');
  if (other === undefined) return item;
  const taken = [...drive.keys()].some((name) => name.toLowerCase() === other.toLowerCase());
  if (path === null || taken) {
    item.append(element('p', `The name ${dosPath(other)} is taken by another file here; rename ` +
      'one of them on your disk and add it again.'));
    return item;
  }
  const rename = element('button', `Rename to ${dosPath(other)}`);
  rename.type = 'button';
  rename.disabled = run !== null;
  rename.setAttribute('aria-label', `${dosPath(path)}: rename to ${dosPath(other)}`);
  rename.addEventListener('click', () => {
    if (run !== null || !drive.has(path)) return;
    drive.set(other, drive.get(path));
    drive.delete(path);
    written.delete(other);
    driveChanged();
  });
  const offer = element('p', `A name that DOS takes: ${dosPath(other)}. `);
  offer.append(rename);
  item.append(offer);
  return item;
}

// What the check says of one file: a verdict in words, then its findings with their lines. Only
// a file that is fine is marked so; the words say it either way.
function verdict(text, findings, path, fine = findings.length === 0) {
  const box = element('div', undefined, `check ${fine ? 'fine' : 'found'}`);
  box.append(element('p', text));
  if (findings.length > 0) {
    const list = element('ul');
    list.append(...findings.map((finding) => findingItem(finding, path)));
    box.append(list);
  }
  return box;
}

function mapVerdict(map, path) {
  const findings = map.findings.filter((finding) => finding.file === map.mapFile);
  const entries = counted(map.entries, 'entry', 'entries');
  const found = counted(findings.length, 'finding', 'findings');
  let text = `The keyword map (${entries} read), ${found}:`;
  if (findings.length === 0) text = `Fine: the keyword map, ${entries}, nothing found in it.`;
  if (path === null) text = `${found}:`;
  return verdict(text, findings, path);
}

function sourceVerdict(result, map, path) {
  const findings = result.findings.filter((finding) => finding.file !== result.mapFile);
  const forecast = result.forecast;
  const carries = forecast.shown === 0 ? 'the conversion will show no line of it, and carry none'
    : `the conversion will carry ${forecast.carried} of its ` +
      `${counted(forecast.shown, 'line', 'lines')} shown; no entry takes the other ` +
      `${forecast.unmatched}`;
  if (forecast.failure === null) {
    return verdict(findings.length === 0 ? `Fine: ${carries}.`
      : `${counted(findings.length, 'finding', 'findings')}; ${carries}:`, findings, path);
  }
  let stops = `the conversion will stop with "${forecast.failure}"`;
  stops += forecast.failureLine === 0 ? ' before it shows a line'
    : ` at line ${forecast.failureLine}, after ` +
      `${counted(forecast.shownBeforeFailure, 'line', 'lines')} shown`;
  if (findings.length === 0) {
    return verdict(`Nothing found in it, but ${stops}, because of the map ` +
      `(${dosPath(map.mapFile)}).`, findings, path, false);
  }
  return verdict(`${counted(findings.length, 'finding', 'findings')}: ${stops}.`, findings, path);
}

function showFiles() {
  aboveTheScreen(listFiles);
}

function listFiles() {
  const list = $('files');
  list.replaceChildren();
  if (checked !== null && !drive.has(checked.map.mapFile)) {
    const item = element('li', `${dosPath(checked.map.mapFile)} is not among the files.`);
    item.append(mapVerdict(checked.map, null));
    list.append(item);
  }
  for (const [path, bytes] of [...drive].sort(([a], [b]) => a.localeCompare(b))) {
    const item = element('li', `${dosPath(path)} (${bytes.length} bytes)`);
    if (checked === null) {
      // the check is at work, or found nothing to say of the drive yet
    } else if (path === checked.map.mapFile) {
      item.append(mapVerdict(checked.map, path));
    } else if (checked.sources.has(path)) {
      item.append(sourceVerdict(checked.sources.get(path), checked.map, path));
    } else if (written.has(path)) {
      item.append(element('p', 'Written by a run, so not checked as a source.', 'check'));
    }
    list.append(item);
  }
}

// The program's own check, over a copy of the files, each time they change: the map and every
// file that could be a source, that is every other one but those that runs wrote.
function checkDrive() {
  checker?.terminate();
  checker = null;
  checked = null;
  const say = (text) => aboveTheScreen(() => { $('check-status').textContent = text; });
  if (drive.size === 0) {
    say('');
    return;
  }
  const sources = [...drive.keys()].filter((path) => !isMap(path) && !written.has(path));
  const worker = new Worker('check.js', { type: 'module' });
  checker = worker;
  say('Checking the files.');
  const done = (text) => {
    worker.terminate();
    checker = null;
    showFiles();
    say(text);
  };
  worker.onmessage = ({ data }) => {
    if (checker !== worker) return;
    if (data.problem) {
      done(`The files could not be checked: ${data.problem}.`);
      return;
    }
    checked = {
      map: data.map,
      sources: new Map(data.sources.map(({ path, result }) => [path, result])),
    };
    const found = data.sources.filter(({ result }) =>
      result.findings.some((finding) => finding.file !== result.mapFile)).length +
      (data.map.findings.some((finding) => finding.file === data.map.mapFile) ? 1 : 0);
    const beside = found === 1 ? 'it' : 'them';
    done(`Checked the map and ${counted(sources.length, 'source', 'sources')}: ` +
      (found === 0 ? 'nothing found.' : `findings for ${counted(found, 'file', 'files')}, ` +
        `said beside ${beside}.`));
  };
  worker.onerror = (event) => {
    if (checker === worker) done(`The files could not be checked: ${event.message}.`);
  };
  worker.postMessage({ files: [...drive].map(([path, bytes]) => ({ path, bytes })), sources });
}

// Files changed by hand let the page move as it will; a run's results keep the screen in place.
function driveChanged(byRun = false) {
  keepScreen = byRun;
  checkDrive();
  showFiles();
}

// A dropped folder, or a file that cannot be read, is left out.
async function addFiles(files) {
  for (const file of files) {
    try {
      drive.set(file.name, new Uint8Array(await file.arrayBuffer()));
      written.delete(file.name);
    } catch {
      continue;
    }
  }
  driveChanged();
}

function setRunning(running) {
  for (const id of ['start', 'upload', 'sample']) $(id).disabled = running;
  for (const button of $('files').querySelectorAll('button')) button.disabled = running;
}

function statusInWords(status, problem) {
  if (problem) return `The run ended: ${problem}.`;
  switch (status) {
    case 0: return 'The conversion ended normally (exit status 0).';
    case 1: return 'A failure ended the run; its report is on the screen (exit status 1).';
    case 130: return 'Ctrl+C broke off the run (exit status 130).';
    default: return `The program ended with exit status ${status}.`;
  }
}

function showWritten(changed) {
  const list = $('downloads');
  list.replaceChildren();
  for (const { path, bytes, created } of changed) {
    const name = path.split('/').pop();
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    link.download = name;
    link.textContent = dosPath(path);
    const item = document.createElement('li');
    item.append(link, ` (${created ? 'created' : 'changed'}, ${bytes.length} bytes)`);
    list.append(item);
  }
  $('none-written').textContent =
    changed.length > 0 ? 'The run created or changed these files:' : 'The run wrote no file.';
}

// The outcome of a run (its status in words, the line under the screen, the files to download,
// down to the end of the page) comes into view when the run ends, with as much of the screen
// above it as the window has room for: below the fold, the run would look as if it had come to
// nothing.
function showOutcome() {
  const top = ($('said').hidden ? $('status') : $('said')).getBoundingClientRect().top;
  const bottom = document.querySelector('main').getBoundingClientRect().bottom;
  const below = bottom - document.documentElement.clientHeight;
  window.scrollBy(0, Math.min(Math.max(below, 0), top));
}

function start() {
  if (run !== null) return;
  keepScreen = true;
  setRunning(true);
  $('status').textContent = 'The program is running.';
  $('said').hidden = true;
  for (const link of $('downloads').querySelectorAll('a')) URL.revokeObjectURL(link.href);
  screen.reset();
  const keys = KeyRing.create();
  const worker = new Worker('worker.js', { type: 'module' });
  run = { worker, keys };
  worker.onmessage = ({ data }) => {
    if (data.kind === 'screen') {
      screen.write(data.bytes);
    } else if (data.kind === 'exit') {
      worker.terminate();
      run = null;
      for (const { path, bytes } of data.changed) {
        drive.set(path, bytes);
        written.add(path);
      }
      driveChanged(true);
      showWritten(data.changed);
      // The page has no command line: its own check, beside the file list, is the one to read.
      $('said').textContent = data.said.replace(/; see 'veskar --check[^']*'$/gm,
        '; the check beside the file list says more');
      $('said').hidden = data.said === '';
      $('status').textContent = statusInWords(data.status, data.problem);
      setRunning(false);
      screen.blur();
      showOutcome();
    }
  };
  worker.onerror = (event) => {
    worker.terminate();
    run = null;
    $('status').textContent = `The program could not be started: ${event.message}.`;
    setRunning(false);
    showOutcome();
  };
  worker.postMessage({
    keys: keys.buffer,
    files: [...drive].map(([path, bytes]) => ({ path, bytes })),
  });
  // The keys go to the screen, which a long file list may have pushed out of sight.
  $('screen').scrollIntoView({ block: 'nearest' });
  screen.focus();
}

// The widget sends what a terminal sends for each key; the program decodes it as on a terminal.
const encoder = new TextEncoder();
screen.onData((text) => {
  if (run !== null) run.keys.put(encoder.encode(text));
});

// Two keys that a terminal sends and the widget does not: Ctrl+- (1Fh, as Ctrl+Shift+- already
// sends), from the key that types "-" but for the keypad's, and Ctrl+2 (NUL, as Ctrl+Space
// already sends), from the 2 of the row of digits, as the widget takes Ctrl+3 to Ctrl+7. They go
// on as the widget's own bytes do; the browser's zoom and its second tab get them no more while
// the screen has the keyboard.
function terminalBytes(event) {
  if (!event.ctrlKey || event.altKey || event.shiftKey || event.metaKey) return null;
  if (event.key === '-' && event.location === KeyboardEvent.DOM_KEY_LOCATION_STANDARD) {
    return '\x1f';
  }
  if (event.code === 'Digit2') return '\x00';
  return null;
}
screen.attachCustomKeyEventHandler((event) => {
  const bytes = terminalBytes(event);
  if (bytes === null) return true;
  if (event.type === 'keydown') {
    event.preventDefault();
    screen.input(bytes);
  }
  return false;
});

$('upload').addEventListener('change', async (event) => {
  await addFiles(event.target.files);
  event.target.value = '';
});

// The samples and their explanation, as the build names them (the same as the packages offer).
const samples = fetch('examples/samples.json').then((response) => response.json());
samples.then(({ explained }) => {
  $('explained').href = `examples/${explained}`;
  $('explained').hidden = false;
});

$('sample').addEventListener('click', async () => {
  for (const name of (await samples).files) {
    const response = await fetch(`examples/${name}`);
    drive.set(name, new Uint8Array(await response.arrayBuffer()));
    written.delete(name);
  }
  driveChanged();
});

$('start').addEventListener('click', start);

// Files dropped anywhere on the page join the current directory, except while a run goes on.
document.addEventListener('dragover', (event) => {
  event.preventDefault();
  $('drop').classList.add('dropping');
});
document.addEventListener('dragleave', () => $('drop').classList.remove('dropping'));
document.addEventListener('drop', async (event) => {
  event.preventDefault();
  $('drop').classList.remove('dropping');
  if (run === null) await addFiles(event.dataTransfer.files);
});

// The program blocks its worker while it waits for a key, in memory shared with the page, which
// a browser gives only to a cross-origin isolated page. Served without the two headers that make
// it so, the page has its service worker add them, and loads once more under it.
async function isolated() {
  if (globalThis.crossOriginIsolated) {
    sessionStorage.removeItem('veskar-isolating');
    return true;
  }
  if (!('serviceWorker' in navigator) || sessionStorage.getItem('veskar-isolating')) return false;
  try {
    await navigator.serviceWorker.register('isolate.js');
    await navigator.serviceWorker.ready;
  } catch {
    return false;
  }
  sessionStorage.setItem('veskar-isolating', 'tried');
  location.reload();
  return new Promise(() => {}); // the page goes away
}

setRunning(true);
if (await isolated()) {
  setRunning(false);
} else {
  $('isolation').hidden = false;
}
