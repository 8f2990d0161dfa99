// Number/text conversions and the exception types the game reports.
// All of them are independent of the user's locale: a record file written
// under one locale must read back under any other.
#pragma once

#include <QByteArray>
#include <QString>
#include <exception>
#include <string_view>

class Exception : public std::exception {
public:
    explicit Exception(QString message) : Message(std::move(message)), utf8_(Message.toUtf8()) {}
    const char* what() const noexcept override { return utf8_.constData(); }

    QString Message;

private:
    QByteArray utf8_;
};

// Raised when a text is not a number.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

QString IntToStr(int value);

// A UTF-8 text of the game core's as a QString.
inline QString Utf8ToStr(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// General format, 15 significant digits: plain digits for whole numbers below
// 10^15, "." before a fraction, scientific notation ("1.5E15") beyond.
QString FloatToStr(double value);

// Accepts an optional sign, digits with an optional "." fraction and an
// optional exponent, surrounded by optional blanks; the result must be finite.
// Anything else raises EConvertError.
double StrToFloat(const QString& text);

// The directory part of a path, without its trailing separator (except "/").
QString ExtractFileDir(const QString& path);
