// The page in a real browser (chromium, headless, driven through playwright-core), used as a
// person uses it: files chosen, dropped or taken from the sample and checked as they come, the
// program started, its questions answered with the keyboard in the PC screen, the files it wrote
// downloaded; the workbench: every line beside what becomes of it, the map edited as a table with
// the keyboard, both downloaded and held to the program's command line on the same files; and the
// page held to axe-core's rules.
//
//   node page_test.js SITE EXAMPLES ARTEFACTS
//
// SITE is the built site folder, EXAMPLES the bundled sample, ARTEFACTS where the screenshot and
// the timings are kept. Chromium is VESKAR_CHROMIUM, or chromium on the PATH; without one the
// test is skipped (exit status 77).
'use strict';

const assert = require('node:assert/strict');
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { after, before, test } = require('node:test');

const [site, examples, artefacts] = process.argv.slice(2);
const kPrompt = 'Select Language (0 = Italian, 1 = English):';

function findChromium() {
  if (process.env.VESKAR_CHROMIUM) return process.env.VESKAR_CHROMIUM;
  for (const folder of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const candidate = path.join(folder, name);
      if (fs.existsSync(candidate)) return candidate;
    }
  }
  return null;
}

const chromiumPath = findChromium();
if (chromiumPath === null) {
  console.log('no chromium found (set VESKAR_CHROMIUM): skipped');
  process.exit(77);
}
const { chromium } = require('playwright-core');

const servers = [];
let address; // the site's address from serve.py, which sends the two headers
let plainAddress; // the same from a server that sends neither
let browser;

// Starts a server and returns the first address it prints.
async function serve(...command) {
  const server = spawn('python3', command, { stdio: ['ignore', 'pipe', 'ignore'] });
  servers.push(server);
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.once('exit', (code) => reject(new Error(`${command.join(' ')} ended with ${code}`)));
    server.stdout.on('data', (text) => {
      const found = text.toString().match(/http:\/\/[0-9.]+:[0-9]+\//);
      if (found) resolve(found[0]);
    });
  });
}

before(async () => {
  fs.mkdirSync(artefacts, { recursive: true });
  address = await serve(path.join(site, 'serve.py'), '--port', '0', '--quiet', site);
  plainAddress =
    await serve('-u', '-m', 'http.server', '0', '--bind', '127.0.0.1', '--directory', site);
  // Without these the browser reaches out to the network at start; the page needs none of it.
  browser = await chromium.launch({
    executablePath: chromiumPath,
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
  });
});

after(async () => {
  await browser?.close();
  for (const server of servers) server.kill();
});

// A fresh page, loaded and ready; errors of its scripts fail the test. The page counts the bells
// the program rings (globalThis.bells), as the screen's bytes reach it from the worker.
async function openPage(t, from = address, viewport = undefined) {
  const context = await browser.newContext({ acceptDownloads: true, viewport });
  await context.addInitScript(() => {
    globalThis.bells = 0;
    const PageWorker = globalThis.Worker;
    globalThis.Worker = class extends PageWorker {
      constructor(...args) {
        super(...args);
        this.addEventListener('message', ({ data }) => {
          if (data.kind === 'screen') globalThis.bells += data.bytes.filter((b) => b === 7).length;
        });
      }
    };
  });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  t.after(async () => {
    await context.close();
    assert.deepEqual(errors, [], 'errors in the page');
  });
  const loaded = Date.now();
  await page.goto(from);
  await page.waitForFunction(
    () => globalThis.crossOriginIsolated && !document.querySelector('#start').disabled);
  return { page, loaded };
}

// The 25 lines of the PC screen as the widget shows them, trailing blanks dropped.
function screenLines(page) {
  return page.evaluate(() =>
    [...document.querySelectorAll('#screen .xterm-rows > div')].map((row) =>
      row.textContent.replaceAll('\u00a0', ' ').trimEnd()));
}

async function waitForScreen(page, text, timeout = 10000) {
  try {
    await page.waitForFunction(
      (wanted) => document.querySelector('#screen .xterm-rows').textContent
        .replaceAll('\u00a0', ' ').includes(wanted),
      text, { timeout });
  } catch (error) {
    const shown = (await screenLines(page)).join('\n');
    throw new Error(`"${text}" never appeared on the screen:\n${shown}`);
  }
}

// Starts the program and waits for its first question; keyboard focus must be in the screen.
async function start(page) {
  await page.click('#start');
  await waitForScreen(page, kPrompt);
  const focused = await page.evaluate(
    () => document.querySelector('#screen').contains(document.activeElement));
  assert.ok(focused, 'the keyboard goes to the screen');
}

// Waits for the run to end; returns the exit status in words.
async function ended(page) {
  await page.waitForFunction(() => !document.querySelector('#start').disabled, null,
    { timeout: 10000 });
  return page.textContent('#status');
}

async function loadSample(page) {
  await page.click('#sample');
  await page.waitForFunction(() => document.querySelectorAll('#files > li').length === 3);
}

// Waits for the check of the files as they are now; returns what it says of each file, by the
// name the list gives it.
async function checkedFiles(page) {
  await page.waitForFunction(
    () => document.querySelector('#check-status').textContent.startsWith('Checked'));
  return Object.fromEntries(await page.$$eval('#files > li', (items) => items.map((item) =>
    [item.firstChild.textContent.replace(/ \(\d+ bytes\)$/, ''), item.textContent])));
}

async function answerUpToTheSource(page) {
  await page.keyboard.type('1');
  await page.keyboard.press('Enter');
  await waitForScreen(page, 'should have a perfectly running MCMAIL <grin> ;-)');
  await page.keyboard.press('Space');
  await waitForScreen(page, ' Enter:');
}

// The source question (its answer typed already, when `source` is empty), then the target.
async function answerThePaths(page, source, target) {
  await page.keyboard.type(source);
  await page.keyboard.press('Enter');
  await waitForScreen(page, "McMail's CFG");
  await page.keyboard.type(target);
  await page.keyboard.press('Enter');
}

// The closing wait: the program first lets the keys of the last moments settle and throws them
// away, as the DOS program did, so the key comes a little later, as a person's would.
async function closingWait(page) {
  await waitForScreen(page, 'Hit any key to return to system');
  await page.waitForTimeout(300);
  await page.keyboard.press('Space');
}

// Where the screen and the outcome of a run are in the window: the page's width and the window's,
// the grid's rows and columns (a row's width in cells of the widest line's), the grid's edges,
// the lines cut at the right, and the top and bottom of the status and of the last download.
function geometry(page) {
  return page.evaluate(() => {
    const view = document.documentElement;
    const rows = [...document.querySelectorAll('#screen .xterm-rows > div')];
    const widest = [...document.querySelectorAll('#screen .xterm-rows span')]
      .reduce((a, b) => (b.textContent.length > a.textContent.length ? b : a));
    const cell = widest.getBoundingClientRect().width / widest.textContent.length;
    const grid = rows[0].getBoundingClientRect();
    const edges = (element) => {
      const box = element.getBoundingClientRect();
      return { top: box.top, bottom: box.bottom };
    };
    return {
      pageWidth: view.scrollWidth,
      windowWidth: view.clientWidth,
      windowHeight: view.clientHeight,
      rows: rows.length,
      columns: Math.round(grid.width / cell),
      left: grid.left,
      right: grid.right,
      gridWidth: grid.width,
      cut: rows.filter((row) => [...row.children].some((span) =>
        span.getBoundingClientRect().right > row.getBoundingClientRect().right + 0.5)).length,
      status: edges(document.querySelector('#status')),
      download: edges(document.querySelector('#downloads li:last-child') ??
        document.querySelector('#none-written')),
    };
  });
}

function assertWholeScreen(at) {
  assert.ok(at.pageWidth <= at.windowWidth, `the page scrolls sideways: ${JSON.stringify(at)}`);
  assert.equal(at.rows, 25);
  assert.equal(at.columns, 80);
  assert.ok(at.left >= 0 && at.right <= at.windowWidth, `the grid is cut: ${JSON.stringify(at)}`);
  assert.equal(at.cut, 0, 'lines cut at the right of the grid');
}

async function downloaded(page, name) {
  const [download] = await Promise.all([
    page.waitForEvent('download'),
    page.getByRole('link', { name }).click(),
  ]);
  return fs.readFileSync(await download.path());
}

// The program's command line on the given files, in a worker of the page, as the page runs the
// program but with arguments: its exit status, standard output and the files it wrote.
function commandLine(page, files, args) {
  return page.evaluate(async ({ files, args }) => {
    const { KeyRing } = await import('./keyring.js');
    const worker = new Worker('worker.js', { type: 'module' });
    // Standard output is the page's screen.
    const printed = [];
    const ended = new Promise((resolve) => {
      worker.onmessage = ({ data }) => {
        if (data.kind === 'screen') printed.push(...data.bytes);
        if (data.kind === 'exit') resolve(data);
      };
    });
    worker.postMessage({
      keys: KeyRing.create().buffer,
      files: files.map(({ path, bytes }) => ({ path, bytes: new Uint8Array(bytes) })),
      args,
    });
    const data = await ended;
    worker.terminate();
    return {
      status: data.status,
      printed: new TextDecoder().decode(new Uint8Array(printed)),
      changed: Object.fromEntries(data.changed.map(({ path, bytes }) => [path, [...bytes]])),
    };
  }, { files: files.map(({ path, bytes }) => ({ path, bytes: [...bytes] })), args });
}

async function downloadedBy(page, locator) {
  const [download] = await Promise.all([page.waitForEvent('download'), locator.click()]);
  return { name: download.suggestedFilename(), bytes: fs.readFileSync(await download.path()) };
}

// What the lines table says of each line: its number and its fate, as the rows' classes say.
function linesShown(page) {
  return page.$$eval('#lines-table tbody tr', (rows) => rows.map((row) =>
    [Number(row.querySelector('th').textContent),
      row.className.match(/fate-(\w+)/)[1] + (row.classList.contains('after-stop') ? '!' : '')]));
}

// The same from the command line's --explain: "after the stop" as the table's "!".
function explainedFates(printed) {
  return printed.split('\n').filter((line) => line !== '').map((line) => {
    const [, number, words] = line.match(/^[^:]+:(\d+): (.*)$/);
    const after = words.startsWith('after the stop: ');
    const said = after ? words.slice('after the stop: '.length) : words;
    const fate = said.startsWith('comment') ? 'comment' : said.startsWith('left:') ? 'left'
      : said.startsWith('not read') ? 'not_read'
        : said.split('; note: ')[0].includes('the conversion stops') ? 'stops' : 'taken';
    return [Number(number), fate + (after ? '!' : '')];
  });
}

async function lineRow(page, number) {
  return page.locator('#lines-table tbody tr').filter({ has: page.locator(`th:text-is("${number}")`) });
}

// axe-core's rules on the page as it stands.
async function assertAccessible(page, what) {
  await page.addScriptTag({ path: require.resolve('axe-core/axe.min.js') });
  const violations = await page.evaluate(async () => (await globalThis.axe.run(document))
    .violations.map(({ id, nodes }) => `${id}: ${nodes.map((node) => node.target).join(' ')}`));
  assert.deepEqual(violations, [], `axe-core on ${what}`);
}

// The own configuration of these tests: the sample's, its port held in a variable, as an own
// BinkleyTerm setup may have it, and a line the sample map does not take.
const ownConfiguration = () => Buffer.from(fs.readFileSync(path.join(examples, 'BINKLEY.CFG'))
  .toString('latin1').replace('Port 1 ; COM1', 'Port %PORT%'), 'latin1');

for (const [width, height] of [[1366, 768], [390, 844]]) {
  test(`the workbench at ${width}x${height}: an own configuration, the sample map, an edit, ` +
    'the downloads, a run', async (t) => {
    const { page } = await openPage(t, address, { width, height });
    const shot = (name) =>
      page.screenshot({ path: path.join(artefacts, `workbench_${name}_${width}x${height}.png`) });
    const own = ownConfiguration();
    await page.setInputFiles('#upload',
      [{ name: 'BINKLEY.CFG', mimeType: 'text/plain', buffer: own }]);
    await checkedFiles(page);
    await shot('first');
    // The sample's files land only where the page has none of that name.
    await page.click('#sample-map');
    await page.click('#sample');
    await page.waitForFunction(() => document.querySelectorAll('#files > li').length === 3);
    assert.match(await page.textContent('#sample-status'), /Kept as they are: C:\\veskar\.dat, C:\\BINKLEY\.CFG, whose names/);
    const checked = await checkedFiles(page);
    assert.match(checked['C:\\BINKLEY.CFG'], new RegExp(`^C:\\\\BINKLEY\\.CFG \\(${own.length} bytes\\)`));
    assert.equal(await (await lineRow(page, 20)).locator('td').first().textContent(), 'Port %PORT%');
    await page.locator('#lines').scrollIntoViewIfNeeded();
    await shot('loaded');

    // The port's entry made numeric: its line, which holds no number, is where the run stops.
    await page.selectOption('[aria-label="Entry 8: kind"]', '0');
    await page.waitForFunction(() => document.querySelector('#lines-summary').textContent
      .includes('stops at line 20 with "Type mismatch"'));
    assert.match(await (await lineRow(page, 20)).getAttribute('class'), /fate-stops/);
    assert.match(await (await lineRow(page, 21)).getAttribute('class'), /after-stop/);
    await (await lineRow(page, 20)).scrollIntoViewIfNeeded();
    await shot('edited');
    // And back to kind 1: the failing line is a taken one again, written as it stands.
    await page.selectOption('[aria-label="Entry 8: kind"]', '1');
    await page.waitForFunction(() => document.querySelector('#lines-summary').textContent
      .includes('the conversion ends normally'));
    const port = await lineRow(page, 20);
    assert.match(await port.getAttribute('class'), /fate-taken/);
    assert.equal(await port.locator('td').nth(2).textContent(), 'Port %PORT%');

    // A new entry with the keyboard alone: its keyword takes a line that was left out.
    assert.match(await (await lineRow(page, 15)).getAttribute('class'), /fate-left/);
    await page.focus('#map-add');
    await page.keyboard.press('Enter');
    await page.keyboard.type('pickupall');
    await page.keyboard.press('Tab');
    await page.keyboard.type('PickUpAll ');
    assert.match(await page.textContent('#map-table'), /ends in 1 blank: PickUpAll\u2423/);
    await page.waitForFunction(() => [...document.querySelectorAll('#lines-table tbody tr')]
      .some((row) => row.querySelector('th').textContent === '15' &&
        row.classList.contains('fate-taken')));
    assert.equal(await (await lineRow(page, 15)).locator('td').nth(2).textContent(),
      'PickUpAll ');

    // The map and the left-out lines downloaded are what the command line reads and writes.
    const map = await downloadedBy(page, page.locator('#map-download'));
    assert.equal(map.name, 'veskar.dat');
    assert.deepEqual(map.bytes, Buffer.concat([fs.readFileSync(path.join(examples, 'veskar.dat')),
      Buffer.from('1\r\npickupall\r\nPickUpAll \r\n')]));
    const left = await downloadedBy(page, page.locator('#download-unmatched'));
    const files = [{ path: 'veskar.dat', bytes: map.bytes }, { path: 'BINKLEY.CFG', bytes: own }];
    const explained = await commandLine(page, files, ['--explain', 'BINKLEY.CFG']);
    assert.equal(explained.status, 0);
    assert.deepEqual(await linesShown(page), explainedFates(explained.printed));
    const converted =
      await commandLine(page, files, ['--unmatched', 'LEFT.TXT', 'BINKLEY.CFG', 'OUT.CFG']);
    assert.equal(converted.status, 0);
    assert.deepEqual([...left.bytes], converted.changed['LEFT.TXT']);

    // A run in the screen: the lines beside are then those the run wrote.
    await start(page);
    await answerUpToTheSource(page);
    await answerThePaths(page, 'BINKLEY.CFG', 'MCMAIL1.CFG');
    assert.equal(await ended(page), 'The conversion ended normally (exit status 0).');
    await page.waitForFunction(() => document.querySelector('#lines-summary').textContent
      .includes('After the run: C:\\MCMAIL1.CFG holds 25 lines.'));
    assert.deepEqual([...await downloaded(page, 'C:\\MCMAIL1.CFG')], converted.changed['OUT.CFG']);
    await shot('run');
    await assertAccessible(page, `the page after a run at ${width}x${height}`);
  });
}

test('a failed run marks its target partial, at the line it stopped at', async (t) => {
  const { page } = await openPage(t);
  await page.setInputFiles('#upload', [{ name: 'BINKLEY.CFG', mimeType: 'text/plain',
    buffer: ownConfiguration() }]);
  await page.click('#sample-map');
  await checkedFiles(page);
  await page.selectOption('[aria-label="Entry 8: kind"]', '0');
  await page.waitForFunction(() => document.querySelector('#lines-summary').textContent
    .includes('stops at line 20'));
  await start(page);
  await answerUpToTheSource(page);
  await answerThePaths(page, 'BINKLEY.CFG', 'MCMAIL1.CFG');
  await closingWait(page);
  assert.equal(await ended(page),
    'A failure ended the run; its report is on the screen (exit status 1).');
  assert.match(await page.textContent('#downloads'),
    /Partial: the run stopped at C:\\BINKLEY\.CFG line 20; this holds the 9 lines written before\./);
  await page.waitForFunction(() => document.querySelector('#lines-summary').textContent
    .includes('partial: the run stopped at line 20.'));
  assert.match(await (await lineRow(page, 21)).textContent(),
    /Not reached: the run stops at line 20\. If it went on: Taken by entry 9/);
  await page.screenshot({ path: path.join(artefacts, 'workbench_failed.png'), fullPage: true });
});

test('a fix button mends line ends and a blank line after the last entry', async (t) => {
  const { page } = await openPage(t);
  const map = fs.readFileSync(path.join(examples, 'veskar.dat'));
  await page.setInputFiles('#upload', [
    { name: 'veskar.dat', mimeType: 'text/plain', buffer: Buffer.concat([map, Buffer.from('\r\n')]) },
    { name: 'SRC.CFG', mimeType: 'text/plain', buffer: Buffer.from('System X\nSysop Y\r\nBaud 1\r\n') },
  ]);
  let checked = await checkedFiles(page);
  assert.match(checked['C:\\veskar.dat'], /reads past the end of the map/);
  assert.match(checked['C:\\SRC.CFG'], /ends with LF alone/);
  await page.getByRole('button', { name: 'C:\\SRC.CFG: give it CR LF line ends' }).click();
  await page.getByRole('button',
    { name: 'C:\\veskar.dat: remove the blank line after the last entry' }).click();
  checked = await checkedFiles(page);
  assert.match(checked['C:\\veskar.dat'], /Fine: the keyword map, 30 entries/);
  assert.match(checked['C:\\SRC.CFG'], /Fine: the conversion will carry 3 of its 3 lines shown/);
  const fixed = await commandLine(page, [{ path: 'veskar.dat', bytes: map },
    { path: 'SRC.CFG', bytes: Buffer.from('System X\r\nSysop Y\r\nBaud 1\r\n') }],
  ['--explain', 'SRC.CFG']);
  assert.deepEqual(await linesShown(page), explainedFates(fixed.printed), fixed.printed);
});

test('the sample, chosen as files, converts to the expected target, downloaded', async (t) => {
  const { page, loaded } = await openPage(t);
  await page.setInputFiles('#upload',
    ['veskar.dat', 'BINKLEY.CFG'].map((name) => path.join(examples, name)));
  await page.waitForFunction(() => document.querySelectorAll('#files > li').length === 2);
  const clicked = Date.now();
  await start(page);
  const prompt = Date.now();
  fs.writeFileSync(path.join(artefacts, 'page_timing.txt'),
    `load to the first prompt: ${prompt - loaded} ms\n` +
    `Start to the first prompt: ${prompt - clicked} ms\n`);

  await answerUpToTheSource(page);
  await answerThePaths(page, 'BINKLEY.CFG', 'MCMAIL1.CFG');
  assert.equal(await ended(page), 'The conversion ended normally (exit status 0).');
  assert.ok(!(await page.isVisible('#said')), 'nothing said after a normal end');
  await checkedFiles(page);
  await page.screenshot({ path: path.join(artefacts, 'page.png'), fullPage: true });

  const lines = await screenLines(page);
  assert.ok(lines.includes('Event All 00:00 24:00'), lines.join('\n'));
  assert.deepEqual(await downloaded(page, 'C:\\MCMAIL1.CFG'),
    fs.readFileSync(path.join(examples, 'MCMAIL1.CFG.expected')));
  assert.equal(await page.locator('#downloads li').count(), 1, 'only the target was written');
  // The target stays on the drive for the next run.
  assert.match(await page.textContent('#files'), /C:\\MCMAIL1\.CFG/);
});

test('the answer editor takes Esc, Backspace, Home and End', async (t) => {
  const { page } = await openPage(t);
  await loadSample(page);
  await start(page);
  await answerUpToTheSource(page);
  // Each key below is needed for the answer to come out as BINKLEY.CFG.
  await page.keyboard.type('junk');
  await page.keyboard.press('Escape');
  await page.keyboard.type('INKLEY.C');
  await page.keyboard.press('Home');
  await page.keyboard.press('Insert');
  await page.keyboard.type('B');
  await page.keyboard.press('End');
  await page.keyboard.type('FGQ');
  await page.keyboard.press('Backspace');
  await waitForScreen(page, ' : BINKLEY.CFG');
  await answerThePaths(page, '', 'OUT.CFG');
  assert.equal(await ended(page), 'The conversion ended normally (exit status 0).');
  assert.deepEqual(await downloaded(page, 'C:\\OUT.CFG'),
    fs.readFileSync(path.join(examples, 'MCMAIL1.CFG.expected')));
});

test('Ctrl+- and Ctrl+2 reach the answer editor, which rings the bell for each', async (t) => {
  const { page } = await openPage(t);
  await loadSample(page);
  await start(page);
  await answerUpToTheSource(page);
  await page.keyboard.type('BINKLEY');
  const bells = await page.evaluate(() => globalThis.bells);
  await page.keyboard.press('Control+Minus');
  await page.keyboard.press('Control+2');
  await page.keyboard.type('.CFG');
  await waitForScreen(page, ' : BINKLEY.CFG');
  // The bells come before the echo of the keys typed after them.
  assert.equal(await page.evaluate(() => globalThis.bells) - bells, 2, 'the bells rung');
});

// Each window: the run's screen whole in its width, and when the run has ended (and the check of
// its results has changed the list above the screen) the outcome in view.
for (const [width, height] of [[800, 600], [1366, 768], [390, 844]]) {
  test(`at ${width}x${height} the screen is whole and the outcome in view`, async (t) => {
    const { page } = await openPage(t, address, { width, height });
    await loadSample(page);
    await start(page);
    await answerUpToTheSource(page);
    await answerThePaths(page, 'BINKLEY.CFG', 'MCMAIL1.CFG');
    assert.equal(await ended(page), 'The conversion ended normally (exit status 0).');
    await checkedFiles(page);
    await page.screenshot({ path: path.join(artefacts, `page_${width}x${height}.png`) });
    const at = await geometry(page);
    assertWholeScreen(at);
    for (const [what, edges] of [['status', at.status], ['download', at.download]]) {
      assert.ok(edges.top >= 0 && edges.bottom <= at.windowHeight,
        `the ${what} is out of view: ${JSON.stringify(at)}`);
    }
  });
}

test('the screen follows the window as it becomes narrower and wider', async (t) => {
  const { page } = await openPage(t, address, { width: 1366, height: 768 });
  await start(page);
  const wide = await geometry(page);
  await page.setViewportSize({ width: 390, height: 844 });
  await page.waitForFunction(
    () => document.documentElement.scrollWidth <= document.documentElement.clientWidth);
  assertWholeScreen(await geometry(page));
  await page.setViewportSize({ width: 1366, height: 768 });
  await page.waitForFunction((before) => document.querySelector('#screen .xterm-rows > div')
    .getBoundingClientRect().width === before, wide.gridWidth);
});

test('the loaded sample is fine, and on two lines converts to its expected target', async (t) => {
  const { page } = await openPage(t);
  await loadSample(page);
  const checked = await checkedFiles(page);
  assert.match(checked['C:\\veskar.dat'], /Fine: the keyword map, 30 entries, nothing found/);
  assert.match(checked['C:\\BINKLEY.CFG'],
    /Fine: the conversion will carry 24 of its 47 lines shown; no entry takes the other 23\./);
  assert.match(checked['C:\\BINKXE.CFG'],
    /Fine: the conversion will carry 27 of its 55 lines shown; no entry takes the other 28\./);
  assert.equal(await page.textContent('#check-status'),
    'Checked the map and 2 sources: nothing found.');
  // Beside the samples, the map's explanation, the same bytes as the packages give.
  await page.waitForFunction(() => !document.querySelector('#explained').hidden);
  const explained = await page.request.get(await page.$eval('#explained', (link) => link.href));
  assert.ok(explained.ok(), 'the explanation is there');
  assert.deepEqual(await explained.body(), fs.readFileSync(path.join(examples, 'README.md')));

  await start(page);
  await answerUpToTheSource(page);
  await answerThePaths(page, 'BINKXE.CFG', 'MCMAILXE.CFG');
  assert.equal(await ended(page), 'The conversion ended normally (exit status 0).');
  assert.deepEqual(await downloaded(page, 'C:\\MCMAILXE.CFG'),
    fs.readFileSync(path.join(examples, 'MCMAILXE.CFG.expected')));
  // The target is no source to check.
  assert.match((await checkedFiles(page))['C:\\MCMAILXE.CFG'],
    /Written by a run, so not checked as a source\./);
});

test('a name that DOS refuses is explained beside the file, and renamed at a click', async (t) => {
  const { page } = await openPage(t);
  const sample = (name, as) =>
    ({ name: as, mimeType: 'text/plain', buffer: fs.readFileSync(path.join(examples, name)) });
  await page.setInputFiles('#upload', [sample('veskar.dat', 'veskar.dat'),
    sample('BINKLEY.CFG', 'research-BINKLEY.CFG'), sample('BINKLEY.CFG', 'BINKLEY "1".CFG')]);
  const checked = await checkedFiles(page);
  for (const [name, why, other] of [
    ['research-BINKLEY.CFG', '"research-BINKLEY" is a name part of more than 8 bytes',
      'research.CFG'],
    ['BINKLEY "1".CFG', 'byte 9 (0x22, """) is one that DOS refuses', 'BINKLEY .CFG'],
  ]) {
    const said = checked[`C:\\${name}`];
    assert.ok(said.includes('1 finding: the conversion will stop with "Bad file name" before ' +
      `it shows a line.The conversion stops with "Bad file name" before it reads a line: ${why}`),
    said);
    assert.ok(said.includes(`A name that DOS takes: C:\\${other}.`), said);
  }
  assert.equal(await page.textContent('#check-status'),
    'Checked the map and 2 sources: findings for 2 files, said beside them.');

  await page.getByRole('button', { name: 'C:\\research-BINKLEY.CFG: rename to C:\\research.CFG' })
    .click();
  const renamed = await checkedFiles(page);
  assert.deepEqual(Object.keys(renamed).sort(),
    ['C:\\BINKLEY "1".CFG', 'C:\\research.CFG', 'C:\\veskar.dat']);
  assert.match(renamed['C:\\research.CFG'], /Fine: the conversion will carry 24 of its 47/);
  // The program opens it under that name, as DOS names are, without regard to case.
  await start(page);
  await answerUpToTheSource(page);
  await answerThePaths(page, 'RESEARCH.CFG', 'MCMAIL1.CFG');
  assert.equal(await ended(page), 'The conversion ended normally (exit status 0).');
});

// A map and a source saved on Linux, with LF line ends and no CR, convert as the sample does
// (before: the map stopped the run at the first line shown). Then a run that fails at the first
// line leaves the target of the run before as it was (before: that one line in it), and says so.
test('files saved with LF line ends convert, and a failed run leaves the target as it was',
  async (t) => {
    const { page } = await openPage(t);
    const sample = (name) => fs.readFileSync(path.join(examples, name));
    const lf = (name) => Buffer.from(sample(name).toString('latin1').replaceAll('\r', ''), 'latin1');
    await page.setInputFiles('#upload', [
      { name: 'veskar.dat', mimeType: 'text/plain', buffer: lf('veskar.dat') },
      { name: 'BINKLEY.CFG', mimeType: 'text/plain', buffer: lf('BINKLEY.CFG') },
    ]);
    const checked = await checkedFiles(page);
    assert.match(checked['C:\\veskar.dat'], /Fine: the keyword map, 30 entries, nothing found/);
    await start(page);
    await answerUpToTheSource(page);
    await answerThePaths(page, 'BINKLEY.CFG', 'MCMAIL1.CFG');
    assert.equal(await ended(page), 'The conversion ended normally (exit status 0).');
    const converted = await downloaded(page, 'C:\\MCMAIL1.CFG');
    assert.deepEqual(converted, sample('MCMAIL1.CFG.expected'));

    await page.setInputFiles('#upload', [{ name: 'veskar.dat', mimeType: 'text/plain',
      buffer: Buffer.concat([sample('veskar.dat'), Buffer.from('\r\n')]) }]);
    await checkedFiles(page);
    await start(page);
    await answerUpToTheSource(page);
    await answerThePaths(page, 'BINKLEY.CFG', 'MCMAIL1.CFG');
    await waitForScreen(page, 'Input past end of file in module VESKAR   at address ');
    await closingWait(page);
    assert.equal(await ended(page),
      'A failure ended the run; its report is on the screen (exit status 1).');
    assert.equal(await page.locator('#downloads li').count(), 0, 'no file written');
    assert.match(await page.textContent('#said'),
      /; the target \(MCMAIL1\.CFG\) was left as it was, 1 line not written$/);
    assert.match(await page.textContent('#files'),
      new RegExp(`C:\\\\MCMAIL1\\.CFG \\(${converted.length} bytes\\)`));

    // A run that ends normally puts what it wrote in the old target's place, and leaves nothing
    // beside it.
    await page.setInputFiles('#upload', [{ name: 'veskar.dat', mimeType: 'text/plain',
      buffer: Buffer.from('1\nsystem\nSystem\n') }]);
    await checkedFiles(page);
    await start(page);
    await answerUpToTheSource(page);
    await answerThePaths(page, 'BINKLEY.CFG', 'MCMAIL1.CFG');
    assert.equal(await ended(page), 'The conversion ended normally (exit status 0).');
    assert.equal((await downloaded(page, 'C:\\MCMAIL1.CFG')).toString(),
      'System Pinewood Point\r\n');
    assert.equal(await page.locator('#downloads li').count(), 1, 'only the target was written');
    assert.doesNotMatch(await page.textContent('#files'), /unfinished/);
  });

test('a map with LF line ends and a CR is explained before Start', async (t) => {
  const { page } = await openPage(t);
  // Every line end but the last one LF alone: the map is read as one line.
  const map = fs.readFileSync(path.join(examples, 'veskar.dat')).toString().replaceAll('\r', '');
  await page.setInputFiles('#upload', [
    { name: 'veskar.dat', mimeType: 'text/plain', buffer: Buffer.from(`${map.slice(0, -1)}\r\n`) },
    { name: 'BINKLEY.CFG', mimeType: 'text/plain',
      buffer: fs.readFileSync(path.join(examples, 'BINKLEY.CFG')) },
  ]);
  const checked = await checkedFiles(page);
  await page.screenshot({ path: path.join(artefacts, 'page_check.png'), fullPage: true });
  assert.match(checked['C:\\veskar.dat'], /The keyword map \(0 entries read\), 2 findings:/);
  assert.match(checked['C:\\veskar.dat'],
    /Line 1: This line ends with LF alone, not CR LF \(and so do 88 more\)/);
  assert.match(checked['C:\\veskar.dat'], new RegExp('Line 91: The conversion stops with "Input ' +
    'past end of file" at the first line it shows: the pass reads past the end of the map here'));
  assert.match(checked['C:\\BINKLEY.CFG'], new RegExp('Nothing found in it, but the conversion ' +
    'will stop with "Input past end of file" at line 6, after 1 line shown, because of the map'));
});

test('a missing source ends with the failure report', async (t) => {
  const { page } = await openPage(t);
  await loadSample(page);
  await start(page);
  await answerUpToTheSource(page);
  await answerThePaths(page, 'NOSUCH.CFG', 'OUT.CFG');
  await waitForScreen(page, 'File not found in module VESKAR   at address ');
  await closingWait(page);
  assert.equal(await ended(page),
    'A failure ended the run; its report is on the screen (exit status 1).');
  assert.equal(await page.locator('#downloads li').count(), 0);
  // Under the screen, what failed and why, as a terminal's standard error has it.
  assert.ok(await page.isVisible('#said'));
  assert.equal(await page.textContent('#said'),
    'veskar: NOSUCH.CFG: there is no such file (looked for in /); a path from \\ starts at ' +
    'drive C:, which is the root of the file system, any other path at the current directory; ' +
    'the check beside the file list says more');
  await page.screenshot({ path: path.join(artefacts, 'failure.png'), fullPage: true });
});

test('Ctrl+C breaks off an answer', async (t) => {
  const { page } = await openPage(t);
  await start(page);
  await page.keyboard.type('12');
  await page.keyboard.press('Control+c');
  await waitForScreen(page, `${kPrompt}12*Break*`);
  await closingWait(page);
  assert.equal(await ended(page), 'Ctrl+C broke off the run (exit status 130).');
});

test('files dropped on the page land in the current directory', async (t) => {
  const { page } = await openPage(t);
  const dropped = await page.evaluateHandle(() => {
    const transfer = new DataTransfer();
    transfer.items.add(new File(['1\r\naddress\r\nAddress\r\n'], 'veskar.dat'));
    transfer.items.add(new File(['Address 2:332/100\r\n'], 'SRC.CFG'));
    return transfer;
  });
  await page.dispatchEvent('#drop', 'drop', { dataTransfer: dropped });
  await page.waitForFunction(() => document.querySelectorAll('#files > li').length === 2);
  await start(page);
  await answerUpToTheSource(page);
  await answerThePaths(page, 'SRC.CFG', 'OUT.CFG');
  assert.equal(await ended(page), 'The conversion ended normally (exit status 0).');
  assert.equal((await downloaded(page, 'C:\\OUT.CFG')).toString(), 'Address 2:332/100\r\n');
});

test('served without the headers, the page isolates itself by its service worker', async (t) => {
  const { page } = await openPage(t, plainAddress);
  await start(page);
  await page.keyboard.press('Control+c');
  await waitForScreen(page, `${kPrompt}*Break*`);
  await closingWait(page);
  assert.equal(await ended(page), 'Ctrl+C broke off the run (exit status 130).');
});
