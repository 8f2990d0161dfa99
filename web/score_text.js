// The score as both windows show it: digits grouped by four from the right
// with commas ("6400,0000,0000"). The desktop's GroupDigits gives the same
// texts; one table of cases checks both (tests/score_texts.tsv).

// General format with 15 significant digits: plain digits for whole numbers
// below 10^15, "." before a fraction, "1.5E15" beyond.
export function FloatToStr(value) {
  if (value === 0) return "0";
  let text = value.toPrecision(15);
  let exponent = null;
  const e = text.indexOf("e");
  const magnitude = Math.floor(Math.log10(Math.abs(value)));
  if (e >= 0 || magnitude >= 15 || magnitude < -4) {
    text = value.toExponential(14);
    const at = text.indexOf("e");
    exponent = Number(text.slice(at + 1));
    text = text.slice(0, at);
  }
  if (text.includes(".")) text = text.replace(/0+$/, "").replace(/\.$/, "");
  return exponent === null ? text : text + "E" + exponent;
}

// With cut, a fraction is dropped first.
export function GroupDigits(value, cut) {
  let text = FloatToStr(value);
  if (cut) {
    const dot = text.indexOf(".");
    if (dot >= 0) text = text.slice(0, dot);
  }
  const len = text.length;
  let result = "";
  for (let p = 0; p < len; ++p) {
    if (p >= 1 && (len - p) % 4 === 0) result += ",";
    result += text[p];
  }
  return result;
}
