// Playing by keyboard alone, in the real window: Tab to the board, the cell
// cursor and its frame, the preview following it, Space and Enter clearing,
// F2 and Ctrl+N for a new game, and the pointer taking the cursor along.
#include "uitest.h"

#include <QPixmap>

using namespace uitest;

namespace {

class KeyboardTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        Form1->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form1));
    }

    TImage* Board() const { return Image(Form1, "Image5"); }
    static void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key), modifiers);
    }

    // The cells whose frame shows on the board as painted: a black corner
    // (no tile has black). Where one shows, its rings are checked too.
    std::vector<QPoint> Framed(std::string* faults = nullptr) const
    {
        const QImage shot = Board()->grab().toImage();
        const int s = qRound(shot.devicePixelRatio());
        std::vector<QPoint> framed;
        for (int c = 0; c < zumu::Columns; ++c) {
            for (int r = 0; r < zumu::Rows; ++r) {
                const int x0 = c * CellSize * s, y0 = r * CellSize * s, size = CellSize * s;
                if (shot.pixel(x0, y0) != qRgb(0, 0, 0)) continue;
                framed.emplace_back(c, r);
                for (int y = 0; y < size && faults; ++y)
                    for (int x = 0; x < size; ++x) {
                        const int ring = std::min({x, y, size - 1 - x, size - 1 - y}) / s;
                        const QRgb want = ring == 0 ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
                        if (ring < 2 && shot.pixel(x0 + x, y0 + y) != want)
                            *faults += "(" + std::to_string(x) + "," + std::to_string(y) + ") ";
                    }
            }
        }
        return framed;
    }
};

// The same game the pointer tests play, by keys: each key, then what the
// size field, the score and the counts show, the highlight, and the framed cell.
const Picture KeyBoard = {
    "ZuMo.",
    "oMMM.",
    "MZuM.",
    "uZoMu",
};

struct KeyStep {
    int key;
    const char* size;
    const char* score;
    QStringList counts;
    Picture lit;
    QPoint framed;
};

const std::vector<KeyStep> KeyGame = {
    {Qt::Key_Up, "1", "0", {"3", "4", "7", "3"}, {}, {0, 12}},
    {Qt::Key_Up, "1", "0", {"3", "4", "7", "3"}, {}, {0, 11}},
    {Qt::Key_Up, "ZUMU!", "0", {"3", "4", "7", "3"}, {"####", "#...", "#...", "#..."}, {0, 10}},
    {Qt::Key_Space, "0", "6400,0000,0000", {"2", "2", "5", "1"}, {}, {0, 10}},
    {Qt::Key_Down, "5", "6400,0000,0000", {"2", "2", "5", "1"}, {"###", "..#", "..#"}, {0, 11}},
    {Qt::Key_Return, "0", "6400,0000,2048", {"2", "2", "0", "1"}, {}, {0, 11}},
    {Qt::Key_Down, "2", "6400,0000,2048", {"2", "2", "0", "1"}, {"#", "#"}, {0, 12}},
};

TEST_F(KeyboardTest, AWholeGameByKeysAlone)
{
    StartWith(KeyBoard);
    ModalAnswerer answerer;
    // The board is the last stop: Shift+Tab from Start reaches it in one step,
    // and the cursor shows on its bottom left cell, previewed at once.
    Button(Form1, "Button1")->setFocus(Qt::TabFocusReason);
    Press(Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(QApplication::focusWidget(), Board());
    EXPECT_EQ(Framed(), std::vector<QPoint>{QPoint(0, 13)});
    EXPECT_EQ(SizeField(Form1)->text(), "1");

    for (size_t i = 0; i < KeyGame.size(); ++i) {
        const KeyStep& step = KeyGame[i];
        SCOPED_TRACE("key " + std::to_string(i));
        Press(step.key);
        EXPECT_EQ(SizeField(Form1)->text(), step.size);
        EXPECT_EQ(Edit(Form1, "Edit1")->text(), step.score);
        EXPECT_EQ(CountTexts(), step.counts);
        EXPECT_EQ(Shown().highlight, FullPicture(step.lit));
        std::string faults;
        EXPECT_EQ(Framed(&faults), std::vector<QPoint>{step.framed});
        EXPECT_EQ(faults, "");
    }
    // Clearing the last pair leaves no move: the game ends with that key.
    Press(Qt::Key_Enter);
    ASSERT_EQ(answerer.Dialogs().size(), 1u);
    EXPECT_EQ(answerer.Dialogs()[0].headline, "祝！ 記録更新！");
    EXPECT_EQ(answerer.Dialogs()[0].score, "6400,0000,2050");
    EXPECT_EQ(Game.Playing, 0);
    // The last board stays, the cursor on it.
    EXPECT_EQ(Shown().kinds, FullPicture({"u", "ou"}));
}

// F2, and Ctrl+N, start a new game from anywhere in the window, as Start does;
// with the board focused its cursor's cell is previewed at once.
TEST_F(KeyboardTest, NewGameKeysWorkFromAnywhere)
{
    const std::pair<int, Qt::KeyboardModifiers> keys[] = {{Qt::Key_F2, Qt::NoModifier},
                                                          {Qt::Key_N, Qt::ControlModifier}};
    for (const auto& [key, modifiers] : keys) {
        SCOPED_TRACE(key);
        StartWith({"ZZ", "uM"});
        Game.Score = 7.0;
        Edit(Form1, "Edit1")->setFocus(Qt::TabFocusReason);
        Press(key, modifiers);
        EXPECT_EQ(Game.Playing, 1);
        EXPECT_EQ(Game.Score, 0.0);
        int tiles = 0;
        for (const QString& count : CountTexts()) tiles += count.toInt();
        EXPECT_EQ(tiles, zumu::Columns * zumu::Rows);
        EXPECT_EQ(SizeField(Form1)->text(), "0");
        EXPECT_TRUE(Framed().empty());
    }
    Board()->setFocus(Qt::TabFocusReason);
    Press(Qt::Key_F2);
    EXPECT_EQ(Framed(), std::vector<QPoint>{QPoint(0, 13)});
    EXPECT_EQ(SizeField(Form1)->text(),
              Game.LinkCount >= zumu::SingleSequence ? QStringLiteral("ZUMU!") : QString::number(Game.LinkCount + 1));
}

// Mixed play: a pointer movement takes the cursor along, so there is one
// preview; the frame goes with the focus, the preview stays.
TEST_F(KeyboardTest, PointerTakesTheCursorAlongAndFocusTakesTheFrame)
{
    StartWith({"ZZ", "uMoo"});
    Board()->setFocus(Qt::TabFocusReason);
    MoveToCell(3, 13);
    EXPECT_EQ(Framed(), std::vector<QPoint>{QPoint(3, 13)});
    EXPECT_EQ(Shown().highlight, FullPicture({"....", "..##"}));
    Press(Qt::Key_Left);
    EXPECT_EQ(Framed(), std::vector<QPoint>{QPoint(2, 13)});
    EXPECT_EQ(Shown().highlight, FullPicture({"....", "..##"}));

    Press(Qt::Key_Tab);  // off the board, round to Start
    EXPECT_NE(QApplication::focusWidget(), Board());
    EXPECT_TRUE(Framed().empty());
    EXPECT_EQ(Shown().highlight, FullPicture({"....", "..##"}));
    EXPECT_EQ(SizeField(Form1)->text(), "2");
}

// Before the first Start the board shows nothing, not even the cursor.
TEST(KeyboardBeforeStart, NoFrameOnABlankBoard)
{
    TForm1 form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    auto* board = Image(&form, "Image5");
    board->setFocus(Qt::TabFocusReason);
    QTest::keyClick(board, Qt::Key_Up);
    EXPECT_FALSE(board->HasCanvas());
    EXPECT_EQ(form.Game.Cursor.R, zumu::Rows - 2);
}

}  // namespace
