// Shared helpers for the window tests: boards from ASCII pictures, pointer
// events on the board picture, reading the picture back, and answering dialogs.
#pragma once

#include "boardpicture.h"
#include "platform/TEdit.h"
#include "platform/TImage.h"
#include "record/Record.h"
#include "record/ScoreText.h"
#include "rules/board.h"
#include "rules/game.h"
#include "ui/GameOver.h"
#include "ui/TDisplayEdit.h"
#include "ui/zumumain.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

// Lets gtest print Qt strings in failure messages.
inline std::ostream& operator<<(std::ostream& os, const QString& s) { return os << s.toStdString(); }
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QPoint& p, std::ostream* os) { *os << '(' << p.x() << ", " << p.y() << ')'; }
inline void PrintTo(const QPointF& p, std::ostream* os) { *os << '(' << p.x() << ", " << p.y() << ')'; }

namespace uitest {

// A control by its design name, for tables that walk over many of them.
template <class W = QWidget>
W* Control(QWidget* form, const char* name)
{
    auto* w = form->findChild<W*>(QString::fromLatin1(name));
    if (!w) qFatal("control %s missing from %s", name, qPrintable(form->objectName()));
    return w;
}

using boardpicture::Picture;

inline TEdit* Edit(QWidget* form, const char* name) { return Control<TEdit>(form, name); }
inline QLabel* Label(QWidget* form, const char* name) { return Control<QLabel>(form, name); }
inline QPushButton* Button(QWidget* form, const char* name) { return Control<QPushButton>(form, name); }
inline TImage* Image(QWidget* form, const char* name) { return Control<TImage>(form, name); }
// The group size field, Edit6.
inline TDisplayEdit* SizeField(QWidget* form) { return Control<TDisplayEdit>(form, "Edit6"); }

// A picture as the whole board, 14 lines of 25 characters after a line end,
// so that failures print a readable grid.
inline std::string FullPicture(const Picture& rows)
{
    std::string text = "\n";
    for (const std::string& line : boardpicture::Placed(rows)) text += line + '\n';
    return text;
}

// The board a game holds, in the same form.
inline std::string BoardOf(const zumu::GameState& game)
{
    std::string text = "\n";
    text += boardpicture::BoardText(game);
    return text;
}

// ---- Reading the board picture back ----------------------------------------

inline bool CellEquals(const QImage& canvas, int c, int r, const TImage* tile)
{
    return canvas.copy(c * CellSize, r * CellSize, CellSize, CellSize) ==
           tile->Picture().copy(0, 0, CellSize, CellSize);
}

// The same, with the keyboard cursor's frame just inside the cell's edge: a
// black ring and a white one inside it, over the tile.
inline bool FramedCellEquals(const QImage& canvas, int c, int r, const TImage* tile)
{
    const QImage cell = canvas.copy(c * CellSize, r * CellSize, CellSize, CellSize);
    for (int y = 0; y < CellSize; ++y)
        for (int x = 0; x < CellSize; ++x) {
            const int ring = std::min({x, y, CellSize - 1 - x, CellSize - 1 - y});
            if (ring < 2 && cell.pixel(x, y) != (ring == 0 ? qRgb(0, 0, 0) : qRgb(255, 255, 255))) return false;
        }
    const QRect inside(2, 2, CellSize - 4, CellSize - 4);
    return cell.copy(inside) == tile->Picture().copy(inside);
}

struct ShownBoard {
    std::string kinds;      // which tile each cell shows, as a picture; '?' for none
    std::string highlight;  // '#' where the cell shows the highlighted look
    std::string framed;     // '#' where the cell shows the keyboard cursor's frame
};

// Tells every cell of a main window's board picture apart by comparing it
// pixel for pixel with the nine tile images.
inline ShownBoard ShownOn(QWidget* Form1)
{
    const QImage& canvas = Image(Form1, "Image5")->Picture();
    const TImage* normal[] = {Image(Form1, "Image0"), Image(Form1, "Image1"), Image(Form1, "Image2"), Image(Form1, "Image3"), Image(Form1, "Image4")};
    const TImage* lit[] = {nullptr, Image(Form1, "Image11"), Image(Form1, "Image12"), Image(Form1, "Image13"), Image(Form1, "Image14")};
    ShownBoard shown{"\n", "\n", "\n"};
    for (int r = 0; r < zumu::Rows; ++r) {
        for (int c = 0; c < zumu::Columns; ++c) {
            char kind = '?';
            char mark = '.';
            char frame = '.';
            for (bool framed : {false, true}) {
                if (kind != '?') break;
                auto equals = framed ? FramedCellEquals : CellEquals;
                for (int k = 0; k <= zumu::Kinds; ++k) {
                    if (equals(canvas, c, r, normal[k])) kind = boardpicture::LetterOf(k);
                    else if (lit[k] && equals(canvas, c, r, lit[k])) kind = boardpicture::LetterOf(k), mark = '#';
                    if (kind != '?' && framed) frame = '#';
                }
            }
            shown.kinds += kind;
            shown.highlight += mark;
            shown.framed += frame;
        }
        shown.kinds += '\n';
        shown.highlight += '\n';
        shown.framed += '\n';
    }
    return shown;
}

// What a widget was asked to repaint while the recorder watched it.
class PaintRecorder : public QObject {
public:
    explicit PaintRecorder(QWidget* widget) : widget_(widget) { widget_->installEventFilter(this); }
    ~PaintRecorder() override { widget_->removeEventFilter(this); }
    const QRegion& Painted() const { return painted_; }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) painted_ += static_cast<QPaintEvent*>(event)->region();
        return false;
    }

private:
    QWidget* widget_;
    QRegion painted_;
};

// ---- Pointer events on the board picture ------------------------------------

inline QPoint CellCentre(int c, int r) { return {c * CellSize + CellSize / 2, r * CellSize + CellSize / 2}; }

// A pointer movement over a board picture, delivered to it directly: with
// a button held it also reaches positions outside the picture, as a drag does.
inline void MoveOver(TImage* image, QPointF p, Qt::MouseButtons held = Qt::NoButton)
{
    QMouseEvent move(QEvent::MouseMove, p, image->mapToGlobal(p), Qt::NoButton, held, Qt::NoModifier);
    QApplication::sendEvent(image, &move);
}

// ---- Answering modal windows ------------------------------------------------

// What the game-over dialog showed when it was answered.
struct DialogSeen {
    QString headline;
    QImage picture;  // the dialog as drawn
    bool replaceNote = false;  // Label4, "the record will be replaced"
    QString score;             // Edit1
    QString best;              // Edit2
};

struct MessageSeen {
    QString text;
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool overDialog = false;  // the game-over dialog was up underneath
};

// While alive, polls for modal windows and answers each: the game-over
// dialog by its OK button (or its close box), a message box by OK, recording
// what each showed. Anything stuck open fails the test and is forced shut,
// so a test never hangs on a dialog.
class ModalAnswerer {
public:
    enum class Close { OkButton, CloseBox };

    explicit ModalAnswerer(Close how = Close::OkButton) : how_(how)
    {
        ++active_;
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
        timer_.start();
    }
    ~ModalAnswerer() { --active_; }
    ModalAnswerer(const ModalAnswerer&) = delete;
    ModalAnswerer& operator=(const ModalAnswerer&) = delete;

    // Whether some test is ready to answer a modal window right now.
    static bool Active() { return active_ > 0; }

    const std::vector<DialogSeen>& Dialogs() const { return dialogs_; }
    const std::vector<MessageSeen>& Messages() const { return messages_; }

private:
    static constexpr int MaxAnswers = 20;

    void Poll()
    {
        QWidget* top = QApplication::activeModalWidget();
        if (!top || busy_) return;
        busy_ = true;
        // Answer from the event loop, not from inside the timer: closing may
        // open a message box, and this timer must be free to answer that too.
        QTimer::singleShot(0, &timer_, [this, target = QPointer<QWidget>(top)] {
            busy_ = false;
            // Something may have opened on top meanwhile; answer that first.
            if (!target || QApplication::activeModalWidget() != target) return;
            Answer(target);
        });
    }

    static bool GameOverDialogShown()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<TOverForm*>(w) && w->isVisible()) return true;
        return false;
    }

    void Answer(QWidget* top)
    {
        if (++answers_ > MaxAnswers) {
            ADD_FAILURE() << "modal window " << top->metaObject()->className() << " does not close";
            if (auto* dialog = qobject_cast<QDialog*>(top)) dialog->done(QDialog::Rejected);
            top->close();
            // Last resort: leave every nested loop rather than hang.
            if (answers_ > MaxAnswers + 5) QCoreApplication::exit(1);
            return;
        }
        if (auto* dialog = qobject_cast<TOverForm*>(top)) {
            dialogs_.push_back({Label(dialog, "Label1")->text(), dialog->grab().toImage(), Label(dialog, "Label4")->isVisible(),
                                Edit(dialog, "Edit1")->text(), Edit(dialog, "Edit2")->text()});
            if (how_ == Close::CloseBox)
                dialog->close();
            else
                QTest::mouseClick(Button(dialog, "Button1"), Qt::LeftButton);
        } else if (auto* box = qobject_cast<QMessageBox*>(top)) {
            messages_.push_back({box->text(), box->windowTitle(), box->icon(), GameOverDialogShown()});
            QAbstractButton* ok = box->button(QMessageBox::Ok);
            if (!ok && !box->buttons().isEmpty()) ok = box->buttons().front();
            if (ok) QTest::mouseClick(ok, Qt::LeftButton);
            else box->close();
        } else {
            ADD_FAILURE() << "unexpected modal window " << top->metaObject()->className();
            top->close();
        }
    }

    static inline int active_ = 0;
    Close how_;
    QTimer timer_;
    bool busy_ = false;
    int answers_ = 0;
    std::vector<DialogSeen> dialogs_;
    std::vector<MessageSeen> messages_;
};

// Installed on the application for the whole run: a modal window that no
// answerer is waiting for would block the test until the time limit, so it
// fails the test at once and is shut.
class UnexpectedModalGuard : public QObject {
protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() != QEvent::Show || !object->isWidgetType()) return false;
        auto* window = static_cast<QWidget*>(object);
        if (!window->isWindow() || !window->isModal() || ModalAnswerer::Active()) return false;
        auto* box = qobject_cast<QMessageBox*>(window);
        ADD_FAILURE() << "unexpected modal window " << window->metaObject()->className() << " \""
                      << (box ? box->text() : window->windowTitle()) << "\"";
        QTimer::singleShot(0, window, [window] {
            if (auto* dialog = qobject_cast<QDialog*>(window)) dialog->reject();
            else window->close();
        });
        return false;
    }
};

// ---- Fixture ------------------------------------------------------------------

// Every window test gets windows of its own, wired as the game wires them,
// with the main window on screen. The record file lives in a scratch
// directory of the test, as if the game ran from there, with a per-player
// data home of its own.
class WindowTest : public testing::Test {
protected:
    WindowTest() : Form1(form_.get()), OverForm(overForm_.get()), Game(form_->Game)
    {
        QObject::connect(Form1, &TForm1::GameEnded, OverForm, &TOverForm::ShowModal);
    }

    void SetUp() override
    {
        ASSERT_TRUE(scratch_.isValid() && dataHome_.isValid());
        OverForm->SetProgramDirectory(scratch_.path());
        qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome_.path()));
        Form1->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form1));
    }

    QString RecordPath() const { return OverForm->RecordFilePath(); }

    // Starts a game with Start, then lays the given board in place of the
    // dealt one through the game core, with its counts shown and the hover
    // handler armed, as by a first movement (off the board: it selects nothing).
    void StartWith(const Picture& rows)
    {
        Form1->Button1Click();
        zumu::PointAt(Game, zumu::Columns, 0);
        zumu::StartWith(Game, boardpicture::FromPicture(rows).Board);
        TEdit* counts[] = {Edit(Form1, "Edit2"), Edit(Form1, "Edit3"), Edit(Form1, "Edit4"), Edit(Form1, "Edit5")};
        for (int k = 1; k <= zumu::Kinds; ++k) counts[k - 1]->setText(QString::number(Game.KindCount[k]));
        Form1->RedrawBoard();
    }

    // The board as the rules hold it, as a picture.
    std::string CurrentBoard() const { return BoardOf(Game); }
    // What the board picture shows, cell by cell.
    ShownBoard Shown() const { return ShownOn(Form1); }

    // The four tile counts of the header, Edit2 to Edit5.
    QStringList CountTexts() const
    {
        return {Edit(Form1, "Edit2")->text(), Edit(Form1, "Edit3")->text(), Edit(Form1, "Edit4")->text(),
                Edit(Form1, "Edit5")->text()};
    }

    void MoveTo(QPointF p, Qt::MouseButtons held = Qt::NoButton) { MoveOver(Image(Form1, "Image5"), p, held); }
    void MoveToCell(int c, int r) { MoveTo(CellCentre(c, r)); }
    void ReleaseAt(QPoint p, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseRelease(Image(Form1, "Image5"), button, Qt::NoModifier, p);
    }
    void ReleaseOnCell(int c, int r, Qt::MouseButton button = Qt::LeftButton) { ReleaseAt(CellCentre(c, r), button); }

    QTemporaryDir scratch_;
    QTemporaryDir dataHome_;

private:
    std::unique_ptr<TForm1> form_ = std::make_unique<TForm1>();
    std::unique_ptr<TOverForm> overForm_ = std::make_unique<TOverForm>();

protected:
    TForm1* const Form1;
    TOverForm* const OverForm;
    zumu::GameState& Game;
};

}  // namespace uitest
