// The main window: header fields, the board picture and its handlers.
#pragma once

#include "platform/TImage.h"
#include "rules/board.h"
#include "rules/game.h"
#include "ui/GameResult.h"

#include <QString>
#include <QWidget>
#include <array>

// Cell size of the board picture, in pixels.
inline constexpr int CellSize = 33;

namespace Ui {
class TForm1;
}

class TForm1 : public QWidget {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    void Button1Click();  // Start
    void Button2Click();  // Quit
    void Image5MouseMove(Qt::KeyboardModifiers Shift, int X, int Y);
    void Image5MouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    // The keyboard on the board: the cursor, and a key that clears.
    void Image5KeyDown(int Key, Qt::KeyboardModifiers Shift, bool& Handled);
    void Image5Enter();
    void Image5Exit();

    // Copies a tile image into cell (c, r) of the board picture. Every
    // drawing of the board goes through here; a cell that already shows
    // that tile is left alone, so only cells that change look are copied and
    // repainted. (Inline, with the tile choice: a redraw makes 350 of these
    // calls on every movement.)
    void DrawCell(const TImage* source, int c, int r)
    {
        const TImage*& shown = shown_[c][r];
        if (shown == source) return;
        shown = source;
        board_->CopyRect(QPoint(CellSize * c, CellSize * r), *source, QRect(0, 0, CellSize, CellSize));
    }
    void RedrawBoard();

    // The game this window shows and plays; all of it starts at zero.
    zumu::GameState Game;

signals:
    // No move is left. Whoever shows the game-over dialog is handed what it
    // reports, and returns once the player has closed it.
    void GameEnded(const GameResult& result);

protected:
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    Ui::TForm1* ui;
    TImage* board_ = nullptr;  // Image5
    // The draw-state: which tile each cell of the board picture shows now
    // (none before the first Start), and the cell that shows the keyboard
    // cursor's frame over its tile, and that tile (none: no frame shows).
    const TImage* shown_[zumu::Columns][zumu::Rows] = {};
    QPoint framedAt_{-1, -1};
    const TImage* framedTile_ = nullptr;
    // The tile of each kind (Empty, Z, green U, M, orange U), plain and lit,
    // and each of them framed, made when the frame first shows.
    std::array<std::array<const TImage*, zumu::Kinds + 1>, 2> tiles_{};
    std::array<std::array<const TImage*, zumu::Kinds + 1>, 2> framedTiles_{};

    const TImage* TileImage(int kind, bool marked) const
    {
        return kind > zumu::Empty && kind <= zumu::Kinds ? tiles_[marked][static_cast<size_t>(kind)] : tiles_[0][0];
    }
    // Shows what an input changed; a game that ended is handed on.
    void Show(const zumu::Change& change);
    void ShowCounts();
    // Draws the cursor's frame where the game has it, after the tiles.
    void ShowCursor();
    const TImage* Framed(const TImage* tile);
};
