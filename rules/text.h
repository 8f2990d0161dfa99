// A short UTF-8 text in a plain array: what the core hands both front ends
// (the page's module has no allocator to carry). Always ended by a zero byte;
// what does not fit is cut.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zumu {

template <std::size_t N>
struct Utf8Text {
    char Utf8[N] = {};
    std::size_t Size = 0;

    Utf8Text& operator+=(std::string_view text)
    {
        for (const char ch : text) {
            if (Size + 1 >= N) break;
            Utf8[Size++] = ch;
        }
        Utf8[Size] = '\0';
        return *this;
    }
    Utf8Text& operator+=(char ch) { return *this += std::string_view(&ch, 1); }
    // n in decimal digits.
    Utf8Text& AddNumber(std::uint64_t n)
    {
        char digits[20];
        std::size_t i = sizeof digits;
        do digits[--i] = static_cast<char>('0' + n % 10);
        while ((n /= 10) > 0);
        return *this += std::string_view(digits + i, sizeof digits - i);
    }
    std::string_view View() const { return {Utf8, Size}; }
};

}  // namespace zumu
