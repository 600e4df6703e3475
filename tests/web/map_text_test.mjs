// The page's files as text and back (web/map_text.mjs) under node: a map read into the table's
// rows and written back byte for byte with CR LF, the line-end fix, the one sure fix of blank
// lines behind the last entry, and the left-out lines a run would write.
//
//   node --test map_text_test.mjs
import assert from 'node:assert/strict';
import { test } from 'node:test';

import {
  mapBytes, parseMap, tailIsBlank, textToBytes, unmatchedBytes, withCrLf,
} from '../../web/map_text.mjs';

const bytes = (text) => textToBytes(text);
const text = (data) => String.fromCharCode(...data);

test('a map reads into rows and back, with CR LF line ends', () => {
  const cases = [
    // [what, the file, its rows as [kind, keyword, target], the lines behind them, written back]
    ['CR LF', '1\r\nsysop \r\nSysop \r\n0\r\nbaud\r\nBaud\r\n',
      [['1', 'sysop ', 'Sysop '], ['0', 'baud', 'Baud']], [], null],
    ['LF alone, in a file without CR', '1\nsysop\nSysop\n', [['1', 'sysop', 'Sysop']], [],
      '1\r\nsysop\r\nSysop\r\n'],
    ['no last line end', '1\r\na\r\nA', [['1', 'a', 'A']], [], '1\r\na\r\nA\r\n'],
    ['a blank line behind', '1\r\na\r\nA\r\n\r\n', [['1', 'a', 'A']], [''], null],
    ['an entry cut short', '1\r\na\r\nA\r\n1\r\nb\r\n', [['1', 'a', 'A']], ['1', 'b'], null],
    ['any byte', '1\r\n\x82\xff\r\n\x00\r\n', [['1', '\x82\xff', '\x00']], [], null],
    ['empty', '', [], [], null],
  ];
  for (const [what, file, rows, tail, back] of cases) {
    const table = parseMap(bytes(file));
    assert.deepEqual(table.rows.map(({ kind, keyword, target }) => [kind, keyword, target]),
      rows, what);
    assert.deepEqual(table.tail, tail, what);
    assert.equal(text(mapBytes(table)), back ?? file, what);
  }
});

test('a map the table cannot show as it is gives no table', () => {
  for (const file of ['1\r\na\nA\r\n', '1\ra\rA\r', '1\r\na\r\nA\r\n\x1a1\r\n']) {
    assert.equal(parseMap(bytes(file)), null, JSON.stringify(file));
  }
  assert.equal(mapBytes({ rows: [{ kind: '1', keyword: '\u2423', target: 'A' }], tail: [] }),
    null);
});

test('blank lines behind the last entry are the one sure fix', () => {
  assert.equal(tailIsBlank(parseMap(bytes('1\r\na\r\nA\r\n\r\n\r\n'))), true);
  for (const file of ['1\r\na\r\nA\r\n', '1\r\na\r\nA\r\n1\r\n', '1\r\na\r\nA\r\n\r\n1\r\n']) {
    assert.equal(tailIsBlank(parseMap(bytes(file))), false, JSON.stringify(file));
  }
  assert.equal(tailIsBlank(null), false);
});

test('every line end becomes CR LF, and nothing behind an end-of-file mark changes', () => {
  const cases = [
    ['a\nb\n', 'a\r\nb\r\n'],
    ['a\r\nb\nc', 'a\r\nb\r\nc'],
    ['a\rb\r\n', 'a\r\nb\r\n'],
    ['a\r\n', 'a\r\n'],
    ['a\n\x1ab\nc', 'a\r\n\x1ab\nc'],
  ];
  for (const [file, fixed] of cases) assert.equal(text(withCrLf(bytes(file))), fixed, file);
});

test('the left-out lines are those before the stop, as --unmatched writes them', () => {
  const line = (fate, lineText, afterStop = false) => ({ fate, text: lineText, afterStop });
  const explanation = {
    lines: [line('comment', '; c'), line('left', 'Baud 1'), line('taken', 'Sysop X'),
      line('left', ''), line('stops', 'Port %P%'), line('left', 'After', true)],
  };
  assert.equal(text(unmatchedBytes(explanation)), 'Baud 1\r\n\r\n');
  assert.equal(text(unmatchedBytes({ lines: [line('left', '\xe9')] })), '\xe9\r\n');
});
