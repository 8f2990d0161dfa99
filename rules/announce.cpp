// The texts a screen reader is told, beside the rules that make the changes.
#include "rules/announce.h"

#include <cmath>
#include <cstdint>

namespace zumu {

SpokenScoreText SpokenScore(double score)
{
    SpokenScoreText text;
    // A game's score is a whole number below 10^14; anything else (a record
    // written by hand) is said by its whole part, held to what fits.
    const double whole = std::isfinite(score) && score > 0 ? std::floor(std::fmin(score, 1e19)) : 0.0;
    std::uint64_t n = static_cast<std::uint64_t>(whole);
    if (n == 0) return text += "0";
    static constexpr const char* Units[] = {"京", "兆", "億", "万", ""};
    std::uint64_t scale = 10000000000000000ULL;  // 10^16, 京
    for (const char* unit : Units) {
        const std::uint64_t group = n / scale;
        n %= scale;
        if (group != 0) {
            text.AddNumber(group) += unit;
        }
        scale /= 10000;
    }
    return text;
}

AnnouncementText Announcement(const GameState& g, const Change& change)
{
    AnnouncementText text;
    auto cursorCell = [&] {
        if (g.Cursor.Shown) text += CellName(g, g.Cursor.C, g.Cursor.R).View();
    };
    if (change.Cleared != 0) {
        if (change.Cleared == DoubleSequence) {
            text += "ダブル ZUMU! ";
        } else if (change.Cleared == SingleSequence) {
            text += "ZUMU! ";
        } else {
            text.AddNumber(static_cast<std::uint64_t>(change.Cleared) + 1) += " 個消えて ";
        }
        text += SpokenScore(change.Gained).View();
        text += " 点、得点 ";
        text += SpokenScore(g.Score).View();
        text += "。";
        if (change.Ended)
            text += "ゲーム終了。";
        else
            cursorCell();
    } else if (change.Started) {
        text += "新しいゲーム。";
        cursorCell();
    } else if (change.Held && g.Cursor.Shown) {
        text += "端。";
        cursorCell();
    }
    return text;
}

}  // namespace zumu
