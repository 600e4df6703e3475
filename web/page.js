// The page around the program: the files of the current directory (chosen, dropped, or the
// sample), checked and explained by the program's own code as they come, the PC screen in a
// terminal widget, one run of the program at a time in a worker of its own, the files it wrote to
// download afterwards; and a workbench beside them: every line of a configuration with what
// becomes of it, and the keyword map as a table to edit.
import { Terminal } from './xterm/xterm.mjs';
import { KeyRing } from './keyring.js';
import {
  bytesToText, mapBytes, parseMap, printable, tailIsBlank, targetLines, unmatchedBytes, withCrLf,
} from './map_text.mjs';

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
const kMapName = 'veskar.dat';
const isMap = (path) => path.toLowerCase() === kMapName;

function element(tag, text, className) {
  const made = document.createElement(tag);
  if (text !== undefined) made.textContent = text;
  if (className) made.className = className;
  return made;
}

function button(text, label, action) {
  const made = element('button', text);
  made.type = 'button';
  if (label) made.setAttribute('aria-label', label);
  made.disabled = run !== null;
  made.addEventListener('click', () => {
    if (run === null) action();
  });
  return made;
}

// The one sure fix of a finding, where it has one, as a button: line ends made CR LF, the blank
// lines after the map's last entry removed. A name DOS refuses has its own (below).
function fixFor(finding, path) {
  if (path === null || !drive.has(path)) return null;
  if (finding.kind === 'lf_alone' || finding.kind === 'cr_alone') {
    return button('Give it CR LF line ends', `${dosPath(path)}: give it CR LF line ends`, () => {
      if (!drive.has(path)) return;
      drive.set(path, withCrLf(drive.get(path)));
      driveChanged();
    });
  }
  if (finding.kind === 'map_read_fails' && isMap(path) && tailIsBlank(parseMap(drive.get(path)))) {
    return button('Remove the blank line after the last entry',
      `${dosPath(path)}: remove the blank line after the last entry`, () => {
        const table = parseMap(drive.get(path));
        if (!tailIsBlank(table)) return;
        drive.set(path, mapBytes({ rows: table.rows, tail: [] }));
        driveChanged();
      });
  }
  return null;
}

// A finding about the file at `path` in the drive (null when the file is not there).
function findingItem(finding, path) {
  const said = finding.message.charAt(0).toUpperCase() + finding.message.slice(1);
  // A finding about the file as a whole (one that cannot be read at all) names no line.
  const item = element('li', finding.line === null ? said : `Line ${finding.line}: ${said}`);
  const fix = fixFor(finding, path);
  if (fix !== null) item.append(' ', fix);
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

// What the check says of one file: a verdict in words, its notes (no findings: a file read with
// LF line ends, as --check notes it), then its findings with their lines. Only a file that is
// fine is marked so; the words say it either way.
function verdict(text, findings, path, fine = findings.length === 0, notes = []) {
  const box = element('div', undefined, `check ${fine ? 'fine' : 'found'}`);
  box.append(element('p', text));
  for (const note of notes) {
    box.append(element('p', `Note: ${note.message.charAt(0).toUpperCase()}` +
      `${note.message.slice(1)}.`, 'note'));
  }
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
  const notes = map.notes.filter((note) => note.file === map.mapFile);
  return verdict(text, findings, path, findings.length === 0, notes);
}

function sourceVerdict(result, map, path) {
  const findings = result.findings.filter((finding) => finding.file !== result.mapFile);
  const notes = result.notes.filter((note) => note.file === result.sourceFile);
  const forecast = result.forecast;
  const carries = forecast.shown === 0 ? 'the conversion will show no line of it, and carry none'
    : `the conversion will carry ${forecast.carried} of its ` +
      `${counted(forecast.shown, 'line', 'lines')} shown; no entry takes the other ` +
      `${forecast.unmatched}`;
  if (forecast.failure === null) {
    return verdict(findings.length === 0 ? `Fine: ${carries}.`
      : `${counted(findings.length, 'finding', 'findings')}; ${carries}:`, findings, path,
    findings.length === 0, notes);
  }
  let stops = `the conversion will stop with "${forecast.failure}"`;
  stops += forecast.failureLine === 0 ? ' before it shows a line'
    : ` at line ${forecast.failureLine}, after ` +
      `${counted(forecast.shownBeforeFailure, 'line', 'lines')} shown`;
  if (findings.length === 0) {
    return verdict(`Nothing found in it, but ${stops}, because of the map ` +
      `(${dosPath(map.mapFile)}).`, findings, path, false, notes);
  }
  return verdict(`${counted(findings.length, 'finding', 'findings')}: ${stops}.`, findings, path,
    false, notes);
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
    item.append(' ', button('Remove', `Remove ${dosPath(path)}`, () => {
      drive.delete(path);
      written.delete(path);
      driveChanged();
    }));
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
    aboveTheScreen(showWorkbench);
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
// A change by hand also makes the last run's results a thing of the past: what the lines show
// is foretold again. The table is drawn anew unless the change is its own.
function driveChanged(byRun = false, byTable = false) {
  keepScreen = byRun;
  if (!byRun) lastRun = null;
  clearTimeout(checkLater);
  checkDrive();
  showFiles();
  if (!byTable) aboveTheScreen(showMapTable);
  aboveTheScreen(showLines);
}

// An edit of the table checks the files once the typing pauses: each round cancels the one
// before it, and a round that starts while one is at work ends that one (checkDrive).
const kEditPause = 250;
let checkLater = null;
function tableEdited() {
  const path = mapPath();
  const bytes = mapBytes(mapTable);
  if (path === null || bytes === null) return;
  drive.set(path, bytes);
  written.delete(path);
  keepScreen = false;
  lastRun = null;
  showFiles();
  clearTimeout(checkLater);
  checkLater = setTimeout(() => {
    checkDrive();
    showFiles();
  }, kEditPause);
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
  for (const id of ['start', 'upload', 'sample', 'sample-map']) $(id).disabled = running;
  for (const id of ['files', 'map']) {
    for (const control of $(id).querySelectorAll('button, input, select')) {
      control.disabled = running;
    }
  }
  if (!running) aboveTheScreen(showMapTable);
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

function showWritten(changed, status) {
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
    if (status !== 0) {
      // What the run wrote is what it wrote before the line it stopped at.
      const where = lastRun?.stopAt == null ? ''
        : ` at ${dosPath(lastRun.source)} line ${lastRun.stopAt}`;
      item.append(element('strong', ` Partial: the run stopped${where}; this holds the ` +
        `${counted(targetLines(bytes).length, 'line', 'lines')} written before.`, 'partial'));
    }
    list.append(item);
  }
  $('none-written').textContent =
    changed.length > 0 ? 'The run created or changed these files:' : 'The run wrote no file.';
}

// The outcome of a run (its status in words, the line under the screen, the files to download) comes into view when the run ends, with as much of the screen
// above it as the window has room for: below the fold, the run would look as if it had come to
// nothing.
function showOutcome() {
  const top = ($('said').hidden ? $('status') : $('said')).getBoundingClientRect().top;
  // A little room below the last download, as the page's own margin gave it before the
  // workbench came after it.
  const bottom = $('downloads').closest('section').getBoundingClientRect().bottom + 24;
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
      // The source is the first file the run read that is no map; the target, the file it wrote.
      const source = data.read.map((path) => path.replace(/^\//, ''))
        .find((path) => drive.has(path) && !isMap(path)) ?? null;
      const target = data.changed[0] ?? null;
      // The files the run started from are those the check last explained.
      const stop = source === null ? undefined : checked?.sources.get(source)?.lines
        .find((line) => line.fate === 'stops' && !line.afterStop);
      lastRun = source === null ? null : {
        source, status: data.status, target: target?.path ?? null, bytes: target?.bytes,
        stopAt: stop?.line ?? null,
      };
      driveChanged(true);
      showWritten(data.changed, data.status);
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

// --- the workbench: the map as a table, every line beside what becomes of it ---------------

const mapPath = () => [...drive.keys()].find(isMap) ?? null;
let mapTable = null; // the map's rows as the table edits them; null: no map, or none it can show
let lastRun = null; // what the last run read and wrote, until the files are changed by hand

const kBlank = '\u2423';
const shownKeyword = (text) => {
  const trailing = text.length - text.trimEnd().length;
  return trailing === 0 ? '' : `ends in ${counted(trailing, 'blank', 'blanks')}: ` +
    `${printable(text.trimEnd())}${kBlank.repeat(trailing)}`;
};

function kindSelect(row, number) {
  const select = element('select');
  select.setAttribute('aria-label', `Entry ${number}: kind`);
  const kinds = [['0', '0: a number'], ['1', '1: text']];
  if (row.kind !== '0' && row.kind !== '1') {
    kinds.push([row.kind, `"${printable(row.kind)}": neither, does nothing`]);
  }
  for (const [value, text] of kinds) {
    const option = element('option', text);
    option.value = value;
    select.append(option);
  }
  select.value = row.kind;
  select.addEventListener('change', () => {
    row.kind = select.value;
    tableEdited();
  });
  return select;
}

function keywordInput(row, field, label) {
  const cell = element('td');
  const input = element('input');
  input.type = 'text';
  input.value = row[field];
  input.spellcheck = false;
  input.setAttribute('aria-label', label);
  const blanks = element('span', shownKeyword(row[field]), 'blanks');
  input.addEventListener('input', () => {
    // A character that is no byte cannot stand in the map: it is taken out again.
    const bytesOnly = input.value.replace(/[^\x00-\xff]/g, '');
    if (bytesOnly !== input.value) input.value = bytesOnly;
    row[field] = input.value;
    blanks.textContent = shownKeyword(row[field]);
    tableEdited();
  });
  cell.append(input, blanks);
  return cell;
}

// A structural change draws the table anew; the keyboard stays on the control it was on.
function restructure(change, focusRow, focusWhat) {
  change();
  tableEdited();
  showMapTable();
  const target = $('map-table').querySelector(
    `tbody tr[data-row="${focusRow}"] [data-does="${focusWhat}"]`) ?? $('map-add');
  target.focus();
}

function rowButtons(index, count) {
  const cell = element('td');
  const number = index + 1;
  const actions = [
    ['up', 'Up', `Move entry ${number} up`, index > 0, () => {
      const rows = mapTable.rows;
      [rows[index - 1], rows[index]] = [rows[index], rows[index - 1]];
    }, index - 1],
    ['down', 'Down', `Move entry ${number} down`, index + 1 < count, () => {
      const rows = mapTable.rows;
      [rows[index + 1], rows[index]] = [rows[index], rows[index + 1]];
    }, index + 1],
    ['remove', 'Remove', `Remove entry ${number}`, true, () => mapTable.rows.splice(index, 1),
      Math.min(index, count - 2)],
  ];
  for (const [does, text, label, can, change, focusRow] of actions) {
    const made = button(text, label, () => restructure(change, focusRow, does));
    made.dataset.does = does;
    made.disabled = made.disabled || !can;
    cell.append(made, ' ');
  }
  return cell;
}

function showMapTable() {
  const path = mapPath();
  const body = $('map-table').querySelector('tbody');
  body.replaceChildren();
  mapTable = path === null ? null : parseMap(drive.get(path));
  for (const id of ['map-add', 'map-download']) $(id).disabled = mapTable === null;
  if (path === null) {
    $('map-note').textContent = 'There is no veskar.dat among the files: add yours, or load the ' +
      'sample map, to edit it here.';
    return;
  }
  if (mapTable === null) {
    $('map-note').textContent = `The table shows a map whose lines all end in CR LF (or all in ` +
      `LF), without an end-of-file mark; the check beside ${dosPath(path)} says what to fix.`;
    return;
  }
  $('map-note').textContent = mapTable.tail.length === 0 ? ''
    : `Behind the last entry stand ${counted(mapTable.tail.length, 'line', 'lines')} that are ` +
      'no whole entry: the conversion stops at the first line it shows (see the check beside ' +
      `${dosPath(path)}).`;
  mapTable.rows.forEach((row, index) => {
    const number = index + 1;
    const line = element('tr');
    line.dataset.row = String(index);
    line.id = `map-entry-${number}`;
    const head = element('th', `${number} (line ${3 * index + 1})`);
    head.scope = 'row';
    const kind = element('td');
    kind.append(kindSelect(row, number));
    line.append(head, kind, keywordInput(row, 'keyword', `Entry ${number}: source keyword`),
      keywordInput(row, 'target', `Entry ${number}: target keyword`),
      rowButtons(index, mapTable.rows.length));
    body.append(line);
    const findings = element('tr', undefined, 'row-findings');
    findings.dataset.findingsOf = String(index);
    findings.hidden = true;
    const cell = element('td');
    cell.colSpan = 5;
    findings.append(cell);
    body.append(findings);
  });
  showMapFindings();
}

// The check's findings about the map, each under the entry whose lines it is about.
function showMapFindings() {
  const body = $('map-table').querySelector('tbody');
  for (const row of body.querySelectorAll('tr.row-findings')) {
    row.hidden = true;
    row.firstChild.replaceChildren();
  }
  const path = mapPath();
  if (checked === null || mapTable === null || path === null) return;
  for (const finding of checked.map.findings) {
    if (finding.file !== checked.map.mapFile || finding.line === null) continue;
    const row = body.querySelector(
      `tr[data-findings-of="${Math.floor((finding.line - 1) / 3)}"]`);
    if (row === null) continue;
    row.hidden = false;
    let list = row.firstChild.querySelector('ul');
    if (list === null) {
      list = element('ul');
      row.firstChild.append(list);
    }
    list.append(findingItem(finding, path));
  }
}

$('map-add').addEventListener('click', () => {
  if (run !== null || mapTable === null) return;
  const index = mapTable.rows.length;
  restructure(() => mapTable.rows.push({ kind: '1', keyword: '', target: '' }), index, 'up');
  $('map-table').querySelector(`tbody tr[data-row="${index}"] input`)?.focus();
});

function download(bytes, name) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 60000);
}

$('map-download').addEventListener('click', () => {
  const bytes = mapTable === null ? null : mapBytes(mapTable);
  if (bytes !== null) download(bytes, 'veskar.dat');
});

// The source the lines show: the one chosen, else the last run's, else the first.
function linesSource() {
  const sources = checked === null ? [] : [...checked.sources.keys()].sort();
  const chosen = $('lines-source').value;
  if (sources.includes(chosen)) return chosen;
  if (lastRun !== null && sources.includes(lastRun.source)) return lastRun.source;
  return sources[0] ?? null;
}

function fateWords(line, explanation) {
  const map = explanation.mapFile;
  const entry = (taking) => {
    const kind = taking.kind === 'numeric' ? 'numeric entry' : 'entry';
    const number = taking.kind === 'numeric' ? `, the number ${printable(taking.numberText)}` : '';
    return `${kind} ${taking.place + 1} ("${printable(taking.keyword)}", ${map}:` +
      `${taking.mapLine}${number})`;
  };
  const taken = `Taken by ${line.entries.map(entry).join(' and by ')}`;
  switch (line.fate) {
    case 'comment': return 'A comment: not shown, not converted';
    case 'taken': return taken;
    case 'left': return 'Left out: no entry takes it (--unmatched lists it)';
    case 'stops': {
      const why = line.why.charAt(0).toUpperCase() + line.why.slice(1);
      return line.entries.length === 0 ? why : `${taken}; then: ${line.why}`;
    }
    default: return 'Not read';
  }
}

function showLines() {
  const select = $('lines-source');
  const sources = checked === null ? [] : [...checked.sources.keys()].sort();
  const path = linesSource();
  select.replaceChildren(...sources.map((source) => {
    const option = element('option', dosPath(source));
    option.value = source;
    return option;
  }));
  if (path !== null) select.value = path;
  select.disabled = sources.length === 0;
  const body = $('lines-table').querySelector('tbody');
  body.replaceChildren();
  $('download-unmatched').disabled = true;
  if (checked === null) {
    if (drive.size > 0) $('lines-summary').textContent = 'Explaining the lines.';
    return;
  }
  if (path === null) {
    $('lines-summary').textContent = 'No configuration among the files to explain.';
    return;
  }
  const explanation = checked.sources.get(path);
  const lines = explanation.lines;
  const run = lastRun !== null && lastRun.source === path ? lastRun : null;
  const wrote = run?.target ? targetLines(run.bytes) : null;
  let next = 0; // the next line of the target the run wrote
  let stop = null;
  for (const line of lines) {
    if (stop === null && line.fate === 'stops' && !line.afterStop) stop = line;
    const row = element('tr', undefined, `fate-${line.fate}${line.afterStop ? ' after-stop' : ''}`);
    const head = element('th', String(line.line));
    head.scope = 'row';
    const said = element('td');
    said.append(element('span', line.afterStop ? `Not reached: the run stops at line ` +
      `${stop?.line}. If it went on: ${fateWords(line, explanation)}`
      : fateWords(line, explanation)));
    for (const k of line.notes) {
      said.append(element('p', `Note: ${explanation.findings[k].message}`, 'note'));
    }
    const target = element('td');
    for (const taking of line.entries) {
      if (line.afterStop) break;
      let text = taking.written;
      if (wrote !== null) text = next < wrote.length ? wrote[next] : null;
      next += 1;
      target.append(element('code', text === null ? '(not written: the run stopped before)'
        : printable(text), text === null ? 'missing' : undefined), element('br'));
    }
    row.append(head, element('td', undefined, 'source-line'), said, target);
    row.children[1].append(element('code', printable(line.text)));
    body.append(row);
  }
  const count = (fate) => lines.filter((line) => line.fate === fate && !line.afterStop).length;
  const forecast = explanation.forecast;
  let text = `${dosPath(path)}: ${counted(lines.filter((l) => l.fate !== 'not_read').length,
    'line', 'lines')}: ${counted(count('comment'), 'comment', 'comments')}, ` +
    `${count('taken')} taken, ${count('left')} left out`;
  if (!forecast.sourceRead) {
    text = `${dosPath(path)} cannot be read: ` +
      `${explanation.findings.find((f) => f.line === null && f.file === explanation.sourceFile)
        ?.message ?? 'see the check beside it'}`;
  } else if (stop === null) {
    text += '; the conversion ends normally';
  } else {
    text += `; the conversion stops at line ${stop.line} with "${stop.failure}"`;
  }
  if (run !== null) {
    text += run.target
      ? `. After the run: ${dosPath(run.target)} holds ${counted(wrote.length, 'line', 'lines')}` +
        (run.status === 0 ? '.' : `, partial: the run stopped at line ${run.stopAt ?? stop?.line}.`)
      : '. After the run: it changed no file.';
  } else {
    text += '. Foretold: no run has read it since the files changed.';
  }
  $('lines-summary').textContent = text;
  const unmatched = unmatchedBytes(explanation);
  const leftOut = $('download-unmatched');
  leftOut.disabled = !forecast.sourceRead || unmatched === null;
  leftOut.onclick = () => download(unmatched, 'UNMATCHED.TXT');
}

$('lines-source').addEventListener('change', showLines);

function showWorkbench() {
  showMapFindings();
  showLines();
}

// The sample's files, each added only where the page has no file of that name (DOS names are
// the same whatever their case): the user's own files are never replaced.
async function addSample(names) {
  const kept = [];
  const added = [];
  for (const name of names) {
    if ([...drive.keys()].some((path) => path.toLowerCase() === name.toLowerCase())) {
      kept.push(name);
      continue;
    }
    const response = await fetch(`examples/${name}`);
    drive.set(name, new Uint8Array(await response.arrayBuffer()));
    written.delete(name);
    added.push(name);
  }
  const list = (files) => files.map(dosPath).join(', ');
  $('sample-status').textContent = (added.length > 0 ? `Added the sample's ${list(added)}. `
    : 'Nothing added. ') +
    (kept.length > 0 ? `Kept as ${kept.length === 1 ? 'it is' : 'they are'}: ${list(kept)}, ` +
      'whose names the page has already.' : '');
  if (added.length > 0) driveChanged();
}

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

$('sample').addEventListener('click', async () => addSample((await samples).files));
$('sample-map').addEventListener('click', () => addSample([kMapName]));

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
