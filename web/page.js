// The page around the program: the files of the current directory (chosen, dropped, or the
// sample), the PC screen in a terminal widget, one run of the program at a time in a worker of
// its own, and the files it wrote to download afterwards.
import { Terminal } from './xterm/xterm.mjs';
import { KeyRing } from './keyring.js';

const $ = (id) => document.getElementById(id);

// The files of the drive, by path from its root ("BINKLEY.CFG", "SUB/X.CFG"). A run starts with
// them and leaves its results in them, so the next run finds what the last one wrote.
const drive = new Map();

// The PC colours: light grey on black is attribute 07h, the only one the program uses.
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

let run = null; // the running program: its worker and its key ring

function showFiles() {
  const list = $('files');
  list.replaceChildren();
  for (const [path, bytes] of [...drive].sort(([a], [b]) => a.localeCompare(b))) {
    const item = document.createElement('li');
    item.textContent = `C:\\${path.replaceAll('/', '\\')} (${bytes.length} bytes)`;
    list.append(item);
  }
}

// A dropped folder, or a file that cannot be read, is left out.
async function addFiles(files) {
  for (const file of files) {
    try {
      drive.set(file.name, new Uint8Array(await file.arrayBuffer()));
    } catch {
      continue;
    }
  }
  showFiles();
}

function setRunning(running) {
  for (const id of ['start', 'upload', 'sample']) $(id).disabled = running;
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
    link.textContent = `C:\\${path.replaceAll('/', '\\')}`;
    const item = document.createElement('li');
    item.append(link, ` (${created ? 'created' : 'changed'}, ${bytes.length} bytes)`);
    list.append(item);
  }
  $('none-written').textContent =
    changed.length > 0 ? 'The run created or changed these files:' : 'The run wrote no file.';
}

function start() {
  if (run !== null) return;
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
      for (const { path, bytes } of data.changed) drive.set(path, bytes);
      showFiles();
      showWritten(data.changed);
      $('said').textContent = data.said;
      $('said').hidden = data.said === '';
      $('status').textContent = statusInWords(data.status, data.problem);
      setRunning(false);
      screen.blur();
    }
  };
  worker.onerror = (event) => {
    worker.terminate();
    run = null;
    $('status').textContent = `The program could not be started: ${event.message}.`;
    setRunning(false);
  };
  worker.postMessage({
    keys: keys.buffer,
    files: [...drive].map(([path, bytes]) => ({ path, bytes })),
  });
  screen.focus();
}

// The widget sends what a terminal sends for each key; the program decodes it as on a terminal.
const encoder = new TextEncoder();
screen.onData((text) => {
  if (run !== null) run.keys.put(encoder.encode(text));
});

$('upload').addEventListener('change', async (event) => {
  await addFiles(event.target.files);
  event.target.value = '';
});

$('sample').addEventListener('click', async () => {
  for (const name of ['veskar.dat', 'BINKLEY.CFG', 'BINKXE.CFG']) {
    const response = await fetch(`examples/${name}`);
    drive.set(name, new Uint8Array(await response.arrayBuffer()));
  }
  showFiles();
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
