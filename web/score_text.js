// The score as both windows show it: digits grouped by four from the right
// with commas ("6400,0000,0000"). The desktop's GroupDigits gives the same
// texts; one table of cases checks both (tests/score_texts.tsv).

// General format with 15 significant digits: plain digits for whole numbers
// below 10^15, "." before a fraction, "1.5E15" beyond.
export function FloatToStr(value) {
  if (value === 0) return "0";
  // The exponent of the value rounded to 15 digits decides the form, as in C's %.15g.
  const scientific = value.toExponential(14);
  const at = scientific.indexOf("e");
  const exponent = Number(scientific.slice(at + 1));
  const useExponent = exponent < -4 || exponent >= 15;
  let text = useExponent ? scientific.slice(0, at) : value.toPrecision(15);
  if (text.includes(".")) text = text.replace(/0+$/, "").replace(/\.$/, "");
  return useExponent ? text + "E" + exponent : text;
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
