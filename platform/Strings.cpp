// Locale-independent conversions: the numbers' texts of record/RecordText.h
// as QString.
#include "platform/Strings.h"

#include "record/RecordText.h"

#include <string>

// Wraps the record's number formatter and parser for QString, and cuts paths by text alone.
QString IntToStr(int value) { return QString::number(value); }

QString FloatToStr(double value)
{
    const auto text = zumu::FloatText(value);
    return QString::fromLatin1(text.Utf8, static_cast<qsizetype>(text.Size));
}

double StrToFloat(const QString& text)
{
    double value = 0.0;
    // A refused text throws, so the initial 0.0 is never returned for it.
    if (!zumu::ParseNumber(text.toStdString(), value))
        throw EConvertError(Utf8ToStr(zumu::NotANumberBefore) + text + Utf8ToStr(zumu::NotANumberAfter));
    return value;
}

QString ExtractFileDir(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0) return QString();
    // For "/a" the slash is at 0, and left(0) would give an empty path, not the root.
    if (slash == 0) return QStringLiteral("/");
    return path.left(slash);
}
