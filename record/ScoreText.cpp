// The score text.
#include "record/ScoreText.h"

#include "platform/Strings.h"

QString GroupDigits(double value, bool cut)
{
    QString text = FloatToStr(value);
    if (cut) {
        const qsizetype dot = text.indexOf(QLatin1Char('.'));
        if (dot >= 0) text.truncate(dot);
    }
    const qsizetype len = text.size();
    QString result;
    // At most len / 4 commas join the text.
    result.reserve(len + len / 4);
    for (qsizetype p = 0; p < len; ++p) {
        // A comma goes in where a multiple of four characters remains, so "12345" gives "1,2345";
        // p >= 1 keeps "1234" from starting with one.
        if (p >= 1 && (len - p) % 4 == 0) result += QLatin1Char(',');
        result += text[p];
    }
    return result;
}
