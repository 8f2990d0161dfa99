// Locale-independent conversions built on <charconv>.
#include "platform/Strings.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

// Converts numbers to text and back without consulting the locale, and splits paths; the functions
// share no state. Reading text takes two passes: WellFormed checks the grammar of the trimmed
// text, then from_chars computes the value, and a failure in either throws EConvertError.
QString IntToStr(int value) { return QString::number(value); }

QString FloatToStr(double value)
{
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
    QString text = QString::fromLatin1(buf, res.ptr - buf);
    // to_chars writes "1.5e+15"; show it as "1.5E15".
    const qsizetype e = text.indexOf(QLatin1Char('e'));
    if (e < 0) return text;
    int exponent = 0;
    // from_chars takes a minus but not a plus, so the plus is stepped over. Going through int also
    // drops leading zeros: "1e-05" becomes "1E-5".
    std::from_chars(buf + e + 1 + (buf[e + 1] == '+' ? 1 : 0), res.ptr, exponent);
    return text.left(e) + QLatin1Char('E') + QString::number(exponent);
}

namespace {

bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }

// Checks the decimal-number grammar that from_chars alone is too lax
// (it takes "inf", "nan" and hexadecimal-looking forms) or too strict for
// (it refuses a leading "+").
bool WellFormed(const std::string& s)
{
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t digits = 0;
    while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
    }
    // Digits on both sides of the point count together, so "5." and ".5" pass while "." and an
    // empty text fail.
    if (digits == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        size_t expDigits = 0;
        while (i < s.size() && IsDigit(s[i])) ++i, ++expDigits;
        if (expDigits == 0) return false;
    }
    return i == s.size();
}

}  // namespace

double StrToFloat(const QString& text)
{
    const QString trimmed = text.trimmed();
    const std::string s = trimmed.toStdString();
    const auto fail = [&] {
        return EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    };
    if (!WellFormed(s)) throw fail();
    const char* first = s.data();
    // WellFormed has ensured at least one digit, so there is a character to read here.
    if (*first == '+') ++first;
    double value = 0.0;
    const auto res = std::from_chars(first, s.data() + s.size(), value);
    // Good grammar can still be out of range: "1e999" passes WellFormed and is refused here.
    if (res.ec != std::errc() || res.ptr != s.data() + s.size() || !std::isfinite(value)) throw fail();
    return value;
}

QString ExtractFileDir(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0) return QString();
    // For "/a" the slash is the root itself; cutting before it would leave an empty path.
    if (slash == 0) return QStringLiteral("/");
    return path.left(slash);
}
