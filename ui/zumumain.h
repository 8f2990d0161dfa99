// The main window: header fields, the board picture and its handlers.
#pragma once

#include "platform/TImage.h"
#include "rules/board.h"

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

    void CheckEnd();

    // Copies a tile image into cell (c, r) of the board picture. Every
    // drawing of the board goes through here. (Inline, with the tile
    // choice: a redraw makes 350 of these calls on every movement.)
    void DrawCell(const TImage* source, int c, int r)
    {
        board_->CopyRect(QPoint(CellSize * c, CellSize * r), *source, QRect(0, 0, CellSize, CellSize));
    }
    void RedrawBoard();

protected:
    void changeEvent(QEvent* event) override;

private:
    Ui::TForm1* ui;
    TImage* board_ = nullptr;  // Image5
    // The tile of each kind (Empty, Z, green U, M, orange U), plain and lit.
    std::array<std::array<const TImage*, zumu::Kinds + 1>, 2> tiles_{};

    const TImage* TileImage(int kind, bool marked) const
    {
        return kind > zumu::Empty && kind <= zumu::Kinds ? tiles_[marked][static_cast<size_t>(kind)] : tiles_[0][0];
    }
    void ShowCounts();
    void EndOfGameStep();
};

extern TForm1* Form1;

// The one game of this process.
extern zumu::GameState Game;


