// Tests of the number/text conversions and of the score text: digits grouped
// by four, and the same results under any C locale.
#include "platform/Strings.h"
#include "record/ScoreText.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <string>

namespace {

TEST(FloatToStr, GeneralFormatWithFifteenDigits)
{
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0, "0"},
        {64, "64"},
        {2048, "2048"},
        {118098, "118098"},
        {20000000000, "20000000000"},
        {640000000066, "640000000066"},
        {12345.5, "12345.5"},
        {-1.5, "-1.5"},
        {2.0 / 3, "0.666666666666667"},        // rounded to 15 significant digits
        {999999999999999, "999999999999999"},  // the largest whole number in plain digits
        {1e15, "1E15"},
        {1234567890123456, "1.23456789012346E15"},
        {1.5e20, "1.5E20"},
        {0.0001, "0.0001"},
        {0.00001, "1E-5"},  // small numbers turn scientific below 10^-4
    };
    for (const auto& t : cases) EXPECT_EQ(FloatToStr(t.value), t.text) << "value " << t.value;
}

TEST(GroupDigits, CommaEveryFourDigitsFromTheRight)
{
    const struct {
        double value;
        bool cut;
        const char* text;
    } cases[] = {
        {0, true, "0"},
        {64, true, "64"},
        {2048, true, "2048"},
        {118098, true, "11,8098"},
        {20000000000, true, "200,0000,0000"},
        {640000000066, true, "6400,0000,0066"},
        {12345.5, false, "123,45.5"},  // the fraction is kept and counted with the digits
        {12345, true, "1,2345"},
        {1234, true, "1234"},
        {12345.5, true, "1,2345"},
        {640000000000, true, "6400,0000,0000"},
    };
    for (const auto& t : cases)
        EXPECT_EQ(GroupDigits(t.value, t.cut), t.text) << "value " << t.value << (t.cut ? " cut" : "");
}

TEST(StrToFloat, AcceptsDecimalNumbers)
{
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"2048.000000", 2048},  // as the record file holds it
        {"640000000066.000000", 640000000066},
        {"  2048 ", 2048},
        {"-1.5", -1.5},
        {"+3", 3},
        {"1e3", 1000},
        {"1E-2", 0.01},
        {".5", 0.5},
        {"5.", 5},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.text);
        EXPECT_NO_THROW(EXPECT_EQ(StrToFloat(QString::fromLatin1(t.text)), t.value));
    }
}

TEST(StrToFloat, RejectsAnythingElse)
{
    for (const char* text : {"", " ", "abc", "1,5", "2048x", "1 2", "inf", "nan", "0x10", "1e400", "1e", ".",
                             "--1", "+-1", "e5"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(StrToFloat(QString::fromLatin1(text)), EConvertError);
    }
}

TEST(ExtractFileDir, FolderWithoutItsTrailingSeparator)
{
    const struct {
        const char* path;
        const char* folder;
    } cases[] = {
        {"/usr/games/zumu", "/usr/games"},
        {"/home/ann/.local/lib/zumu/zumu", "/home/ann/.local/lib/zumu"},
        {"/zumu", "/"},
        {"zumu", ""},
        {"build/zumu", "build"},
    };
    for (const auto& t : cases)
        EXPECT_EQ(ExtractFileDir(QString::fromLatin1(t.path)), QString::fromLatin1(t.folder)) << t.path;
}

// A record file written under one locale must read back under any other,
// and the score must not turn into "12345,5" for a German user.
TEST(Locale, CommaDecimalLocaleChangesNothing)
{
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
    char probe[32];
    std::snprintf(probe, sizeof probe, "%.1f", 2048.5);
    const std::string cLibrary = probe;

    const QString text = FloatToStr(12345.5);
    const QString grouped = GroupDigits(12345.5, false);
    double read = 0;
    bool threw = false;
    try {
        read = StrToFloat(QStringLiteral("2048.5"));
    } catch (const EConvertError&) {
        threw = true;
    }
    std::setlocale(LC_ALL, saved.c_str());

    ASSERT_EQ(cLibrary, "2048,5") << "the locale did not take effect";
    EXPECT_EQ(text, "12345.5");
    EXPECT_EQ(grouped, "123,45.5");
    EXPECT_FALSE(threw);
    EXPECT_EQ(read, 2048.5);
}

}  // namespace
