// The main window: header fields, the board picture and its handlers.
#pragma once

#include "rules/board.h"

#include <QString>
#include <QWidget>

class TImage;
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
    // drawing of the board goes through here.
    void DrawCell(const TImage* source, int c, int r);
    void RedrawBoard();

private:
    Ui::TForm1* ui;

    const TImage* TileImage(int kind, bool marked) const;
    void ShowCounts();
    void EndOfGameStep();
};

extern TForm1* Form1;

// The one game of this process.
extern zumu::GameState Game;

// Cell size of the board picture, in pixels.
inline constexpr int CellSize = 33;
