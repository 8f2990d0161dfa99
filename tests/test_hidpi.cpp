// The board at a whole-number screen scale (this suite runs with
// QT_SCALE_FACTOR=2): every tile pixel becomes a crisp 2 x 2 block.
#include "uitest.h"

#include <QPixmap>
#include <QSet>

namespace {

using uitest::Image;
using uitest::WindowTest;

class HighDpi : public WindowTest {};

// Each canvas pixel must come out as a uniform block of scale x scale device
// pixels of the same colour: nothing smoothed, nothing shifted.
void ExpectCrisp(TImage* image, int scale)
{
    const QImage& canvas = image->Picture();
    const QImage shot = image->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shot.size(), canvas.size() * scale) << image->objectName().toStdString();
    int wrong = 0;
    for (int y = 0; y < shot.height() && wrong < 5; ++y)
        for (int x = 0; x < shot.width() && wrong < 5; ++x)
            if (shot.pixel(x, y) != canvas.pixel(x / scale, y / scale)) {
                ++wrong;
                ADD_FAILURE() << image->objectName().toStdString() << " device pixel (" << x << ", "
                              << y << ") differs from its canvas pixel";
            }
}

TEST_F(HighDpi, BoardAndTilesStayPixelCrispAtScaleTwo)
{
    ASSERT_EQ(Form1->devicePixelRatio(), 2.0) << "this suite must run with QT_SCALE_FACTOR=2";
    // Logical layout is unchanged by the scale.
    EXPECT_EQ(Image(Form1, "Image5")->geometry(), QRect(8, 48, 825, 462));

    // A dealt board with one group highlighted, so both looks are on screen.
    StartWith({"ZZuMo", "oMuZZ"});
    MoveToCell(0, 12);
    ASSERT_EQ(Game.LinkCount, 1);

    ExpectCrisp(Image(Form1, "Image5"), 2);
    ExpectCrisp(Image(Form1, "Image1"), 2);

    // Every cell of the grabbed board still holds exactly two colours (white
    // for empty cells: one).
    const QImage shot = Image(Form1, "Image5")->grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (int c = 0; c < 5; ++c)
        for (int r = 12; r < 14; ++r) {
            QSet<QRgb> colours;
            const QImage cell = shot.copy(c * 66, r * 66, 66, 66);
            for (int y = 0; y < cell.height(); ++y)
                for (int x = 0; x < cell.width(); ++x) colours.insert(cell.pixel(x, y));
            EXPECT_EQ(colours.size(), 2) << "cell " << c << ", " << r;
        }
}

}  // namespace
