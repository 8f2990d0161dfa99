// The score text.
#include "record/ScoreText.h"

#include "record/RecordText.h"

QString GroupDigits(double value, bool cut)
{
    const auto text = zumu::ScoreText(value, cut);
    // Latin-1 is enough: digits, commas, sign, point and letters are ASCII.
    return QString::fromLatin1(text.Utf8, static_cast<qsizetype>(text.Size));
}
