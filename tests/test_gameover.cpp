// The end of a game headless: the game-over dialog, its headlines, and the
// best-score record file it reads on showing and writes on closing.
#include "uitest.h"

#include "platform/Strings.h"
#include "scratch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <optional>

using namespace uitest;
using scratch::Entries;
using scratch::FileContent;
using scratch::WriteFile;
using scratch::Unwritable;

namespace {

const QString Complete = QStringLiteral("祝！ 完全制覇達成！");
const QString NewRecord = QStringLiteral("祝！ 記録更新！");
const QString GameOver = QStringLiteral("ゲームオーバー");

class GameOverTest : public WindowTest {
protected:
    // Lays a board without a move and a score as the last release left them,
    // then points at a cell with nothing to clear: the game ends there.
    void EndGameWith(const Picture& board, double score)
    {
        StartWith(board);
        Game.Score = score;
        Edit(Form1, "Edit1")->setText(GroupDigits(score, true));
        MoveToCell(24, 0);
    }
};

// ---- Headlines and the record they leave -------------------------------------

struct EndRow {
    const char* name;
    Picture board;
    double score;
    std::optional<QByteArray> stored;  // record file before; none = no file
    ModalAnswerer::Close close;
    QString headline;
    bool replaceNote;
    QString best;                     // Edit2
    std::optional<QByteArray> after;  // record file after; none = no file
};

const Picture Stuck = {"ZuMoZ"};  // tiles left, none beside its own kind; a ZUMU is no move

const std::vector<EndRow> EndCases = {
    {"ClearedFirstRun", {}, 2, std::nullopt, ModalAnswerer::Close::OkButton, Complete, true, "0",
     "2.000000"},
    // A cleared board always gets its own headline, record or not.
    {"ClearedNoRecord", {}, 2048, "118098.000000", ModalAnswerer::Close::OkButton, Complete, false,
     "11,8098", "118098.000000"},
    {"NewRecord", Stuck, 2048, "64.000000", ModalAnswerer::Close::OkButton, NewRecord, true, "64",
     "2048.000000"},
    {"NewRecordByCloseBox", Stuck, 2048, "64.000000", ModalAnswerer::Close::CloseBox, NewRecord,
     true, "64", "2048.000000"},
    {"NewRecordFirstRun", Stuck, 64, std::nullopt, ModalAnswerer::Close::OkButton, NewRecord, true,
     "0", "64.000000"},
    {"BelowRecord", Stuck, 64, "118098.000000", ModalAnswerer::Close::OkButton, GameOver, false,
     "11,8098", "118098.000000"},
    {"HugeRecord", Stuck, 640000000000.0 + 64, "640000000000.000000", ModalAnswerer::Close::OkButton,
     NewRecord, true, "6400,0000,0000", "640000000064.000000"},
    // 0 is not above the 0 of a missing file: nothing is written.
    {"ZeroFirstRun", Stuck, 0, std::nullopt, ModalAnswerer::Close::OkButton, GameOver, false, "0",
     std::nullopt},
    // The best score is shown as read, fraction and all.
    {"FractionalRecord", Stuck, 0, "12345.5", ModalAnswerer::Close::OkButton, GameOver, false,
     "123,45.5", "12345.5"},
};

void PrintTo(const EndRow& row, std::ostream* os) { *os << row.name; }

class EndTest : public GameOverTest, public testing::WithParamInterface<EndRow> {};

TEST_P(EndTest, DialogReportsTheGameAndKeepsTheBest)
{
    const EndRow& row = GetParam();
    if (row.stored) {
        ASSERT_TRUE(WriteFile(RecordPath(), *row.stored));
    }
    ModalAnswerer answerer(row.close);

    EndGameWith(row.board, row.score);

    ASSERT_EQ(answerer.Dialogs().size(), 1u);
    const DialogSeen& seen = answerer.Dialogs().front();
    EXPECT_EQ(seen.headline, row.headline);
    EXPECT_EQ(seen.replaceNote, row.replaceNote);
    EXPECT_EQ(seen.score, GroupDigits(row.score, true));
    EXPECT_EQ(seen.best, row.best);
    EXPECT_TRUE(answerer.Messages().empty());
    EXPECT_FALSE(OverForm->isVisible());
    EXPECT_EQ(Game.Playing, 0);
    EXPECT_EQ(FileContent(RecordPath()), row.after);
}

INSTANTIATE_TEST_SUITE_P(Cases, EndTest, testing::ValuesIn(EndCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The headline stands centred in the dialog, whichever of its three texts
// it shows: measured on the fuchsia ink as drawn.
struct HeadlineRow {
    const char* name;
    Picture board;
    double score;
    std::optional<QByteArray> stored;
    QString headline;
};

void PrintTo(const HeadlineRow& row, std::ostream* os) { *os << row.name; }

class HeadlineTest : public GameOverTest, public testing::WithParamInterface<HeadlineRow> {};

// Fuchsia and its blends with the background: red and blue well above green.
QRect HeadlineInk(const QImage& picture)
{
    QRect ink;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb p = picture.pixel(x, y);
            if (qRed(p) - qGreen(p) > 32 && qBlue(p) - qGreen(p) > 32) ink |= QRect(x, y, 1, 1);
        }
    return ink;
}

TEST_P(HeadlineTest, InkIsCentredInTheDialog)
{
    const HeadlineRow& row = GetParam();
    if (row.stored) WriteFile(RecordPath(), *row.stored);
    ModalAnswerer answerer;

    EndGameWith(row.board, row.score);

    ASSERT_EQ(answerer.Dialogs().size(), 1u);
    const DialogSeen& seen = answerer.Dialogs()[0];
    ASSERT_EQ(seen.headline, row.headline);
    const QRect ink = HeadlineInk(seen.picture);
    ASSERT_FALSE(ink.isEmpty());
    const double centre = (ink.left() + ink.right() + 1) / 2.0;
    EXPECT_NEAR(centre, seen.picture.width() / 2.0, 2.0)
        << "ink from " << ink.left() << " to " << ink.right() << " in a dialog " << seen.picture.width() << " wide";
}

INSTANTIATE_TEST_SUITE_P(Texts, HeadlineTest,
                         testing::Values(HeadlineRow{"Complete", {}, 2, std::nullopt, Complete},
                                         HeadlineRow{"NewRecord", Stuck, 2048, "64.000000", NewRecord},
                                         HeadlineRow{"GameOver", Stuck, 64, "118098.000000", GameOver}),
                         [](const auto& info) { return std::string(info.param.name); });

// The whole road: the last pair is cleared, the next movement ends the game,
// and the board then stays frozen until Start.
TEST_F(GameOverTest, ClearingTheLastTilesEndsWithCompleteClear)
{
    ModalAnswerer answerer;
    StartWith({"MM"});
    MoveToCell(0, 13);
    ReleaseOnCell(0, 13);
    ASSERT_EQ(Edit(Form1, "Edit1")->text(), "2");
    ASSERT_TRUE(answerer.Dialogs().empty()) << "a release never ends the game";

    MoveToCell(3, 5);

    ASSERT_EQ(answerer.Dialogs().size(), 1u);
    EXPECT_EQ(answerer.Dialogs()[0].headline, Complete);
    EXPECT_EQ(answerer.Dialogs()[0].score, "2");
    EXPECT_EQ(Game.Playing, 0);
    EXPECT_EQ(FileContent(RecordPath()), QByteArray("2.000000"));

    MoveToCell(3, 6);
    EXPECT_EQ(answerer.Dialogs().size(), 1u) << "no second dialog for the same game";

    Form1->Button1Click();
    EXPECT_EQ(Game.Playing, 1);
}

// Only a movement that selects nothing looks for the end: pointing at a
// ZUMU on a board without any pair leaves the game running.
TEST_F(GameOverTest, OnlyAnEmptySelectionChecksForTheEnd)
{
    ModalAnswerer answerer;
    StartWith({"ZuMo"});
    MoveToCell(0, 13);
    EXPECT_TRUE(answerer.Dialogs().empty());
    EXPECT_EQ(Game.Playing, 1);

    MoveToCell(1, 13);
    EXPECT_EQ(answerer.Dialogs().size(), 1u);
    EXPECT_EQ(Game.Playing, 0);
}

// Without a readable record the best-score field keeps what the last read
// of this run put there, while the comparison uses 0.
TEST_F(GameOverTest, MissingRecordLeavesTheLastShownBest)
{
    OverForm->BestScore = 2048;
    Edit(OverForm, "Edit2")->setText("2048");
    ModalAnswerer answerer;

    EndGameWith(Stuck, 64);

    ASSERT_EQ(answerer.Dialogs().size(), 1u);
    EXPECT_EQ(answerer.Dialogs()[0].best, "2048");
    EXPECT_EQ(answerer.Dialogs()[0].headline, NewRecord);
    EXPECT_EQ(OverForm->BestScore, 0.0);
    EXPECT_EQ(FileContent(RecordPath()), QByteArray("64.000000"));
}

// Equal is not better: the stored record is left exactly as it was.
TEST_F(GameOverTest, EqualScoreLeavesTheRecordFileUntouched)
{
    ASSERT_TRUE(WriteFile(RecordPath(), "2048.000000"));
    const QDateTime old = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch() - qint64{3} * 86400);
    {
        QFile file(RecordPath());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(old, QFileDevice::FileModificationTime));
    }
    ModalAnswerer answerer;

    EndGameWith(Stuck, 2048);

    ASSERT_EQ(answerer.Dialogs().size(), 1u);
    EXPECT_EQ(answerer.Dialogs()[0].headline, GameOver);
    EXPECT_FALSE(answerer.Dialogs()[0].replaceNote);
    EXPECT_EQ(FileContent(RecordPath()), QByteArray("2048.000000"));
    EXPECT_EQ(QFileInfo(RecordPath()).lastModified(), old);
}

// ---- Where the record is kept ----------------------------------------------------

// The game as started, with no folder put in the executable's place: the
// record lands beside the running executable.
TEST_F(GameOverTest, RecordLivesBesideTheRunningExecutable)
{
    const QString expected =
        QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath() + '/' + QString::fromLatin1(RecordFileName);
    const std::optional<QByteArray> before = FileContent(expected);
    QFile::remove(expected);
    OverForm->SetProgramDirectory(QString());
    ModalAnswerer answerer;

    EndGameWith(Stuck, 64);

    const std::optional<QByteArray> written = FileContent(expected);
    QFile::remove(expected);
    if (before) {
        EXPECT_TRUE(WriteFile(expected, *before));
    }
    EXPECT_EQ(OverForm->RecordFilePath(), expected);
    EXPECT_EQ(written, QByteArray("64.000000"));
    EXPECT_TRUE(answerer.Messages().empty());
}

// Run from a folder the player may not write to, as an installed game is:
// the record is the player's own, in their data home, from game to game.
TEST_F(GameOverTest, ReadOnlyGameFolderKeepsTheRecordPerPlayer)
{
    Unwritable folder(scratch_.path());
    if (!folder.Ok()) GTEST_SKIP() << "cannot make a folder unwritable here";
    const QString perPlayer = dataHome_.filePath(QStringLiteral("zumu/") + QString::fromLatin1(RecordFileName));
    ModalAnswerer answerer;

    EndGameWith(Stuck, 2048);
    EXPECT_EQ(FileContent(perPlayer), QByteArray("2048.000000"));
    EndGameWith(Stuck, 64);

    ASSERT_EQ(answerer.Dialogs().size(), 2u);
    EXPECT_EQ(answerer.Dialogs()[1].headline, GameOver);
    EXPECT_EQ(answerer.Dialogs()[1].best, "2048");
    EXPECT_TRUE(answerer.Messages().empty());
    folder.Restore();
    EXPECT_EQ(Entries(scratch_.path()), QStringList());
}

// ---- A record that cannot be written ------------------------------------------

const QString WriteFailed = QStringLiteral("ファイルが開けず、記録の更新に失敗しました。");

struct SaveFailureRow {
    const char* name;
    // Makes the save fail; returns false when this machine cannot.
    std::function<bool(const QString& record, std::optional<Unwritable>& lock)> spoil;
    std::optional<QByteArray> after;  // the record afterwards; none: a folder of that name
};

void PrintTo(const SaveFailureRow& row, std::ostream* os) { *os << row.name; }

const std::vector<SaveFailureRow> SaveFailures = {
    {"FolderInTheRecordsPlace",
     [](const QString& record, auto&) { return QFile::remove(record) && QDir().mkdir(record); }, std::nullopt},
    {"ReadOnlyRecord",
     [](const QString& record, std::optional<Unwritable>& lock) { return lock.emplace(record).Ok(); },
     "64.000000"},
    {"DiskFailsToSync",
     [](const QString&, auto&) {
         SetRecordFaultHook([](RecordStep step) { return step == RecordStep::Sync ? EIO : 0; });
         return true;
     },
     "64.000000"},
};

class SaveFailureTest : public GameOverTest, public testing::WithParamInterface<SaveFailureRow> {};

// The warning comes once, when the dialog closes; the old record stays
// whole and no half-written file is left beside it.
TEST_P(SaveFailureTest, WarnsOnceAndKeepsTheOldRecord)
{
    ASSERT_TRUE(WriteFile(RecordPath(), "64.000000"));
    std::optional<Unwritable> lock;
    if (!GetParam().spoil(RecordPath(), lock)) GTEST_SKIP() << "cannot make the save fail that way here";
    ModalAnswerer answerer;

    EndGameWith(Stuck, 2048);

    SetRecordFaultHook({});
    lock.reset();
    ASSERT_EQ(answerer.Dialogs().size(), 1u);
    EXPECT_EQ(answerer.Dialogs()[0].headline, NewRecord);
    ASSERT_EQ(answerer.Messages().size(), 1u);
    const MessageSeen& box = answerer.Messages()[0];
    EXPECT_EQ(box.text, WriteFailed);
    EXPECT_EQ(box.title, QStringLiteral("確認"));
    EXPECT_EQ(box.icon, QMessageBox::Warning);
    EXPECT_FALSE(box.overDialog) << "shown once the dialog has closed";
    if (GetParam().after) {
        EXPECT_EQ(FileContent(RecordPath()), GetParam().after);
    } else {
        EXPECT_TRUE(QFileInfo(RecordPath()).isDir());
    }
    EXPECT_EQ(Entries(scratch_.path()), QStringList({QString::fromLatin1(RecordFileName)}));
    EXPECT_EQ(Game.Playing, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, SaveFailureTest, testing::ValuesIn(SaveFailures),
                         [](const auto& info) { return std::string(info.param.name); });

// What a damaged record file does to the dialog. A token that is no number is
// reported once the dialog is up; the best score stays as last read and the
// game goes on.
struct DamagedRow {
    const char* name;
    QByteArray content;
    std::optional<double> reads;  // none = conversion error
    const char* best;             // Edit2 afterwards
};

const QByteArray Long = QByteArray("1") + QByteArray(50, '0') + "junk";  // 51 usable characters

const std::vector<DamagedRow> DamagedCases = {
    {"Letters", "abc", std::nullopt, "2048"},
    {"CommaDecimal", "1,5", std::nullopt, "2048"},
    {"NotANumber", "nan", std::nullopt, "2048"},
    {"Infinity", "inf", std::nullopt, "2048"},
    {"LoneMinus", "-", std::nullopt, "2048"},
    {"Empty", "", 0.0, "0"},
    {"Blank", "   \n", 0.0, "0"},
    {"TrailingWord", "2048.000000 junk", 2048.0, "2048"},
    {"LineEnd", "\t 64.5\r\n", 64.5, "64.5"},
    {"OverlongToken", Long, 1e50, "1E50"},
};

void PrintTo(const DamagedRow& row, std::ostream* os) { *os << row.name; }

class DamagedRecordTest : public GameOverTest, public testing::WithParamInterface<DamagedRow> {};

TEST_P(DamagedRecordTest, DialogStillShowsAndTheGameGoesOn)
{
    const DamagedRow& row = GetParam();
    ASSERT_TRUE(WriteFile(RecordPath(), row.content));
    // As if an earlier game of this run had read a record of 2048.
    OverForm->BestScore = 2048;
    Edit(OverForm, "Edit2")->setText("2048");
    ModalAnswerer answerer;

    EndGameWith(Stuck, 64);

    ASSERT_EQ(answerer.Dialogs().size(), 1u);
    const DialogSeen& seen = answerer.Dialogs()[0];
    EXPECT_EQ(seen.best, row.best);
    EXPECT_EQ(seen.score, "64");
    const bool beaten = 64 > row.reads.value_or(2048);  // a bad token keeps the last best
    EXPECT_EQ(seen.headline, beaten ? NewRecord : GameOver);
    EXPECT_EQ(seen.replaceNote, beaten);
    if (row.reads) {
        EXPECT_EQ(OverForm->BestScore, *row.reads);
        EXPECT_TRUE(answerer.Messages().empty());
    } else {
        EXPECT_EQ(OverForm->BestScore, 2048.0);
        ASSERT_EQ(answerer.Messages().size(), 1u);
        const MessageSeen& box = answerer.Messages()[0];
        EXPECT_EQ(box.icon, QMessageBox::Critical);
        EXPECT_TRUE(box.text.contains(QString::fromLatin1(row.content))) << box.text;
        EXPECT_TRUE(box.overDialog) << "reported while the dialog is up";
        EXPECT_EQ(FileContent(RecordPath()), row.content) << "not beaten, so not rewritten";
    }
    EXPECT_EQ(Game.Playing, 0);

    Form1->Button1Click();
    EXPECT_EQ(Game.Playing, 1);
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedRecordTest, testing::ValuesIn(DamagedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The dialog's fixed layout ---------------------------------------------------

TEST_F(GameOverTest, DialogMatchesTheDesign)
{
    EXPECT_EQ(OverForm->windowTitle(), QStringLiteral("\u3000ＺＵＭＵ を探せ！"));
    EXPECT_EQ(OverForm->size(), QSize(654, 216));
    EXPECT_EQ(OverForm->minimumSize(), OverForm->maximumSize()) << "the dialog must not be resizable";

    struct Row {
        const char* name;
        QRect geometry;  // labels size themselves: width 0 checks the place only
        QString text;
    };
    const Row rows[] = {
        {"Label1", {100, 24, 0, 0}, {}},
        {"Label2", {72, 120, 0, 0}, QStringLiteral("今回のあなたの得点は")},
        {"Label3", {72, 160, 0, 0}, QStringLiteral("これまでの最高得点は")},
        {"Label4", {452, 136, 0, 0}, QStringLiteral("最高得点の記録を入れ替えます。")},
        {"Edit1", {202, 112, 212, 33}, {}},
        {"Edit2", {202, 160, 212, 33}, {}},
        {"Button1", {488, 160, 105, 33}, QStringLiteral("ＯＫ")},
    };
    TOverForm fresh;  // Label1 moves with each headline; a new dialog shows the design
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QWidget* w = Control(&fresh, row.name);
        if (row.geometry.width() > 0) {
            EXPECT_EQ(w->geometry(), row.geometry);
        } else {
            EXPECT_EQ(w->pos(), row.geometry.topLeft());
        }
        if (auto* label = qobject_cast<QLabel*>(w); label && !row.text.isEmpty()) {
            EXPECT_EQ(label->text(), row.text);
        }
        if (auto* button = qobject_cast<QPushButton*>(w)) {
            EXPECT_EQ(button->text(), row.text);
        }
    }
    for (const char* name : {"Edit1", "Edit2"}) {
        auto* edit = Control<QLineEdit>(&fresh, name);
        EXPECT_TRUE(edit->isReadOnly()) << name;
        EXPECT_EQ(edit->text(), "0") << name;
        EXPECT_EQ(edit->font().pixelSize(), 25) << name;
    }

    QStringList order;
    QWidget* w = Edit(&fresh, "Edit1");
    do {
        if (w != &fresh && (w->focusPolicy() & Qt::TabFocus)) order << w->objectName();
        w = w->nextInFocusChain();
    } while (w != Edit(&fresh, "Edit1") && order.size() < 20);
    EXPECT_EQ(order, QStringList({"Edit1", "Edit2", "Button1"}));
}

// The headline is drawn large in fuchsia.
TEST_F(GameOverTest, HeadlineIsLargeFuchsia)
{
    auto* label = Label(OverForm, "Label1");
    EXPECT_EQ(label->font().pixelSize(), 67);
    EXPECT_EQ(QFontInfo(label->font()).family(), "IPAPGothic");
    const QImage picture = label->grab().toImage();
    bool fuchsia = false;
    for (int y = 0; y < picture.height() && !fuchsia; ++y)
        for (int x = 0; x < picture.width() && !fuchsia; ++x)
            fuchsia = (picture.pixel(x, y) & 0xffffffu) == 0xff00ffu;
    EXPECT_TRUE(fuchsia);
}

}  // namespace
