// The page's files as text and back, byte for byte: the keyword map as the rows of a table and
// the table as the map's bytes again, a file given CR LF line ends, and what a run would write
// with --unmatched, from the program's explanation of a source. No page is needed: the page's
// scripts and its unit tests under node take the same functions.

const kCrLf = '\r\n';

// Every byte is the character of that number, and back: a map may hold any byte, and what the
// table writes must be what it read.
export function bytesToText(bytes) {
  let text = '';
  for (let i = 0; i < bytes.length; i += 4096) {
    text += String.fromCharCode(...bytes.subarray(i, i + 4096));
  }
  return text;
}

// Null when the text holds a character that is no byte (one typed into the table).
export function textToBytes(text) {
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; ++i) {
    const code = text.charCodeAt(i);
    if (code > 0xff) return null;
    bytes[i] = code;
  }
  return bytes;
}

// The map's lines as its line ends make them: CR LF, or, in a file without a single CR, LF alone
// (as the program reads such a file). Null for line ends of both kinds, or an end-of-file mark,
// which only the program's own rules can read: the check says what they do.
function mapLines(text) {
  if (text.includes('\x1a')) return null;
  let lines;
  if (!text.includes('\r')) {
    lines = text.split('\n');
  } else if (/\r(?!\n)|(?<!\r)\n/.test(text)) {
    return null;
  } else {
    lines = text.split(kCrLf);
  }
  if (lines.at(-1) === '') lines.pop();
  return lines;
}

// The map as a table: its entries, three lines each (kind, source keyword, target keyword), and
// the lines after the last whole entry, which no entry takes. Null when the table cannot show
// the file as it is (see mapLines).
export function parseMap(bytes) {
  const lines = mapLines(bytesToText(bytes));
  if (lines === null) return null;
  const rows = [];
  let at = 0;
  for (; at + 3 <= lines.length; at += 3) {
    rows.push({ kind: lines[at], keyword: lines[at + 1], target: lines[at + 2] });
  }
  return { rows, tail: lines.slice(at) };
}

// The table as the map's bytes, with CR LF line ends; null when a field holds a character that is
// no byte.
export function mapBytes({ rows, tail }) {
  const lines = rows.flatMap(({ kind, keyword, target }) => [kind, keyword, target]).concat(tail);
  return textToBytes(lines.map((line) => line + kCrLf).join(''));
}

// The lines behind the last entry are all blank: removing them is the one sure fix.
export function tailIsBlank(table) {
  return table !== null && table.tail.length > 0 && table.tail.every((line) => line === '');
}

// The file with CR LF line ends: each line end, CR LF, LF or CR alone, becomes CR LF, as an
// editor that shows them as line ends would save it. Nothing behind an end-of-file mark changes.
export function withCrLf(bytes) {
  const text = bytesToText(bytes);
  const mark = text.indexOf('\x1a');
  const head = mark < 0 ? text : text.slice(0, mark);
  const rest = mark < 0 ? '' : text.slice(mark);
  return textToBytes(head.replace(/\r\n|\n|\r/g, kCrLf) + rest);
}

// What a run would write with --unmatched: the lines that no entry takes, up to the line the run
// stops at, each with CR LF.
export function unmatchedBytes(explanation) {
  let text = '';
  for (const line of explanation.lines) {
    if (line.afterStop || line.fate === 'stops') break;
    if (line.fate === 'left') text += line.text + kCrLf;
  }
  return textToBytes(text);
}

// A byte string as the page shows it: printable ASCII as it is, every other byte as \xNN, as the
// program prints a line in its words.
export function printable(text) {
  return text.replace(/[^\x20-\x7e]/g,
    (c) => `\\x${c.charCodeAt(0).toString(16).toUpperCase().padStart(2, '0')}`);
}

// The target's lines, split at CR LF, for the lines a run wrote beside those the explanation
// foretold.
export function targetLines(bytes) {
  const lines = bytesToText(bytes).split(kCrLf);
  if (lines.at(-1) === '') lines.pop();
  return lines;
}
