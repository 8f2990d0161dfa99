// The header and dialog fields headless: every text the game can put in a
// field is drawn whole inside its frame, a text too long for its field shows
// its start, and the size field looks exactly like the other fields while
// repainting only its inside.
#include "uitest.h"

#include "platform/TEdit.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QBackingStore>
#include <QStyle>
#include <QStyleOptionFrame>
#include <algorithm>

using namespace uitest;

namespace {

// The text of an edit field or of the size field, which is no line edit.
QString TextOf(QWidget* field)
{
    if (auto* edit = qobject_cast<QLineEdit*>(field)) return edit->text();
    return qobject_cast<TDisplayEdit*>(field)->text();
}

void SetTextOf(QWidget* field, const QString& text)
{
    if (auto* edit = qobject_cast<TEdit*>(field))
        edit->setText(text);
    else if (auto* line = qobject_cast<QLineEdit*>(field))
        line->setText(text);
    else
        qobject_cast<TDisplayEdit*>(field)->setText(text);
}

// The pixels in which two pictures of the same size differ.
QRect Difference(const QImage& a, const QImage& b)
{
    QRect box;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) box |= QRect(x, y, 1, 1);
    return box;
}

// Where a field draws the text: the field with the text against the field
// without it. Leaves the field empty.
QRect InkInField(QWidget* field, const QString& text)
{
    SetTextOf(field, QString());
    const QImage empty = field->grab().toImage();
    SetTextOf(field, text);
    const QImage shown = field->grab().toImage();
    SetTextOf(field, QString());
    return Difference(empty, shown);
}

// The text's ink drawn freely, with nothing to cut it, at the screen's scale.
QRect InkUncut(const QFont& font, const QString& text, qreal scale)
{
    QImage blank(QSize(600, 100) * scale, QImage::Format_RGB32);
    blank.setDevicePixelRatio(scale);
    blank.fill(Qt::white);
    QImage drawn = blank;
    QPainter painter(&drawn);
    painter.setFont(font);
    painter.drawText(50, 70, text);
    painter.end();
    return Difference(blank, drawn);
}

// The field without its frame: where its text may draw. In the pixels of
// the field's picture (device pixels, as InkInField measures) unless the
// widget's own are asked for.
QRect InsideFrame(QWidget* field, bool devicePixels = true)
{
    QStyleOptionFrame option;
    option.initFrom(field);
    const int frame = field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field);
    const int scale = devicePixels ? qRound(field->devicePixelRatio()) : 1;
    return QRect(QPoint(0, 0), field->size() * scale).adjusted(frame * scale, frame * scale, -frame * scale, -frame * scale);
}

// The font a field draws a text in: its own, or narrower where the text
// needs it.
QFont DrawnFont(QWidget* field, const QString& text)
{
    return FitText(field->font(), text, InsideFrame(field, false).width(), field->devicePixelRatio()).font;
}

void SelectAllOf(QWidget* field)
{
    if (auto* edit = qobject_cast<QLineEdit*>(field))
        edit->selectAll();
    else
        qobject_cast<TDisplayEdit*>(field)->selectAll();
}

std::string Describe(const QRect& r)
{
    return "x " + std::to_string(r.left()) + ".." + std::to_string(r.right()) + ", y " + std::to_string(r.top()) +
           ".." + std::to_string(r.bottom());
}

// The pixels outside a field's inside in which two of its pictures differ.
QRect DifferenceOnTheFrame(QWidget* field, QImage a, QImage b)
{
    for (QImage* picture : {&a, &b}) {
        picture->setDevicePixelRatio(1);
        QPainter(picture).fillRect(InsideFrame(field), Qt::black);
    }
    return Difference(a, b);
}

// Where a field with all of a text selected draws on or beyond its frame:
// the field with the text selected against the field without the text.
// Leaves the field empty.
QRect SelectedOnTheFrame(QWidget* field, const QString& text)
{
    SetTextOf(field, QString());
    const QImage empty = field->grab().toImage();
    SetTextOf(field, text);
    SelectAllOf(field);
    const QImage selected = field->grab().toImage();
    SetTextOf(field, QString());
    return DifferenceOnTheFrame(field, empty, selected);
}

struct FieldRow {
    const char* form;
    const char* field;
    std::vector<QString> texts;  // the widest the game puts there
    int clear;                   // pixels kept clear of the frame on each side, at least
};

void PrintTo(const FieldRow& row, std::ostream* os) { *os << row.form << '.' << row.field; }

// Three digits of a count ("100" to "350"): "204" has the widest ink, "104"
// reaches furthest right, "0" starts furthest left. "204" needs all the
// room inside the frame.
const std::vector<QString> Counts = {"350", "204", "104", "100", "0"};
// The score of 50 double ZUMUs is the highest a game can reach; 13 digits
// come from a few.
const std::vector<QString> Scores = {"32,0000,0000,0000", "1,3800,0136,7950", "6400,0000,0000", "4444,4444,4444",
                                     "9999,9999,9999", "1280,0000,0000"};

const std::vector<FieldRow> Fields = {
    {"Form1", "Edit2", Counts, 0},    {"Form1", "Edit3", Counts, 0},    {"Form1", "Edit4", Counts, 0},
    {"Form1", "Edit5", Counts, 0},    {"Form1", "Edit6", {"ZUMU!", "350"}, 1}, {"Form1", "Edit1", Scores, 1},
    {"OverForm", "Edit1", Scores, 1}, {"OverForm", "Edit2", Scores, 1},
};

class FieldsTest : public WindowTest {
protected:
    QWidget* FormNamed(const char* name) const
    {
        return std::string(name) == "Form1" ? static_cast<QWidget*>(Form1) : OverForm;
    }
};
class WidestTextTest : public FieldsTest, public testing::WithParamInterface<FieldRow> {};

// Whole, inside the frame with room to spare where there is room, and
// selected too.
TEST_P(WidestTextTest, WidestTextsAreDrawnWholeInsideTheFrame)
{
    QWidget* field = Control(FormNamed(GetParam().form), GetParam().field);
    const QString before = TextOf(field);
    const QRect inside = InsideFrame(field);
    const int clear = GetParam().clear * qRound(field->devicePixelRatio());
    for (const QString& text : GetParam().texts) {
        SCOPED_TRACE(text.toStdString());
        const QFont font = DrawnFont(field, text);
        const QRect ink = InkInField(field, text);
        EXPECT_TRUE(inside.adjusted(clear, 0, -clear, 0).contains(ink))
            << "ink " << Describe(ink) << "; inside the frame " << Describe(inside);
        EXPECT_EQ(ink.size(), InkUncut(font, text, field->devicePixelRatio()).size()) << "part of the text is cut off";
        const QRect selected = SelectedOnTheFrame(field, text);
        EXPECT_TRUE(selected.isEmpty()) << "selected, it draws on the frame at " << Describe(selected);
    }
    SetTextOf(field, before);
}

INSTANTIATE_TEST_SUITE_P(Fields, WidestTextTest, testing::ValuesIn(Fields), [](const auto& info) {
    return std::string(info.param.form) + info.param.field;
});

// Scores of a few lengths around what the score fields hold in their own
// font: those that fit keep the pixels of a plain line edit; longer ones up
// to the widest a game can reach are drawn narrower, whole; a longer one
// (a record written by hand) is drawn as a plain line edit draws it, from
// its start, cut at the end.
struct LengthRow {
    const char* text;
    enum Drawn { AsDesigned, Condensed, Cut } drawn;
};

void PrintTo(const LengthRow& row, std::ostream* os) { *os << row.text; }

class ScoreLengthTest : public FieldsTest, public testing::WithParamInterface<LengthRow> {};

TEST_P(ScoreLengthTest, ShownWholeUpToTheHighestScore)
{
    const QString text = QString::fromLatin1(GetParam().text);
    for (const auto& [form, name] : {std::pair{"Form1", "Edit1"}, {"OverForm", "Edit1"}, {"OverForm", "Edit2"}}) {
        SCOPED_TRACE(std::string(form) + '.' + name);
        TEdit* field = Edit(FormNamed(form), name);
        const QString before = field->text();
        const QFont font = DrawnFont(field, text);
        const QRect ink = InkInField(field, text);
        EXPECT_TRUE(InsideFrame(field).contains(ink)) << "ink " << Describe(ink);
        const QRect selected = SelectedOnTheFrame(field, text);
        EXPECT_TRUE(selected.isEmpty()) << "selected, it draws on the frame at " << Describe(selected);

        if (GetParam().drawn == LengthRow::Condensed) {
            EXPECT_LT(font.stretch(), 100);
            EXPECT_EQ(ink.size(), InkUncut(font, text, field->devicePixelRatio()).size()) << "part of the text is cut off";
        } else {
            // A line edit as the toolkit makes it, beside the field.
            QLineEdit plain(field->parentWidget());
            plain.setGeometry(field->geometry().translated(0, 40));
            plain.setFont(field->font());
            plain.setReadOnly(true);
            plain.setText(text);
            plain.setCursorPosition(0);
            field->setText(text);
            EXPECT_EQ(field->grab().toImage(), plain.grab().toImage()) << "not as a line edit draws it";
        }
        field->setText(before);
    }
}

INSTANTIATE_TEST_SUITE_P(Scores, ScoreLengthTest,
                         testing::Values(LengthRow{"9999,9999,9999", LengthRow::AsDesigned},  // 12 digits
                                         LengthRow{"1,0000,0000,0000", LengthRow::Condensed},
                                         LengthRow{"9,9999,9999,9999", LengthRow::Condensed},
                                         LengthRow{"32,0000,0000,0000", LengthRow::Condensed},  // the highest
                                         LengthRow{"99,9999,9999,9999", LengthRow::Condensed},
                                         LengthRow{"100,0000,0000,0000", LengthRow::Cut},
                                         LengthRow{"999,9999,9999,9999", LengthRow::Cut}),
                         [](const auto& info) {
                             std::string name = info.param.text;
                             std::replace(name.begin(), name.end(), ',', '_');
                             return "Length" + std::to_string(name.size()) + "_" + name;
                         });

// Every count a board can hold, not only the widest: none is cut, and each
// stands where a plain line edit puts it wherever that shows it whole.
TEST_F(FieldsTest, EveryCountFitsItsField)
{
    TEdit* field = Edit(Form1, "Edit2");
    // A line edit as the toolkit makes it, beside the field: the design's inset.
    QLineEdit* plain = new QLineEdit(Form1);
    plain->setGeometry(field->geometry().translated(0, 100));
    plain->setFont(field->font());
    plain->setReadOnly(true);
    for (int count = 0; count <= zumu::Columns * zumu::Rows; ++count) {
        const QString text = QString::number(count);
        const QRect ink = InkInField(field, text);
        const QSize uncut = InkUncut(field->font(), text, field->devicePixelRatio()).size();
        ASSERT_EQ(ink.size(), uncut) << text.toStdString();
        ASSERT_TRUE(InsideFrame(field).contains(ink)) << text.toStdString();
        plain->setText(text);
        plain->setCursorPosition(0);
        const QRect plainInk = InkInField(plain, text);
        if (plainInk.size() == uncut && InsideFrame(plain).contains(plainInk)) {
            ASSERT_EQ(ink, plainInk) << text.toStdString() << " fits at the design's inset";
        }
    }
}

// A text's picture depends on the text alone: shown after any other text,
// it has the pixels it has in a field that never showed anything else.
struct SequenceRow {
    const char* name;
    const char* field;           // of the main window
    std::vector<QString> texts;  // shown in turn; the last one is compared
};

void PrintTo(const SequenceRow& row, std::ostream* os) { *os << row.name; }

class TextSequenceTest : public FieldsTest, public testing::WithParamInterface<SequenceRow> {};

TEST_P(TextSequenceTest, SameTextSamePixels)
{
    const std::vector<QString>& texts = GetParam().texts;
    TForm1 fresh;
    TEdit* alone = Edit(&fresh, GetParam().field);
    alone->setText(texts.back());
    const QImage expected = alone->grab().toImage();

    TEdit* field = Edit(Form1, GetParam().field);
    for (const QString& text : texts) {
        field->setText(text);
        field->grab();  // painted in between, as the player sees each one
    }
    EXPECT_EQ(field->grab().toImage(), expected);
}

INSTANTIATE_TEST_SUITE_P(Fields, TextSequenceTest,
                         testing::Values(SequenceRow{"SameTextAgain", "Edit2", {"105", "105"}},
                                         SequenceRow{"ThreeDigitsAfterThreeDigits", "Edit2", {"105", "103"}},
                                         SequenceRow{"AfterTheWidestAndTwoDigits", "Edit2", {"350", "99", "102"}},
                                         SequenceRow{"TwoDigitsAfterThree", "Edit2", {"204", "87"}},
                                         SequenceRow{"WidestAfterNarrow", "Edit2", {"0", "111", "350"}},
                                         SequenceRow{"AfterACondensedScore", "Edit1", {"32,0000,0000,0000", "6400,0000,0000"}},
                                         SequenceRow{"CondensedAfterCondensed", "Edit1", {"1,3800,0136,7950", "32,0000,0000,0000"}},
                                         SequenceRow{"CondensedAfterACutScore", "Edit1", {"100,0000,0000,0000", "1,3800,0136,7950"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// A best score of 15 digits is wider than its field: it shows its first
// characters, drawn exactly as they are when the text ends there, and is
// cut at the end, short of the frame.
TEST_F(FieldsTest, LongScoreShowsItsStart)
{
    TEdit* field = Edit(OverForm, "Edit2");
    const QString before = field->text();
    const QString longScore = QStringLiteral("999,9999,9999,9999");
    const QString start = QStringLiteral("999,9999");

    field->setText(start);
    const QImage startShown = field->grab().toImage();
    field->setText(longScore);
    const QImage longShown = field->grab().toImage();
    const QRect startInk = InkInField(field, start);
    const QRect longInk = InkInField(field, longScore);
    field->setText(before);

    EXPECT_EQ(longInk.left(), startInk.left());
    EXPECT_EQ(longShown.copy(startInk), startShown.copy(startInk)) << "the start must show as it is";
    EXPECT_GE(longInk.right(), InsideFrame(field).right() - 3) << "the text runs on to the end of the field";
    EXPECT_TRUE(InsideFrame(field).contains(longInk)) << "cut inside the frame";
}

// ---- The size field against a read-only edit -----------------------------------

// The size field's kind of control and a read-only edit field made like it,
// side by side on a window of their own: they must look alike, pixel for
// pixel, in every state. Taken from the window, as the screen shows them,
// ground and all.
class SizeFieldTest : public FieldsTest {
protected:
    void SetUp() override
    {
        FieldsTest::SetUp();
        const TDisplayEdit* model = SizeField(Form1);
        host_.resize(300, 60);
        display_ = new TDisplayEdit(&host_);
        edit_ = new TEdit(&host_);
        display_->setGeometry(QRect(QPoint(10, 10), model->size()));
        edit_->setGeometry(QRect(QPoint(150, 10), model->size()));
        for (QWidget* field : {static_cast<QWidget*>(display_), static_cast<QWidget*>(edit_)})
            field->setFont(model->font());
        edit_->setReadOnly(true);
        host_.show();
        host_.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&host_));
        host_.setFocus();  // neither field starts with the focus
    }

    void ShowBoth(const QString& text)
    {
        display_->setText(text);
        edit_->setText(text);
    }
    QImage Shown(QWidget* field) { return host_.grab(field->geometry()).toImage(); }
    // Gives the focus to one of the two, then takes its picture.
    QImage Focused(QWidget* field, Qt::FocusReason reason)
    {
        field->setFocus(reason);
        return Shown(field);
    }

    QWidget host_;
    TDisplayEdit* display_ = nullptr;
    TEdit* edit_ = nullptr;
};

TEST_F(SizeFieldTest, LooksLikeAReadOnlyEditInEveryState)
{
    for (const QString text : {"0", "2", "17", "350", "ZUMU!"}) {
        SCOPED_TRACE(text.toStdString());
        ShowBoth(text);
        EXPECT_EQ(Shown(display_), Shown(edit_)) << "as shown in play";
        // Tab selects the whole text; a click does not.
        EXPECT_EQ(Focused(display_, Qt::TabFocusReason), Focused(edit_, Qt::TabFocusReason)) << "reached by Tab";
        EXPECT_EQ(Focused(display_, Qt::MouseFocusReason), Focused(edit_, Qt::MouseFocusReason)) << "clicked";
        host_.setFocus();
        EXPECT_EQ(Shown(display_), Shown(edit_)) << "after losing the focus";
    }
    display_->setEnabled(false);
    edit_->setEnabled(false);
    EXPECT_EQ(Shown(display_), Shown(edit_)) << "disabled";
}

// What Tab selected can be copied, as from any read-only field.
TEST_F(SizeFieldTest, TextReachedByTabCanBeCopied)
{
    display_->setText(QStringLiteral("17"));
    display_->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(display_->hasSelectedText());
    QGuiApplication::clipboard()->clear();
    QTest::keySequence(display_, QKeySequence::Copy);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "17");
}

// The pointer over the size field does what it does over a read-only edit
// field: the same presses, drags and clicks leave the same selection, drawn
// the same.
struct PointerStep {
    QEvent::Type type;
    double at;  // across the field, 0 to 1
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

struct GestureRow {
    const char* name;
    const char* text;
    std::vector<PointerStep> steps;
    const char* selected;
};

void PrintTo(const GestureRow& row, std::ostream* os) { *os << row.name; }

constexpr auto Press = QEvent::MouseButtonPress;
constexpr auto Drag = QEvent::MouseMove;
constexpr auto Release = QEvent::MouseButtonRelease;
constexpr auto DoubleClick = QEvent::MouseButtonDblClick;

const std::vector<GestureRow> Gestures = {
    {"DragSelectsPart", "350", {{Press, 0.22}, {Drag, 0.3}, {Drag, 0.9}, {Release, 0.9}}, "50"},
    {"DragBackwards", "ZUMU!", {{Press, 0.95}, {Drag, 0.3}, {Release, 0.3}}, "UMU!"},
    {"ShiftClickExtends", "350", {{Press, 0.0}, {Release, 0.0}, {Press, 0.9, Qt::ShiftModifier}}, "350"},
    {"DoubleClickTakesTheWord", "ZUMU!", {{Press, 0.3}, {Release, 0.3}, {DoubleClick, 0.3}, {Release, 0.3}}, "ZUMU"},
    {"ThirdClickTakesAll", "ZUMU!", {{Press, 0.3}, {Release, 0.3}, {DoubleClick, 0.3}, {Release, 0.3}, {Press, 0.3}},
     "ZUMU!"},
    {"ClickDropsTheSelection", "17", {{Press, 0.0}, {Drag, 0.9}, {Release, 0.9}, {Press, 0.5}, {Release, 0.5}}, ""},
};

class GestureTest : public SizeFieldTest, public testing::WithParamInterface<GestureRow> {};

void Perform(QWidget* field, const std::vector<PointerStep>& steps)
{
    for (const PointerStep& step : steps) {
        const QPointF at(step.at * (field->width() - 1), field->rect().center().y());
        const Qt::MouseButton button = step.type == Drag ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons held = step.type == Release ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(step.type, at, field->mapToGlobal(at), button, held, step.modifiers);
        QApplication::sendEvent(field, &event);
    }
}

TEST_P(GestureTest, SelectsAsAReadOnlyEdit)
{
    const GestureRow& row = GetParam();
    ShowBoth(QString::fromUtf8(row.text));
    Perform(edit_, row.steps);
    Perform(display_, row.steps);
    ASSERT_EQ(edit_->selectedText(), row.selected) << "the read-only edit itself";
    EXPECT_EQ(display_->selectedText(), row.selected);
    EXPECT_EQ(Shown(display_), Shown(edit_));

    // A text the game sets afterwards shows plainly again.
    ShowBoth(QStringLiteral("12"));
    EXPECT_FALSE(display_->hasSelectedText());
    EXPECT_EQ(Shown(display_), Shown(edit_));
}

INSTANTIATE_TEST_SUITE_P(Pointer, GestureTest, testing::ValuesIn(Gestures),
                         [](const auto& info) { return std::string(info.param.name); });

// The entries of the context menu a field opens, "-" for a separator and
// "(off)" for one that cannot be chosen now.
QStringList ContextMenuOf(QWidget* field)
{
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), field->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(field, &event);
    QStringList entries;
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return entries;
    for (const QAction* action : menu->actions())
        entries << (action->isSeparator() ? QStringLiteral("-") : action->text() + (action->isEnabled() ? "" : " (off)"));
    menu->close();
    QCoreApplication::processEvents();
    return entries;
}

TEST_F(SizeFieldTest, ContextMenuOffersWhatAReadOnlyEditOffers)
{
    ShowBoth(QStringLiteral("ZUMU!"));
    const QStringList plain = ContextMenuOf(edit_);
    ASSERT_FALSE(plain.isEmpty());
    EXPECT_EQ(ContextMenuOf(display_), plain) << "nothing selected";

    edit_->selectAll();
    display_->selectAll();
    const QStringList selected = ContextMenuOf(edit_);
    ASSERT_NE(selected, plain);
    EXPECT_EQ(ContextMenuOf(display_), selected) << "all selected";

    // Copy from the menu puts the selection on the clipboard.
    QGuiApplication::clipboard()->clear();
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), display_->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(display_, &event);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    menu->actions().front()->trigger();
    menu->close();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "ZUMU!");
}

// A new text repaints the inside of the frame only: the frame is drawn once.
TEST_F(SizeFieldTest, NewTextRepaintsOnlyTheInside)
{
    display_->setText(QStringLiteral("2"));
    QCoreApplication::processEvents();
    const PaintRecorder recorder(display_);

    display_->setText(QStringLiteral("ZUMU!"));
    QCoreApplication::processEvents();
    display_->setText(QStringLiteral("350"));
    QCoreApplication::processEvents();

    ASSERT_FALSE(recorder.Painted().isEmpty());
    EXPECT_TRUE(InsideFrame(display_, false).contains(recorder.Painted().boundingRect()));
}

// ---- What the screen keeps of the size field ------------------------------------

// What the screen shows of a field: its window's pixels as last painted,
// not a fresh drawing (the size field repaints only what it asks for).
QImage OnScreen(QWidget* field)
{
    QCoreApplication::processEvents();  // what waits to be painted is painted
    QWidget* window = field->window();
    const QPaintDevice* store = window->backingStore()->paintDevice();
    if (store->devType() != QInternal::Image) {
        ADD_FAILURE() << "the window's pixels cannot be read here";
        return {};
    }
    const qreal scale = field->devicePixelRatio();
    const QRect box(field->mapTo(window, QPoint(0, 0)) * scale, field->size() * scale);
    return static_cast<const QImage*>(store)->copy(box).convertToFormat(QImage::Format_RGB32);
}

// The field's frame as the style draws it in the field's present state, on
// the window's ground, with nothing inside.
QImage EmptyFrame(QWidget* field)
{
    QStyleOptionFrame option;
    option.initFrom(field);
    option.lineWidth = field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field);
    option.state |= QStyle::State_Sunken | QStyle::State_ReadOnly;
    const qreal scale = field->devicePixelRatio();
    QImage frame(field->size() * scale, QImage::Format_RGB32);
    frame.setDevicePixelRatio(scale);
    frame.fill(field->window()->palette().color(QPalette::Window));
    QPainter painter(&frame);
    field->style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, field);
    painter.end();
    return frame;
}

// The pixels of a field's picture on and outside its frame, in which it
// differs from the frame alone: ink where no text may draw.
QRect InkOnTheFrame(QWidget* field, const QImage& picture) { return DifferenceOnTheFrame(field, picture, EmptyFrame(field)); }

// A player's steps on the size field, and the texts the game sets in it.
struct FieldStep {
    enum Act { Show, TabIn, ClickIn, DragToTheEnd, SelectAll, Copy, Leave } act;
    const char* text = "";  // what Show sets
};

struct SizeSequenceRow {
    const char* name;
    std::vector<FieldStep> steps;
};

void PrintTo(const SizeSequenceRow& row, std::ostream* os) { *os << row.name; }

void Perform(TDisplayEdit* field, QWidget* elsewhere, const FieldStep& step)
{
    const int middle = field->height() / 2;
    switch (step.act) {
    case FieldStep::Show: field->setText(QString::fromUtf8(step.text)); break;
    case FieldStep::TabIn: field->setFocus(Qt::TabFocusReason); break;
    case FieldStep::ClickIn: QTest::mouseClick(field, Qt::LeftButton, Qt::NoModifier, QPoint(5, middle)); break;
    case FieldStep::DragToTheEnd:
        QTest::mousePress(field, Qt::LeftButton, Qt::NoModifier, QPoint(5, middle));
        QTest::mouseMove(field, QPoint(field->width() - 3, middle));
        QTest::mouseRelease(field, Qt::LeftButton, Qt::NoModifier, QPoint(field->width() - 3, middle));
        break;
    case FieldStep::SelectAll: QTest::keySequence(field, QKeySequence::SelectAll); break;
    case FieldStep::Copy: QTest::keySequence(field, QKeySequence::Copy); break;
    case FieldStep::Leave: elsewhere->setFocus(Qt::TabFocusReason); break;
    }
}

class SizeSequenceTest : public FieldsTest, public testing::WithParamInterface<SizeSequenceRow> {};

// Whatever the focus and a selection did, the size field draws nothing on
// its frame, and a new text repaints all that the one before drew.
TEST_P(SizeSequenceTest, LeavesNoInkOnTheFrame)
{
    TDisplayEdit* field = SizeField(Form1);
    Form1->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form1));
    QWidget* elsewhere = Button(Form1, "Button1");
    elsewhere->setFocus();
    field->setText(QStringLiteral("0"));

    for (const FieldStep& step : GetParam().steps) {
        Perform(field, elsewhere, step);
        SCOPED_TRACE(testing::Message() << "after step " << int(step.act) << ' ' << step.text);
        const QRect ink = InkOnTheFrame(field, OnScreen(field));
        EXPECT_TRUE(ink.isEmpty()) << "ink on the frame at " << Describe(ink);
    }
    const QRect stale = Difference(OnScreen(field), field->grab().toImage().convertToFormat(QImage::Format_RGB32));
    EXPECT_TRUE(stale.isEmpty()) << "the screen keeps pixels the last text did not draw, at " << Describe(stale);
}

using Step = FieldStep;
INSTANTIATE_TEST_SUITE_P(
    SizeField, SizeSequenceTest,
    testing::Values(
        // As players copy the size: select all, Copy, Tab away; then the pointer moves on.
        SizeSequenceRow{"CopiedThenLeft",
                        {{Step::Show, "ZUMU!"}, {Step::ClickIn}, {Step::SelectAll}, {Step::Copy}, {Step::Leave}, {Step::Show, "12"}}},
        SizeSequenceRow{"ReachedByTab", {{Step::Show, "ZUMU!"}, {Step::TabIn}, {Step::Leave}, {Step::Show, "12"}}},
        SizeSequenceRow{"DraggedToTheEndThenNewText", {{Step::Show, "ZUMU!"}, {Step::DragToTheEnd}, {Step::Show, "12"}}},
        SizeSequenceRow{"SelectedThenZumuThenTwelve",
                        {{Step::ClickIn}, {Step::SelectAll}, {Step::Show, "ZUMU!"}, {Step::SelectAll}, {Step::Show, "12"}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
