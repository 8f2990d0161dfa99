// Playing on the board picture headless: the hover preview and the release
// that clears, driven by synthetic pointer events on Image5.
#include "uitest.h"

using namespace uitest;

namespace {

// Every board here keeps at least one same-kind pair, so a hover that selects
// nothing never ends the game; the answerer turns any dialog into a failure.
class PlayTest : public WindowTest {
protected:
    void TearDown() override
    {
        EXPECT_TRUE(answerer_.Dialogs().empty()) << "the game ended unexpectedly";
        EXPECT_TRUE(answerer_.Messages().empty());
    }

    // Cell of a picture: column c, row i counted from the picture's top line.
    static QPoint At(const Picture& rows, int c, int i)
    {
        return CellCentre(c, zumu::Rows - static_cast<int>(rows.size()) + i);
    }

    ModalAnswerer answerer_;
};

// ---- Hover --------------------------------------------------------------------

struct HoverRow {
    const char* name;
    Picture board;
    int c, i;           // pointed cell in picture coordinates
    QPoint nudge;       // pixel offset from the cell's centre
    const char* shows;  // Edit6
    Picture lit;        // expected highlight, '#' per cell
};

const Picture GroupBoard = {
    "Zu....",
    "ZZZo..",
    "uMZMoo",
};

const std::vector<HoverRow> HoverCases = {
    {"GroupOfFive", GroupBoard, 1, 1, {}, "5", {"#.....", "###...", "..#..."}},
    {"LoneTile", GroupBoard, 1, 0, {}, "1", {}},
    {"EmptyCell", GroupBoard, 5, 0, {}, "0", {}},
    {"Pair", GroupBoard, 5, 2, {}, "2", {"......", "......", "....##"}},
    // The last pixel of a cell still belongs to it, the next one does not.
    {"RightEdgeOfCell", GroupBoard, 3, 2, {16, 0}, "1", {}},
    {"LeftEdgeOfNextCell", GroupBoard, 3, 2, {17, 0}, "2", {"......", "......", "....##"}},
    {"ZumuAcross", {"ZuMoMM"}, 0, 0, {}, "ZUMU!", {"####.."}},
    {"ZumuDown", {"Z.", "o.", "M.", "uu"}, 0, 0, {}, "ZUMU!", {"#.", "#.", "#.", "#."}},
    {"ZumuAcrossAndDown", {"ZoMu", "uZZZ", "MMMM", "oooo"}, 0, 0, {}, "ZUMU!",
     {"####", "#...", "#...", "#..."}},
    // Only the Z heads a sequence; its U is just a tile of its own group.
    {"UOfASequence", {"ZuMoMM"}, 1, 0, {}, "1", {}},
};

void PrintTo(const HoverRow& row, std::ostream* os) { *os << row.name; }

class HoverTest : public PlayTest, public testing::WithParamInterface<HoverRow> {};

TEST_P(HoverTest, PreviewsTheSelectionWithoutTouchingTheBoard)
{
    const HoverRow& row = GetParam();
    StartWith(row.board);
    const std::string board = CurrentBoard();

    MoveTo(At(row.board, row.c, row.i) + row.nudge);

    EXPECT_EQ(SizeField(Form1)->text(), row.shows);
    const ShownBoard shown = Shown();
    EXPECT_EQ(shown.highlight, FullPicture(row.lit));
    EXPECT_EQ(shown.kinds, board);
    EXPECT_EQ(CurrentBoard(), board);
    EXPECT_EQ(Game.Ready, 1);
    EXPECT_EQ(Game.Playing, 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, HoverTest, testing::ValuesIn(HoverCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Through the window system, as a real pointer arrives: hover needs no button.
TEST_F(PlayTest, RealPointerMovementReachesTheHoverHandler)
{
    StartWith(GroupBoard);
    const QPoint p = At(GroupBoard, 1, 1);
    QTest::mouseMove(Image(Form1, "Image5"), p + QPoint(1, 0));
    QTest::mouseMove(Image(Form1, "Image5"), p);
    EXPECT_EQ(SizeField(Form1)->text(), "5");
    EXPECT_EQ(Shown().highlight, FullPicture({"#.....", "###...", "..#..."}));
}

// Ready is 0 at start-up: the very first movement only arms the preview.
TEST_F(PlayTest, FirstMovementOnlyArmsThePreview)
{
    StartWith(GroupBoard);
    Game.Ready = 0;
    MoveTo(At(GroupBoard, 1, 1));
    EXPECT_EQ(SizeField(Form1)->text(), "0");
    EXPECT_EQ(Shown().highlight, FullPicture({}));
    EXPECT_EQ(Game.Ready, 1);

    MoveTo(At(GroupBoard, 1, 1) + QPoint(1, 1));
    EXPECT_EQ(SizeField(Form1)->text(), "5");
}

TEST_F(PlayTest, LeavingAGroupDropsItsHighlightAtOnce)
{
    StartWith(GroupBoard);
    MoveTo(At(GroupBoard, 1, 1));
    ASSERT_EQ(SizeField(Form1)->text(), "5");
    MoveTo(At(GroupBoard, 5, 0));
    EXPECT_EQ(SizeField(Form1)->text(), "0");
    EXPECT_EQ(Shown().highlight, FullPicture({}));
    EXPECT_EQ(Game.LinkCount, 0);
}

// The screen is sent only what changed: the draw-state hands the board just
// the cells that change look, and the board repaints those alone.
struct RepaintRow {
    const char* name;
    int fromC, fromI;  // hovered first, picture coordinates in GroupBoard
    int toC, toI;      // hovered next; -1: released instead
    std::vector<QPoint> cells;  // board cells repainted by the second step
};

void PrintTo(const RepaintRow& row, std::ostream* os) { *os << row.name; }

const std::vector<RepaintRow> RepaintCases = {
    {"InsideTheSameGroup", 1, 1, 2, 1, {}},
    {"ToAnotherGroup", 1, 1, 5, 2, {{0, 11}, {0, 12}, {1, 12}, {2, 12}, {2, 13}, {4, 13}, {5, 13}}},
    {"ToAnEmptyCell", 1, 1, 5, 0, {{0, 11}, {0, 12}, {1, 12}, {2, 12}, {2, 13}}},
    {"ToALoneTile", 5, 2, 1, 0, {{4, 13}, {5, 13}}},
    // The group goes, tiles fall and column 2 closes; (4, 13) ends up
    // showing the same orange U and is left alone.
    {"Release", 1, 1, -1, -1, {{0, 11}, {0, 12}, {1, 11}, {1, 12}, {2, 12}, {2, 13}, {3, 12}, {3, 13}, {5, 13}}},
};

class RepaintTest : public PlayTest, public testing::WithParamInterface<RepaintRow> {};

TEST_P(RepaintTest, RepaintsOnlyTheCellsThatChangeLook)
{
    const RepaintRow& row = GetParam();
    StartWith(GroupBoard);
    MoveTo(At(GroupBoard, row.fromC, row.fromI));
    QCoreApplication::processEvents();
    const PaintRecorder recorder(Image(Form1, "Image5"));

    if (row.toC < 0)
        ReleaseOnCell(0, 0);
    else
        MoveTo(At(GroupBoard, row.toC, row.toI));
    QCoreApplication::processEvents();

    QRegion expected;
    for (const QPoint cell : row.cells) expected += QRect(cell * CellSize, QSize(CellSize, CellSize));
    EXPECT_EQ(recorder.Painted(), expected) << "repainted " << recorder.Painted().boundingRect().width() << " x "
                                            << recorder.Painted().boundingRect().height();
}

INSTANTIATE_TEST_SUITE_P(Cases, RepaintTest, testing::ValuesIn(RepaintCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Before the first Start the board picture stays blank whatever the pointer does.
TEST_F(PlayTest, MovementBeforeTheFirstStartChangesNothing)
{
    TForm1 form;
    auto* picture = Image(&form, "Image5");
    QMouseEvent move(QEvent::MouseMove, QPointF(50, 50), picture->mapToGlobal(QPointF(50, 50)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(picture, &move);
    QTest::mouseRelease(picture, Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    EXPECT_FALSE(picture->HasCanvas());
    EXPECT_EQ(SizeField(&form)->text(), "0");
    EXPECT_EQ(Edit(&form, "Edit1")->text(), "0");
}

// After a game has ended the last board stays frozen.
TEST_F(PlayTest, MovementAfterTheGameEndedChangesNothing)
{
    StartWith(GroupBoard);
    Game.Playing = 0;
    MoveTo(At(GroupBoard, 1, 1));
    EXPECT_EQ(SizeField(Form1)->text(), "0");
    EXPECT_EQ(Shown().highlight, FullPicture({}));
    EXPECT_EQ(Game.LinkCount, 0);
}

// A button held down and dragged off the board keeps reporting positions;
// none of them may index the board or leave a selection behind.
class OffBoardTest : public PlayTest, public testing::WithParamInterface<QPointF> {};

TEST_P(OffBoardTest, SelectsNothing)
{
    StartWith(GroupBoard);
    MoveTo(At(GroupBoard, 1, 1));
    ASSERT_EQ(Game.LinkCount, 4);

    MoveTo(GetParam(), Qt::LeftButton);

    EXPECT_EQ(Game.LinkCount, 0);
    EXPECT_EQ(SizeField(Form1)->text(), "0");
    EXPECT_EQ(Shown().highlight, FullPicture({}));
    ReleaseAt(GetParam().toPoint());
    EXPECT_EQ(CurrentBoard(), FullPicture(GroupBoard)) << "a release out there clears nothing";
    EXPECT_EQ(Edit(Form1, "Edit1")->text(), "0");
}

INSTANTIATE_TEST_SUITE_P(Positions, OffBoardTest,
                         testing::Values(QPointF(-1, 440), QPointF(10, -1), QPointF(-40, -40),
                                         QPointF(825, 440), QPointF(10, 462), QPointF(825, 462),
                                         QPointF(5000, 100), QPointF(-5000, 100), QPointF(100, 5000),
                                         // Half a pixel left of the group of five in column 0.
                                         QPointF(-0.5, 412)));

// ---- Release --------------------------------------------------------------------

struct ReleaseRow {
    const char* name;
    Picture board;
    int c, i;  // hovered cell, picture coordinates
    Qt::MouseButton button;
    Picture after;
    const char* score;  // Edit1
    int counts[4];      // Edit2..Edit5
};

const Picture ThreeBoard = {
    "o..",
    "ZZ.",
    "Zuu",
};

const std::vector<ReleaseRow> ReleaseCases = {
    {"GroupOfThreeLeft", ThreeBoard, 0, 1, Qt::LeftButton, {"ouu"}, "64", {0, 2, 0, 1}},
    {"GroupOfThreeRight", ThreeBoard, 0, 1, Qt::RightButton, {"ouu"}, "64", {0, 2, 0, 1}},
    {"GroupOfThreeMiddle", ThreeBoard, 0, 1, Qt::MiddleButton, {"ouu"}, "64", {0, 2, 0, 1}},
    // Emptying a column closes the gap: the columns to its right move left.
    {"EmptiedColumnCloses", {"ZoM", "ZuM"}, 0, 0, Qt::LeftButton, {"oM", "uM"}, "2", {0, 1, 2, 1}},
    // Across and down from one Z: 2 x 200^5.
    {"DoubleZumu", {"ZoMu", "uZZZ", "MMMM", "oooo"}, 0, 0, Qt::LeftButton,
     {"ZZZ", "MMM", "ooo"}, "6400,0000,0000", {3, 0, 3, 3}},
};

void PrintTo(const ReleaseRow& row, std::ostream* os) { *os << row.name; }

class ReleaseTest : public PlayTest, public testing::WithParamInterface<ReleaseRow> {};

// What is cleared is the hovered selection, wherever the button comes up.
TEST_P(ReleaseTest, ClearsTheHoveredSelection)
{
    const ReleaseRow& row = GetParam();
    StartWith(row.board);
    MoveTo(At(row.board, row.c, row.i));
    const QString size = SizeField(Form1)->text();

    ReleaseOnCell(24, 0, row.button);

    EXPECT_EQ(CurrentBoard(), FullPicture(row.after));
    const ShownBoard shown = Shown();
    EXPECT_EQ(shown.kinds, FullPicture(row.after));
    EXPECT_EQ(shown.highlight, FullPicture({}));
    EXPECT_EQ(Edit(Form1, "Edit1")->text(), row.score);
    QStringList counts;
    for (int n : row.counts) counts << QString::number(n);
    EXPECT_EQ(CountTexts(), counts);
    EXPECT_EQ(SizeField(Form1)->text(), size) << "the size stays until the next movement";
    EXPECT_EQ(Game.Ready, 1);

    // The selection is used up: a second release without movement does nothing.
    ReleaseOnCell(0, 13, row.button);
    EXPECT_EQ(CurrentBoard(), FullPicture(row.after));
    EXPECT_EQ(Edit(Form1, "Edit1")->text(), row.score);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReleaseTest, testing::ValuesIn(ReleaseCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct IdleReleaseRow {
    const char* name;
    int c, i;      // hovered cell in ThreeBoard
    bool playing;  // game still running when the button comes up
};

void PrintTo(const IdleReleaseRow& row, std::ostream* os) { *os << row.name; }

class IdleReleaseTest : public PlayTest, public testing::WithParamInterface<IdleReleaseRow> {};

TEST_P(IdleReleaseTest, ChangesNothing)
{
    const IdleReleaseRow& row = GetParam();
    StartWith(ThreeBoard);
    MoveTo(At(ThreeBoard, row.c, row.i));
    Game.Playing = row.playing ? 1 : 0;
    const ShownBoard before = Shown();

    ReleaseAt(At(ThreeBoard, row.c, row.i));

    EXPECT_EQ(CurrentBoard(), FullPicture(ThreeBoard));
    EXPECT_EQ(Shown().kinds, before.kinds);
    EXPECT_EQ(Game.Score, 0.0);
    EXPECT_EQ(Edit(Form1, "Edit1")->text(), "0");
    EXPECT_EQ(Edit(Form1, "Edit2")->text(), "3");
}

INSTANTIATE_TEST_SUITE_P(Cases, IdleReleaseTest,
                         testing::Values(IdleReleaseRow{"LoneTile", 0, 0, true},
                                         IdleReleaseRow{"EmptyCell", 2, 0, true},
                                         IdleReleaseRow{"GameOver", 0, 1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Moves add up, and the score text groups its digits by four.
TEST_F(PlayTest, ScoresAccumulateOverMoves)
{
    const Picture board = {"ZZZZZZZZZZ", "uuoMoMoMoM"};
    StartWith(board);
    MoveTo(At(board, 0, 0));
    ReleaseOnCell(0, 0);
    EXPECT_EQ(Edit(Form1, "Edit1")->text(), "11,8098");
    MoveTo(At(board, 1, 1));  // the two green U
    ReleaseOnCell(0, 0);
    EXPECT_EQ(Edit(Form1, "Edit1")->text(), "11,8100");
    EXPECT_EQ(Game.Score, 118100.0);
}

}  // namespace
