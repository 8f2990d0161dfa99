// The best-score record, kept in the browser's storage for the page's origin
// under the record file's name, as the same one-token "%f" text the desktop
// game writes. It is read as the desktop reads its file (the cases in
// tests/record_texts.tsv check both).

export const RecordName = "ZumuGameSeiseki.txt";
const MaxLeadingBlanks = 4096;
const MaxTokenLength = 51;

export class EConvertError extends Error {}

const isBlank = (ch) => ch === " " || ch === "\t" || ch === "\n" || ch === "\v" || ch === "\f" || ch === "\r";

// An optional sign, digits with an optional "." fraction, an optional exponent.
const Number_ = /^[+-]?(?:[0-9]+\.?[0-9]*|\.[0-9]+)(?:[eE][+-]?[0-9]+)?$/;

export function StrToFloat(text) {
  const trimmed = text.trim();
  const value = Number(trimmed);
  if (!Number_.test(trimmed) || !Number.isFinite(value) || (value === 0 && /[1-9]/.test(trimmed.split(/[eE]/)[0])))
    throw new EConvertError(`'${text}' is not a valid floating point value`);
  return value;
}

// The score the stored text holds: the first blank-separated token, after at
// most 4096 blanks, at most 51 characters of it; none is 0. A token that is
// no number throws EConvertError.
export function ReadRecordText(text) {
  let start = 0;
  while (start < text.length && start < MaxLeadingBlanks && isBlank(text[start])) ++start;
  if (start === MaxLeadingBlanks) return 0;
  let end = start;
  while (end < text.length && end - start < MaxTokenLength && !isBlank(text[end])) ++end;
  const token = text.slice(start, end);
  return token === "" ? 0 : StrToFloat(token);
}

// "%f": six decimals, "." point, no separators. Scores are whole numbers.
export function FormatRecord(score) {
  return Number.isInteger(score) ? BigInt(score).toString() + ".000000" : score.toFixed(6);
}

// What storage holds, or null when there is none (missing, or storage the
// browser refuses: then, as with an unreadable file, the best is 0).
function storedText() {
  try {
    return window.localStorage.getItem(RecordName);
  } catch {
    return null;
  }
}

// Reads the record: { read, best }. Throws EConvertError for a token that is
// no number.
export function ReadRecord() {
  const text = storedText();
  if (text === null) return { read: false, best: 0 };
  return { read: true, best: ReadRecordText(text) };
}

// Stores score unless the record already holds as much (a second look, just
// before writing), and checks what was written. True when the record holds
// at least score. Synchronous, so it also serves a page that is going away.
export function SaveRecord(score) {
  const text = storedText();
  if (text !== null) {
    try {
      if (ReadRecordText(text) >= score) return true;
    } catch (e) {
      if (!(e instanceof EConvertError)) throw e;  // no number: replaced
    }
  } else if (score <= 0) {
    return true;
  }
  let saved;
  try {
    window.localStorage.setItem(RecordName, FormatRecord(score));
    saved = window.localStorage.getItem(RecordName) === FormatRecord(score);
  } catch {
    saved = false;
  }
  return saved;
}

// Runs save (a SaveRecord) under the record's lock: two pages ending at
// once take turns, and the second looks again under it, so the higher score
// stays. Resolves to what save returns.
export async function WithRecordLock(save) {
  try {
    return navigator.locks ? await navigator.locks.request(RecordName, save) : save();
  } catch {
    return save();  // no lock to be had here (an insecure page): the second look alone
  }
}
