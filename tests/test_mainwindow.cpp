// The main window headless: its fixed layout, the tile images, the title and
// instructions, Start and Quit.
#include "platform/Application.h"
#include "platform/Strings.h"
#include "uitest.h"

#include <QFileInfo>
#include <cstdlib>
#include <ctime>
#include <QFontInfo>
#include <QSet>
#include <bitset>
#include <optional>
#include <stdexcept>

using namespace uitest;

namespace {

struct ControlRow {
    const char* name;
    QRect geometry;
    std::optional<QString> text;  // button caption, edit or label text
    bool hidden;
    bool readOnly;
    int fontPixels;
    bool bold;
};

const QString Instruction1 = QStringLiteral(
    "スタートしてから、同じ文字が縦・横につながっている部分をクリックすると、それが消えます。");
const QString Instruction2 = QStringLiteral(
    "一度に消える駒の数が多いほど、得点が急激に高くなります。できるだけまとめて消しましょう。");
const QString Instruction3 = QStringLiteral(
    "また、ＺＵＭＵ という並び （ 左から右へ、または、上から下へ順に ＺＵＭＵ で、Ｕ は異なる色） ");
const QString Instruction4 = QStringLiteral(
    "の Ｚ をクリックすると、特別に高い得点となります。ひとつの Ｚ から横と縦に ＺＵＭＵ と並んで");
const QString Instruction5 = QStringLiteral("いる場合はさらに高得点となります。");

// Labels size themselves to their text, so only their place is fixed here.
const std::vector<ControlRow> MainControls = {
    {"Button1", {8, 8, 105, 33}, QStringLiteral("スタート"), false, false, 12, false},
    {"Image1", {128, 8, 33, 33}, {}, false, false, 12, false},
    {"Edit2", {162, 8, 25, 20}, QString(), false, true, 12, false},
    {"Image2", {194, 8, 33, 33}, {}, false, false, 12, false},
    {"Edit3", {228, 8, 25, 20}, QString(), false, true, 12, false},
    {"Image3", {260, 8, 33, 33}, {}, false, false, 12, false},
    {"Edit4", {294, 8, 25, 20}, QString(), false, true, 12, false},
    {"Image4", {326, 8, 33, 33}, {}, false, false, 12, false},
    {"Edit5", {360, 8, 25, 20}, QString(), false, true, 12, false},
    {"Edit6", {400, 8, 86, 33}, QStringLiteral("0"), false, true, 25, false},
    {"Edit1", {501, 8, 212, 33}, QStringLiteral("0"), false, true, 25, false},
    {"Button2", {728, 8, 105, 33}, QStringLiteral("終了"), false, false, 12, false},
    {"Image5", {8, 48, 825, 462}, {}, false, false, 12, false},
    {"Image0", {120, 80, 33, 33}, {}, true, false, 12, false},
    {"Image11", {168, 80, 33, 33}, {}, true, false, 12, false},
    {"Image12", {248, 80, 33, 33}, {}, true, false, 12, false},
    {"Image13", {328, 80, 33, 33}, {}, true, false, 12, false},
    {"Image14", {408, 80, 33, 33}, {}, true, false, 12, false},
    {"Label1", {328, 128, 0, 0}, QStringLiteral("ＺＵＭＵ を探せ！"), false, false, 20, true},
    {"Label2", {168, 176, 0, 0}, Instruction1, false, false, 12, true},
    {"Label3", {168, 200, 0, 0}, Instruction2, false, false, 12, true},
    {"Label4", {168, 224, 0, 0}, Instruction3, false, false, 12, true},
    {"Label5", {168, 248, 0, 0}, Instruction4, false, false, 12, true},
    {"Label6", {168, 272, 0, 0}, Instruction5, false, false, 12, true},
};

QString TextOf(QWidget* w)
{
    if (auto* edit = qobject_cast<QLineEdit*>(w)) return edit->text();
    if (auto* field = qobject_cast<TDisplayEdit*>(w)) return field->text();
    if (auto* label = qobject_cast<QLabel*>(w)) return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->text();
    return {};
}

class MainWindowTest : public WindowTest {};

// A window that has never been started, like the one the player first sees.
TEST_F(MainWindowTest, FreshWindowMatchesTheDesign)
{
    TForm1 form;
    EXPECT_EQ(form.size(), QSize(842, 520));
    EXPECT_EQ(form.minimumSize(), form.maximumSize()) << "the window must not be resizable";

    for (const ControlRow& row : MainControls) {
        SCOPED_TRACE(row.name);
        QWidget* w = Control(&form, row.name);
        EXPECT_EQ(w->parentWidget(), &form);
        if (row.geometry.width() > 0) {
            EXPECT_EQ(w->geometry(), row.geometry);
        } else {
            EXPECT_EQ(w->pos(), row.geometry.topLeft());
        }
        if (row.text) {
            EXPECT_EQ(TextOf(w), *row.text);
        }
        EXPECT_EQ(w->isHidden(), row.hidden);
        if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            EXPECT_EQ(edit->isReadOnly(), row.readOnly);
        }
        EXPECT_EQ(w->font().pixelSize(), row.fontPixels);
        EXPECT_EQ(w->font().bold(), row.bold);
    }
    // The labels must not be clipped: each is at least as big as its text.
    for (const char* name : {"Label1", "Label2", "Label3", "Label4", "Label5", "Label6"}) {
        SCOPED_TRACE(name);
        auto* label = Control<QLabel>(&form, name);
        const QSize text = label->fontMetrics().size(Qt::TextSingleLine, label->text());
        EXPECT_GE(label->width(), text.width());
        EXPECT_GE(label->height(), text.height());
    }
}

// A title bar the toolkit draws itself (Wayland, under a compositor that
// leaves decorations to the client) offers maximize whatever the window says;
// asked, the window stays where it was, at its size, in the normal state.
TEST_F(MainWindowTest, MaximizeAskedLeavesTheWindowAsItWas)
{
    TForm1 form;
    EXPECT_FALSE(form.windowFlags() & Qt::WindowMaximizeButtonHint);
    // Wholly on the headless screen, which is narrower than the window and
    // would push a restored window back from its left edge by itself.
    form.move(10, 20);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const QPoint place = form.pos();

    form.windowHandle()->setWindowStates(Qt::WindowMaximized);  // as the title bar's button does
    QTest::qWait(20);

    EXPECT_EQ(form.windowState(), Qt::WindowNoState);
    EXPECT_EQ(form.windowHandle()->windowStates(), Qt::WindowNoState);
    EXPECT_EQ(form.pos(), place);
    EXPECT_EQ(form.size(), QSize(842, 520));
}

TEST_F(MainWindowTest, CaptionCarriesTitleVersionAndDate)
{
    const QString caption = Form1->windowTitle();
    EXPECT_TRUE(caption.startsWith(QStringLiteral("\u3000ＺＵＭＵ を探せ！\u3000\u3000"))) << caption;
    EXPECT_TRUE(caption.contains(QStringLiteral("ver.1.3"))) << caption;
    EXPECT_TRUE(caption.contains(QStringLiteral("'06.11.28"))) << caption;
}

TEST_F(MainWindowTest, TabKeyVisitsControlsInDesignOrder)
{
    // Follow the focus chain from Start, keeping only what Tab can reach.
    QStringList order;
    QWidget* w = Button(Form1, "Button1");
    do {
        if (w->window() == Form1 && w != Form1 && (w->focusPolicy() & Qt::TabFocus))
            order << w->objectName();
        w = w->nextInFocusChain();
    } while (w != Button(Form1, "Button1") && order.size() < 50);
    // The board comes last, so Shift+Tab from Start reaches it in one step.
    EXPECT_EQ(order, QStringList({"Button1", "Edit1", "Edit2", "Edit3", "Edit4", "Edit5",
                                  "Button2", "Edit6", "Image5"}));
}

TEST_F(MainWindowTest, DesignFontResolvesToIpaGothic)
{
    EXPECT_EQ(QFontInfo(Label(Form1, "Label2")->font()).family(), "IPAPGothic");
    EXPECT_EQ(QFontInfo(Edit(Form1, "Edit1")->font()).family(), "IPAPGothic");
}

TEST_F(MainWindowTest, TitleAndInstructionsShowOnlyUntilTheFirstStart)
{
    TForm1 form;
    const char* labels[] = {"Label1", "Label2", "Label3", "Label4", "Label5", "Label6"};
    for (const char* name : labels) EXPECT_FALSE(Control(&form, name)->isHidden()) << name;
    EXPECT_FALSE(Image(&form, "Image5")->HasCanvas()) << "board must be blank before Start";

    form.Button1Click();
    for (const char* name : labels) EXPECT_TRUE(Control(&form, name)->isHidden()) << name;
    form.Button1Click();
    for (const char* name : labels) EXPECT_TRUE(Control(&form, name)->isHidden()) << name;
}

// Start mid-game: whatever the last game left is replaced, and the abandoned
// score is neither reported nor stored.
TEST_F(MainWindowTest, StartDealsAFreshBoardAndResetsTheHeader)
{
    ModalAnswerer answerer;
    StartWith({"ZZZ", "uuM"});
    MoveToCell(0, 12);
    ReleaseOnCell(0, 12);
    MoveToCell(0, 13);
    ASSERT_EQ(Edit(Form1, "Edit1")->text(), "64");
    ASSERT_EQ(SizeField(Form1)->text(), "2");
    ASSERT_EQ(Game.LinkCount, 1);

    // Through the real button, so its wiring is covered too.
    QTest::mouseClick(Button(Form1, "Button1"), Qt::LeftButton);

    EXPECT_EQ(CurrentBoard().find('.'), std::string::npos) << "every cell holds a tile";
    EXPECT_EQ(Game.Playing, 1);
    EXPECT_EQ(Game.Score, 0.0);
    EXPECT_EQ(Game.LinkCount, 0);
    EXPECT_EQ(Edit(Form1, "Edit1")->text(), "0");
    EXPECT_EQ(SizeField(Form1)->text(), "0");
    const QStringList counts = CountTexts();
    int total = 0;
    for (int k = 1; k <= 4; ++k) {
        EXPECT_EQ(counts[k - 1], QString::number(Game.KindCount[k])) << "kind " << k;
        total += counts[k - 1].toInt();
    }
    EXPECT_EQ(total, 350);

    const ShownBoard shown = Shown();
    EXPECT_EQ(shown.kinds, CurrentBoard()) << "each cell shows the normal image of its kind";
    EXPECT_EQ(shown.highlight.find('#'), std::string::npos);

    EXPECT_TRUE(answerer.Dialogs().empty());
    EXPECT_FALSE(QFileInfo::exists(RecordPath()));
}

// Each window owns its game: a second window made in the same process starts
// from nothing, whatever the first one played, and plays on its own.
TEST_F(MainWindowTest, SecondWindowStartsFromAFreshGame)
{
    StartWith({"ZZZ", "uuM"});
    MoveToCell(0, 12);
    ReleaseOnCell(0, 12);
    MoveToCell(0, 13);
    ASSERT_EQ(Game.Score, 64.0);

    TForm1 second;
    const zumu::GameState& fresh = second.Game;
    EXPECT_EQ(BoardOf(fresh), FullPicture({}));
    for (const auto& column : fresh.Marked)
        for (int m : column) EXPECT_EQ(m, 0);
    for (int n : fresh.KindCount) EXPECT_EQ(n, 0);
    EXPECT_EQ(fresh.LinkCount, 0);
    EXPECT_EQ(fresh.Score, 0.0);
    EXPECT_EQ(fresh.Playing, 0);
    EXPECT_EQ(fresh.Ready, 0);
    EXPECT_EQ(fresh.EndState, 0);
    EXPECT_FALSE(Image(&second, "Image5")->HasCanvas());
    EXPECT_EQ(Edit(&second, "Edit1")->text(), "0");
    EXPECT_EQ(SizeField(&second)->text(), "0");

    second.Button1Click();
    EXPECT_EQ(Game.Score, 64.0);
    EXPECT_EQ(Game.LinkCount, 1);
    EXPECT_EQ(Edit(Form1, "Edit1")->text(), "64");
}

TEST_F(MainWindowTest, EachStartDealsADifferentBoard)
{
    QSet<QString> boards;
    for (int i = 0; i < 3; ++i) {
        Form1->Button1Click();
        boards.insert(QString::fromStdString(CurrentBoard()));
        EXPECT_EQ(Shown().kinds, CurrentBoard());
    }
    EXPECT_EQ(boards.size(), 3);
}

// Building the window seeds the deal from the clock, so every run of the
// game deals other boards: the first deal is the one the current second
// gives, not the one an unseeded or fixed-seed generator would.
TEST_F(MainWindowTest, WindowSeedsTheDealFromTheClock)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::srand(1);
        const std::time_t before = std::time(nullptr);
        TForm1 form;
        form.Button1Click();
        if (std::time(nullptr) != before) continue;  // the second turned meanwhile
        const std::string dealt = BoardOf(form.Game);

        zumu::GameState expected;
        std::srand(static_cast<unsigned>(before));
        zumu::FillBoard(expected, [] { return std::rand(); });
        EXPECT_EQ(dealt, BoardOf(expected));
        zumu::GameState unseeded;
        std::srand(1);
        zumu::FillBoard(unseeded, [] { return std::rand(); });
        EXPECT_NE(dealt, BoardOf(unseeded));
        return;
    }
    GTEST_SKIP() << "the clock kept turning over";
}

struct TileRow {
    const char* normal;
    const char* lit;
    QColor glyph;
    QColor litBackground;
};

void PrintTo(const TileRow& row, std::ostream* os) { *os << row.normal; }

class TileImageTest : public WindowTest, public testing::WithParamInterface<TileRow> {};

// Each tile is a solid background with a solid glyph kept off the cell's
// edge, so neighbouring tiles never touch.
TEST_P(TileImageTest, TwoColoursWithTheGlyphInsideTheMargin)
{
    const TileRow& row = GetParam();
    for (const auto& [name, background] : {std::pair{row.normal, QColor(Qt::white)},
                                           std::pair{row.lit, row.litBackground}}) {
        SCOPED_TRACE(name);
        const QImage& tile = Control<TImage>(Form1, name)->Picture();
        ASSERT_EQ(tile.size(), QSize(33, 33));
        QSet<QRgb> colours;
        QRect glyphBox;
        for (int y = 0; y < 33; ++y)
            for (int x = 0; x < 33; ++x) {
                const QRgb px = tile.pixel(x, y) | 0xff000000u;
                colours.insert(px);
                if (px != background.rgb()) glyphBox |= QRect(x, y, 1, 1);
            }
        EXPECT_EQ(colours, QSet<QRgb>({background.rgb(), row.glyph.rgb()}));
        EXPECT_TRUE(QRect(QPoint(3, 3), QPoint(29, 29)).contains(glyphBox)) << "glyph box "
            << glyphBox.x() << "," << glyphBox.y() << " " << glyphBox.width() << "x" << glyphBox.height();
        EXPECT_GT(glyphBox.width(), 13) << "a thick block letter, not a speck";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, TileImageTest,
    testing::Values(TileRow{"Image1", "Image11", QColor(0, 0, 255), QColor(166, 202, 240)},
                    TileRow{"Image2", "Image12", QColor(0, 255, 0), QColor(192, 224, 128)},
                    TileRow{"Image3", "Image13", QColor(255, 0, 255), QColor(224, 160, 192)},
                    TileRow{"Image4", "Image14", QColor(224, 160, 0), QColor(224, 224, 128)}),
    [](const auto& info) { return std::string(info.param.normal); });

// A tile's glyph: every pixel that is not the background of its margin.
std::bitset<33 * 33> GlyphOf(const QImage& tile)
{
    std::bitset<33 * 33> glyph;
    const QRgb background = tile.pixel(0, 0);
    for (int y = 0; y < 33; ++y)
        for (int x = 0; x < 33; ++x) glyph[y * 33 + x] = tile.pixel(x, y) != background;
    return glyph;
}

// Many players see the green and the orange U as one yellow, so every kind
// must be told by its shape alone: any two glyphs differ in at least 15 % of
// the pixels they cover together, and a highlight changes only the ground.
TEST_F(MainWindowTest, EachKindHasAShapeOfItsOwn)
{
    const char* names[] = {"Z", "green U", "M", "orange U"};
    const char* normal[] = {"Image1", "Image2", "Image3", "Image4"};
    const char* lit[] = {"Image11", "Image12", "Image13", "Image14"};
    std::bitset<33 * 33> glyphs[2][4];
    for (int k = 0; k < 4; ++k) {
        glyphs[0][k] = GlyphOf(Image(Form1, normal[k])->Picture());
        glyphs[1][k] = GlyphOf(Image(Form1, lit[k])->Picture());
        EXPECT_EQ((glyphs[0][k] ^ glyphs[1][k]).count(), 0u)
            << "glyph pixels of the " << names[k] << " that the highlight moves";
    }
    for (int look = 0; look < 2; ++look)
        for (int a = 0; a < 4; ++a)
            for (int b = a + 1; b < 4; ++b) {
                const size_t differ = (glyphs[look][a] ^ glyphs[look][b]).count();
                const size_t both = (glyphs[look][a] | glyphs[look][b]).count();
                EXPECT_GE(differ * 100, both * 15)
                    << (look ? "highlighted " : "") << names[a] << " and " << names[b] << ": " << differ
                    << " of " << both << " glyph pixels differ";
            }
}

TEST_F(MainWindowTest, EmptyCellImageIsPlainWhite)
{
    QImage expected(33, 33, QImage::Format_RGB32);
    expected.fill(Qt::white);
    EXPECT_EQ(Image(Form1, "Image0")->Picture(), expected);
}

// Quitting mid-game drops the game: no dialog, no record written.
TEST_F(MainWindowTest, QuitClosesTheWindowWithoutEndingTheGame)
{
    ModalAnswerer answerer;
    Form1->Button1Click();
    Game.Score = 2048;

    QTest::mouseClick(Button(Form1, "Button2"), Qt::LeftButton);

    EXPECT_FALSE(Form1->isVisible());
    QTest::qWait(20);  // give any stray dialog a chance to appear
    EXPECT_TRUE(answerer.Dialogs().empty());
    EXPECT_TRUE(answerer.Messages().empty());
    EXPECT_FALSE(QFileInfo::exists(RecordPath()));
}

// An exception out of a handler, or out of any event the application object
// delivers, is shown in a message box, and the program carries on.
TEST_F(MainWindowTest, EscapingExceptionsAreReportedAndPlayGoesOn)
{
    // Sent straight to an object: the unwinding passes only through the
    // application object's own delivery, as from any handler that was not
    // wrapped. (Through the toolkit's mouse routing it would leak the
    // toolkit's own bookkeeping: that code is not exception-safe.)
    struct Throwing : QObject {
        bool event(QEvent* e) override
        {
            if (e->type() == QEvent::User) throw Exception(QStringLiteral("from an event"));
            return QObject::event(e);
        }
    };
    ModalAnswerer answerer;
    QPushButton button;
    QObject::connect(&button, &QPushButton::clicked,
                     Guarded([] { throw std::runtime_error("from a handler"); }));
    Throwing object;

    QTest::mouseClick(&button, Qt::LeftButton);
    QEvent user(QEvent::User);
    QCoreApplication::sendEvent(&object, &user);
    QTest::qWait(20);

    ASSERT_EQ(answerer.Messages().size(), 2u);
    EXPECT_EQ(answerer.Messages()[0].text, "from a handler");
    EXPECT_EQ(answerer.Messages()[1].text, "from an event");
    EXPECT_EQ(answerer.Messages()[0].icon, QMessageBox::Critical);

    // The game still answers.
    StartWith({"ZZ"});
    MoveToCell(0, 13);
    EXPECT_EQ(SizeField(Form1)->text(), "2");
}

}  // namespace
