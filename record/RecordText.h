// The numbers' texts both front ends share, without a toolkit: the score text,
// the record's "%f" form, and reading the record's token. Independent of the
// locale: a record written under one must read back under any other.
#pragma once

#include "rules/text.h"

#include <string_view>

namespace zumu {

// The record's name: the file beside the game, the page's storage key.
inline constexpr char RecordFileName[] = "ZumuGameSeiseki.txt";

// A reader skips at most this many blanks before the score, and reads at most
// this many characters of it.
inline constexpr int RecordMaxLeadingBlanks = 4096;
inline constexpr int RecordMaxTokenLength = 51;

using NumberText = Utf8Text<40>;

// General format, 15 significant digits: plain digits for whole numbers below
// 10^15, "." before a fraction, scientific notation ("1.5E15") beyond.
NumberText FloatText(double value);

// The score as both windows show it: FloatText's digits grouped by four from
// the right with commas ("6400,0000,0000"); with cut, a fraction is dropped
// first.
NumberText ScoreText(double value, bool cut);

// An optional sign, digits with an optional "." fraction and an optional
// exponent, surrounded by optional blanks, and finite: else false.
bool ParseNumber(std::string_view text, double& value);

// The record's token in what a reader sees of it (at least its first
// RecordMaxLeadingBlanks + RecordMaxTokenLength bytes): the first
// blank-separated word, after at most RecordMaxLeadingBlanks blanks, cut to
// RecordMaxTokenLength bytes; empty when there is none.
std::string_view RecordToken(std::string_view head);

// The record's score: 0 without a token, false for a token that is no number.
bool ReadRecordText(std::string_view head, double& best);

// What is said of a text that is no number: "'abc' is not a valid floating
// point value".
inline constexpr std::string_view NotANumberBefore = "'";
inline constexpr std::string_view NotANumberAfter = "' is not a valid floating point value";
using MessageText = Utf8Text<128>;
MessageText NotANumberMessage(std::string_view text);

// The record as stored: "%f", six decimals, "." point, no line end.
using RecordNumberText = Utf8Text<328>;
RecordNumberText RecordText(double score);

}  // namespace zumu
