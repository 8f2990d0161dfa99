// Boards written as pictures, one character per cell, for every test: '.'
// empty, 'Z', 'u' green U, 'M', 'o' orange U. A picture's lines rest on the
// bottom row from column 0, the way tiles rest in play.
#pragma once

#include "rules/board.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace boardpicture {

using Picture = std::vector<std::string>;

inline constexpr char Letters[] = ".ZuMo";

inline int KindOf(char letter)
{
    for (int k = 0; k <= zumu::Kinds; ++k)
        if (Letters[k] == letter) return k;
    ADD_FAILURE() << "unknown letter '" << letter << "' in a test picture";
    return zumu::Empty;
}

inline char LetterOf(int kind) { return kind >= 0 && kind <= zumu::Kinds ? Letters[kind] : '?'; }

// The whole board as 14 lines of 25 characters: the picture's characters in
// their place (any characters: tiles, or marks), '.' elsewhere.
inline std::vector<std::string> Placed(const Picture& picture)
{
    std::vector<std::string> grid(zumu::Rows, std::string(zumu::Columns, '.'));
    const int top = zumu::Rows - static_cast<int>(picture.size());
    for (size_t y = 0; y < picture.size(); ++y) {
        if (top < 0 || picture[y].size() > size_t(zumu::Columns)) {
            ADD_FAILURE() << "test picture larger than the board";
            return grid;
        }
        for (size_t x = 0; x < picture[y].size(); ++x) grid[top + y][x] = picture[y][x];
    }
    return grid;
}

// A game holding the pictured board, with its tile counts; nothing else set.
inline zumu::GameState FromPicture(const Picture& picture)
{
    zumu::GameState g;
    const std::vector<std::string> grid = Placed(picture);
    for (int r = 0; r < zumu::Rows; ++r)
        for (int c = 0; c < zumu::Columns; ++c) {
            const int k = KindOf(grid[r][c]);
            g.Board[c][r] = k;
            if (k != zumu::Empty) ++g.KindCount[k];
        }
    return g;
}

// The board one line per row, so a failure prints a readable grid.
inline std::string BoardText(const zumu::GameState& g)
{
    std::string text;
    for (int r = 0; r < zumu::Rows; ++r) {
        for (int c = 0; c < zumu::Columns; ++c) text += LetterOf(g.Board[c][r]);
        text += '\n';
    }
    return text;
}

}  // namespace boardpicture
