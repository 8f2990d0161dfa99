// The header and dialog fields headless: every text the game can put in a
// field is drawn whole inside its frame, a text too long for its field shows
// its start, and the size field looks exactly like the other fields while
// repainting only its inside.
#include "uitest.h"

#include "platform/TEdit.h"

#include <QClipboard>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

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
    if (auto* edit = qobject_cast<QLineEdit*>(field))
        edit->setText(text);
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

struct FieldRow {
    const char* form;
    const char* field;
    std::vector<QString> texts;  // the widest the game puts there
};

void PrintTo(const FieldRow& row, std::ostream* os) { *os << row.form << '.' << row.field; }

// Three digits of a count ("100" to "350"): "204" has the widest ink, "104"
// reaches furthest right, "0" starts furthest left.
const std::vector<QString> Counts = {"350", "204", "104", "100", "0"};
const std::vector<QString> Scores = {"6400,0000,0000", "4444,4444,4444", "9999,9999,9999", "1280,0000,0000"};

const std::vector<FieldRow> Fields = {
    {"Form1", "Edit2", Counts},  {"Form1", "Edit3", Counts},   {"Form1", "Edit4", Counts},
    {"Form1", "Edit5", Counts},  {"Form1", "Edit6", {"ZUMU!", "350"}}, {"Form1", "Edit1", Scores},
    {"OverForm", "Edit1", Scores}, {"OverForm", "Edit2", Scores},
};

class FieldsTest : public WindowTest {
protected:
    QWidget* FormNamed(const char* name) const
    {
        return std::string(name) == "Form1" ? static_cast<QWidget*>(Form1) : OverForm;
    }
};
class WidestTextTest : public FieldsTest, public testing::WithParamInterface<FieldRow> {};

TEST_P(WidestTextTest, WidestTextsAreDrawnWholeInsideTheFrame)
{
    QWidget* field = Control(FormNamed(GetParam().form), GetParam().field);
    const QString before = TextOf(field);
    const QRect inside = InsideFrame(field);
    for (const QString& text : GetParam().texts) {
        SCOPED_TRACE(text.toStdString());
        const QRect ink = InkInField(field, text);
        EXPECT_TRUE(inside.contains(ink)) << "ink x " << ink.left() << ".." << ink.right() << ", y " << ink.top()
                                          << ".." << ink.bottom() << "; inside the frame x " << inside.left()
                                          << ".." << inside.right();
        EXPECT_EQ(ink.size(), InkUncut(field->font(), text, field->devicePixelRatio()).size()) << "part of the text is cut off";
    }
    SetTextOf(field, before);
}

INSTANTIATE_TEST_SUITE_P(Fields, WidestTextTest, testing::ValuesIn(Fields), [](const auto& info) {
    return std::string(info.param.form) + info.param.field;
});

// Every count a board can hold, not only the widest: none is cut.
TEST_F(FieldsTest, EveryCountFitsItsField)
{
    QLineEdit* field = Edit(Form1, "Edit2");
    for (int count = 0; count <= zumu::Columns * zumu::Rows; ++count) {
        const QString text = QString::number(count);
        const QRect ink = InkInField(field, text);
        ASSERT_EQ(ink.size(), InkUncut(field->font(), text, field->devicePixelRatio()).size()) << text.toStdString();
        ASSERT_TRUE(InsideFrame(field).contains(ink)) << text.toStdString();
    }
}

// A best score of 15 digits is wider than its field: it shows its first
// characters, drawn exactly as they are when the text ends there, and is
// cut at the end, short of the frame.
TEST_F(FieldsTest, LongScoreShowsItsStart)
{
    QLineEdit* field = Edit(OverForm, "Edit2");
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

}  // namespace
