// The numbers' texts, on <charconv> where the C++ library has it for floating
// point, else on a C library without locales (the page's module).
#include "record/RecordText.h"

#include <charconv>
#include <cmath>

#if !defined(__cpp_lib_to_chars) && !defined(__EMSCRIPTEN__)
#error "a C library with locales would read and write numbers by them: floating-point <charconv> is needed"
#endif
#ifndef __cpp_lib_to_chars
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#endif

namespace zumu {

namespace {

bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }

// A fixed set of six ASCII characters, where std::isspace would ask the C locale.
bool IsBlank(char ch)
{
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\v' || ch == '\f' || ch == '\r';
}

// The decimal-number grammar that from_chars and strtod alone are too lax
// for (they take "inf", "nan" and hexadecimal forms) or too strict for
// (from_chars refuses a leading "+").
bool WellFormed(std::string_view s)
{
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    // Counts digits on both sides of the point together, so "5." and ".5" pass while "." and a
    // lone sign fail.
    size_t digits = 0;
    while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        size_t expDigits = 0;
        while (i < s.size() && IsDigit(s[i])) ++i, ++expDigits;
        // An exponent mark needs a digit of its own: "1e" and "1e+" are refused.
        if (expDigits == 0) return false;
    }
    return i == s.size();
}

std::string_view Trimmed(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace

NumberText FloatText(double value)
{
    // The longest text at 15 digits is like "-1.23456789012345e-308", 22 characters, so the
    // conversion cannot run out of room.
    char buf[40];
#ifdef __cpp_lib_to_chars
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
    const std::string_view text(buf, static_cast<size_t>(res.ptr - buf));
#else
    const int n = std::snprintf(buf, sizeof buf, "%.15g", value);
    const std::string_view text(buf, n > 0 ? static_cast<size_t>(n) : 0);
#endif
    NumberText result;
    // Written as "1.5e+15": shown as "1.5E15".
    const size_t e = text.find('e');
    if (e == std::string_view::npos) return result += text;
    result += text.substr(0, e);
    result += 'E';
    std::string_view exponent = text.substr(e + 1);
    // The exponent arrives with a sign and at least two digits. The plus and the leading zeros go,
    // but the last digit stays: "1e-05" becomes "1E-5".
    if (exponent.front() == '+') exponent.remove_prefix(1);
    if (exponent.front() == '-') {
        result += '-';
        exponent.remove_prefix(1);
    }
    while (exponent.size() > 1 && exponent.front() == '0') exponent.remove_prefix(1);
    return result += exponent;
}

NumberText ScoreText(double value, bool cut)
{
    const NumberText plain = FloatText(value);
    std::string_view text = plain.View();
    // Without a point, find returns npos and substr keeps the whole text.
    if (cut) text = text.substr(0, text.find('.'));
    const size_t len = text.size();
    NumberText result;
    for (size_t p = 0; p < len; ++p) {
        // A comma goes in wherever a multiple of four characters remains, but not at the front:
        // "12345" gets its comma at p = 1, giving "1,2345", while "1234" gets none at p = 0.
        if (p >= 1 && (len - p) % 4 == 0) result += ',';
        result += text[p];
    }
    return result;
}

bool ParseNumber(std::string_view text, double& value)
{
    const std::string_view s = Trimmed(text);
    // Passing this check also means s is not empty, which the call to front() below relies on.
    if (!WellFormed(s)) return false;
    std::string_view digits = s;
    if (digits.front() == '+') digits.remove_prefix(1);
    double parsed = 0.0;
#ifdef __cpp_lib_to_chars
    const auto res = std::from_chars(digits.data(), digits.data() + digits.size(), parsed);
    // A number out of double's range, such as "1e999", is refused here.
    if (res.ec != std::errc() || res.ptr != digits.data() + digits.size()) return false;
#else
    // strtod needs a terminating zero, which a string_view does not promise.
    const std::string copy(digits);
    char* end = nullptr;
    // strtod sets errno on a range error but does not reset it on success, so an old ERANGE would
    // refuse a good number.
    errno = 0;
    parsed = std::strtod(copy.c_str(), &end);
    if (errno == ERANGE || end != copy.c_str() + copy.size()) return false;
#endif
    if (!std::isfinite(parsed)) return false;
    // The only write to value: after a false return the caller's number is unchanged, and
    // ReadRecordText passes that on for best.
    value = parsed;
    return true;
}

std::string_view RecordToken(std::string_view head)
{
    size_t start = 0;
    while (start < head.size() && start < RecordMaxLeadingBlanks && IsBlank(head[start])) ++start;
    if (start == RecordMaxLeadingBlanks) return {};  // nothing but blanks as far as a reader looks
    size_t end = start;
    while (end < head.size() && end - start < RecordMaxTokenLength && !IsBlank(head[end])) ++end;
    // The result points into head, so it is valid only as long as the caller's buffer.
    return head.substr(start, end - start);
}

bool ReadRecordText(std::string_view head, double& best)
{
    const std::string_view token = RecordToken(head);
    if (token.empty()) {
        best = 0.0;
        return true;
    }
    return ParseNumber(token, best);
}

MessageText NotANumberMessage(std::string_view text)
{
    MessageText message;
    message += NotANumberBefore;
    message += text;
    message += NotANumberAfter;
    return message;
}

RecordNumberText RecordText(double score)
{
    // The longest finite double takes 317 characters here: a sign, 309 digits, the point and six
    // decimals.
    char buf[328];
#ifdef __cpp_lib_to_chars
    const auto res = std::to_chars(buf, buf + sizeof buf, score, std::chars_format::fixed, 6);
    const std::string_view text(buf, res.ec == std::errc() ? static_cast<size_t>(res.ptr - buf) : 0);
#else
    const int n = std::snprintf(buf, sizeof buf, "%f", score);
    // snprintf returns the length it needed, so a value of sizeof buf or more means the text was
    // cut; it then counts as empty.
    const std::string_view text(buf, n > 0 && n < static_cast<int>(sizeof buf) ? static_cast<size_t>(n) : 0);
#endif
    RecordNumberText result;
    return result += text;
}

}  // namespace zumu
