// The picture control's copy: clipping at the edges, a copy that stays as
// copied, other drawing beside it, and the repaint of scattered rects.
#include "uitest.h"

namespace {

// A 4 x 3 source of distinct colours and a 6 x 5 white picture, given its
// canvas at once or left blank until the first copy.
struct Pictures {
    TImage source, canvas;
    explicit Pictures(bool withCanvas = true)
    {
        source.resize(4, 3);
        canvas.resize(6, 5);
        QImage& s = source.Canvas();
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x) s.setPixel(x, y, qRgb(10 * x, 10 * y, 200));
        if (withCanvas) canvas.Canvas();
    }
    // Each canvas pixel as the source pixel it shows ("x,y") or "." for white.
    std::string Shown() const
    {
        std::string text;
        const QImage& c = canvas.Picture();
        for (int y = 0; y < c.height(); ++y) {
            for (int x = 0; x < c.width(); ++x) {
                const QRgb p = c.pixel(x, y);
                text += ' ';
                if (p == qRgb(255, 255, 255)) {
                    text += '.';
                } else {
                    text += std::to_string(qRed(p) / 10);
                    text += std::to_string(qGreen(p) / 10);
                }
            }
            text += '\n';
        }
        return text;
    }
};

struct ClipRow {
    const char* name;
    QPoint dest;
    QRect src;
    const char* shown;
};

class ClipTest : public testing::TestWithParam<ClipRow> {};

TEST_P(ClipTest, CopiesOnlyWhatLiesInsideBoth)
{
    Pictures p;
    p.canvas.CopyRect(GetParam().dest, p.source, GetParam().src);
    EXPECT_EQ(p.Shown(), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Edges, ClipTest,
    testing::Values(
        ClipRow{"Inside", {1, 1}, {1, 0, 2, 2},
                " . . . . . .\n . 10 20 . . .\n . 11 21 . . .\n . . . . . .\n . . . . . .\n"},
        ClipRow{"PastTheRightAndBottom", {4, 3}, {0, 0, 4, 3},
                " . . . . . .\n . . . . . .\n . . . . . .\n . . . . 00 10\n . . . . 01 11\n"},
        ClipRow{"BeforeTheLeftAndTop", {-1, -2}, {0, 0, 4, 3},
                " 12 22 32 . . .\n . . . . . .\n . . . . . .\n . . . . . .\n . . . . . .\n"},
        ClipRow{"SourceRectOutsideItsPicture", {0, 0}, {-2, 1, 4, 3},
                " . . 01 11 . .\n . . 02 12 . .\n . . . . . .\n . . . . . .\n . . . . . .\n"},
        ClipRow{"NothingOverlaps", {6, 0}, {0, 0, 4, 3},
                " . . . . . .\n . . . . . .\n . . . . . .\n . . . . . .\n . . . . . .\n"}),
    [](const testing::TestParamInfo<ClipRow>& info) { return std::string(info.param.name); });

TEST(CopyTest, CopyingAgainShowsTheSourceAsItIsNow)
{
    Pictures p;
    p.canvas.CopyRect({2, 0}, p.source, {0, 0, 2, 2});
    ASSERT_EQ(p.canvas.Picture().pixel(2, 0), qRgb(0, 0, 200));

    // Someone else draws on the canvas: copying again restores the cell.
    p.canvas.Canvas().setPixel(2, 0, qRgb(1, 2, 3));
    p.canvas.CopyRect({2, 0}, p.source, {0, 0, 2, 2});
    EXPECT_EQ(p.canvas.Picture().pixel(2, 0), qRgb(0, 0, 200));

    // The source changes: the next copy must carry the change.
    p.source.Canvas().setPixel(0, 0, qRgb(7, 8, 9));
    p.canvas.CopyRect({2, 0}, p.source, {0, 0, 2, 2});
    EXPECT_EQ(p.canvas.Picture().pixel(2, 0), qRgb(7, 8, 9));
}

// A copy a pixel off the last one lands across it.
TEST(CopyTest, OverlappingCopiesAreBothDrawn)
{
    Pictures p;
    p.canvas.CopyRect({2, 2}, p.source, {0, 0, 2, 2});
    p.canvas.CopyRect({3, 3}, p.source, {0, 0, 2, 2});
    EXPECT_EQ(p.Shown(), " . . . . . .\n . . . . . .\n . . 00 10 . .\n . . 01 00 10 .\n . . . 01 11 .\n");
}

// ---- A picture that starts blank ---------------------------------------------------
// As the board does before the first Start: nothing to show until the first copy.

// Copies every other cell of a 3 x 2 grid of 2 x 2 cells from the source.
void CopyEveryOtherCell(Pictures& p)
{
    p.canvas.CopyRect({0, 0}, p.source, {0, 0, 2, 2});
    p.canvas.CopyRect({4, 0}, p.source, {2, 0, 2, 2});
    p.canvas.CopyRect({2, 2}, p.source, {1, 1, 2, 2});
}

const char* const EveryOtherCell = " 00 10 . . 20 30\n 01 11 . . 21 31\n . . 11 21 . .\n . . 12 22 . .\n . . . . . .\n";

TEST(BlankPictureTest, ShowsTheCellsCopiedAndWhiteElsewhere)
{
    Pictures p(false);
    ASSERT_FALSE(p.canvas.HasCanvas());
    CopyEveryOtherCell(p);
    EXPECT_TRUE(p.canvas.HasCanvas());
    EXPECT_EQ(p.Shown(), EveryOtherCell);
}

// A copy is a copy: what the source shows later does not reach the cell
// until it is copied again.
TEST(BlankPictureTest, KeepsWhatWasCopiedWhenTheSourceChanges)
{
    Pictures p(false);
    CopyEveryOtherCell(p);
    p.source.Canvas().setPixel(0, 0, qRgb(90, 90, 90));
    EXPECT_EQ(p.Shown(), EveryOtherCell);
    p.canvas.CopyRect({0, 0}, p.source, {0, 0, 2, 2});
    EXPECT_EQ(p.canvas.Picture().pixel(0, 0), qRgb(90, 90, 90));
}

// Drawing anything else beside the copies keeps them.
TEST(BlankPictureTest, OtherDrawingKeepsTheCells)
{
    Pictures p(false);
    CopyEveryOtherCell(p);
    p.canvas.FillRect({5, 4, 1, 1}, qRgb(0, 0, 200));
    p.canvas.CopyRect({3, 0}, p.source, {0, 2, 1, 1});  // off the grid
    EXPECT_EQ(p.Shown(), " 00 10 . 02 20 30\n 01 11 . . 21 31\n . . 11 21 . .\n . . 12 22 . .\n . . . . . 00\n");
}

// A repaint of cells far apart (the old and the new highlight) draws each of
// them as the picture shows it and nothing in between, whether the canvas
// was made before the copies or by the first of them.
class PicturePaintTest : public testing::TestWithParam<bool> {};

TEST_P(PicturePaintTest, ScatteredRegionShowsThePictureInItsRectsOnly)
{
    Pictures p(GetParam());
    CopyEveryOtherCell(p);
    QRegion region(0, 0, 1, 2);
    region += QRect(3, 1, 3, 2);
    region += QRect(2, 4, 3, 1);

    QImage shown(6, 5, QImage::Format_RGB32);
    shown.fill(Qt::black);
    p.canvas.render(&shown, QPoint(), region);

    const QImage& picture = p.canvas.Picture();
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(shown.pixel(x, y), region.contains(QPoint(x, y)) ? picture.pixel(x, y) : qRgb(0, 0, 0))
                << x << ", " << y;
}

INSTANTIATE_TEST_SUITE_P(Kinds, PicturePaintTest, testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "Canvas" : "Blank"); });

}  // namespace
