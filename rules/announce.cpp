// The texts a screen reader is told, beside the rules that make the changes.
#include "rules/announce.h"

#include <cmath>
#include <cstdint>

namespace zumu {

namespace {

template <size_t N>
class Writer {
public:
    explicit Writer(char (&out)[N]) : out_(out) {}
    void Add(const char* text)
    {
        for (; *text && at_ + 1 < N; ++text) out_[at_++] = *text;
    }
    void AddNumber(std::uint64_t n)
    {
        char digits[24] = {};
        int i = sizeof digits - 1;
        do digits[--i] = static_cast<char>('0' + n % 10);
        while ((n /= 10) > 0 && i > 0);
        Add(digits + i);
    }

private:
    char (&out_)[N];
    size_t at_ = 0;
};

}  // namespace

SpokenScoreText SpokenScore(double score)
{
    SpokenScoreText text{};
    Writer write(text.Utf8);
    // A game's score is a whole number below 10^14; anything else (a record
    // written by hand) is said by its whole part, held to what fits.
    const double whole = std::isfinite(score) && score > 0 ? std::floor(std::fmin(score, 1e19)) : 0.0;
    std::uint64_t n = static_cast<std::uint64_t>(whole);
    if (n == 0) {
        write.Add("0");
        return text;
    }
    static constexpr const char* Units[] = {"京", "兆", "億", "万", ""};
    std::uint64_t scale = 10000000000000000ULL;  // 10^16, 京
    for (const char* unit : Units) {
        const std::uint64_t group = n / scale;
        n %= scale;
        if (group != 0) {
            write.AddNumber(group);
            write.Add(unit);
        }
        scale /= 10000;
    }
    return text;
}

AnnouncementText Announcement(const GameState& g, const Change& change)
{
    AnnouncementText text{};
    Writer write(text.Utf8);
    auto cursorCell = [&] {
        if (g.Cursor.Shown) write.Add(CellName(g, g.Cursor.C, g.Cursor.R).Utf8);
    };
    if (change.Cleared != 0) {
        if (change.Cleared == DoubleSequence) {
            write.Add("ダブル ZUMU! ");
        } else if (change.Cleared == SingleSequence) {
            write.Add("ZUMU! ");
        } else {
            write.AddNumber(static_cast<std::uint64_t>(change.Cleared) + 1);
            write.Add(" 個消えて ");
        }
        write.Add(SpokenScore(change.Gained).Utf8);
        write.Add(" 点、得点 ");
        write.Add(SpokenScore(g.Score).Utf8);
        write.Add("。");
        if (change.Ended)
            write.Add("ゲーム終了。");
        else
            cursorCell();
    } else if (change.Started) {
        write.Add("新しいゲーム。");
        cursorCell();
    } else if (change.Held && g.Cursor.Shown) {
        write.Add("端。");
        cursorCell();
    }
    return text;
}

}  // namespace zumu
