// What the main window hands over when a game ends: all the game-over
// dialog shows of it.
#pragma once

#include <QString>

struct GameResult {
    double Score = 0.0;
    QString ScoreText;  // the score as the main window shows it
    int EndState = 1;   // 0 the board was cleared, 1 no move was left
};
