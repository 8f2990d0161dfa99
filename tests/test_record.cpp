// The best-score record without any window: where it lives, what a save
// leaves on disk when any of its steps fails, and saves on a real full disk
// and under a real file-size limit.
#include "child.h"
#include "scratch.h"
#include "platform/Strings.h"
#include "record/Record.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <csignal>
#include <cstring>
#include <functional>
#include <grp.h>
#include <iostream>
#include <optional>
#include <poll.h>
#include <pwd.h>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

using scratch::Entries;
using scratch::FileContent;
using scratch::Unwritable;
using scratch::WriteFile;

inline std::ostream& operator<<(std::ostream& os, const QString& s) { return os << s.toStdString(); }
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QByteArray& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

const QString Name = QString::fromLatin1(RecordFileName);

// A scratch game folder and a scratch data home, side by side.
class RecordTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root_.isValid());
        ASSERT_TRUE(QDir(root_.path()).mkpath(QStringLiteral("game")));
        ASSERT_TRUE(QDir(root_.path()).mkpath(QStringLiteral("data")));
    }
    void TearDown() override { SetRecordFaultHook({}); }

    QString Game() const { return root_.filePath(QStringLiteral("game")); }
    QString Data() const { return root_.filePath(QStringLiteral("data")); }
    QString Beside() const { return Game() + '/' + Name; }
    QString PerPlayer() const { return Data() + QStringLiteral("/zumu/") + Name; }

    QTemporaryDir root_;
};

// ---- Where the record lives ------------------------------------------------------

// Restores an environment variable when the test ends.
class EnvGuard {
public:
    explicit EnvGuard(const char* name) : name_(name), old_(qgetenv(name)), had_(qEnvironmentVariableIsSet(name)) {}
    ~EnvGuard() { had_ ? qputenv(name_, old_) : qunsetenv(name_); }
    void Set(const char* value) { value ? qputenv(name_, value) : qunsetenv(name_); }

private:
    const char* name_;
    QByteArray old_;
    bool had_;
};

TEST(DataHome, FollowsTheBaseDirectoryRules)
{
    const struct {
        const char* xdg;
        const char* home;
        const char* expected;
    } cases[] = {
        {"/srv/players/ann/data", "/home/ann", "/srv/players/ann/data"},
        {"/srv/data/", "/home/ann", "/srv/data"},
        {nullptr, "/home/ann", "/home/ann/.local/share"},
        {"", "/home/ann", "/home/ann/.local/share"},
        {"relative/data", "/home/ann", "/home/ann/.local/share"},  // only absolute paths count
        // No usable HOME: the home the password database gives (see below).
        {nullptr, nullptr, nullptr},
        {nullptr, "", nullptr},
        {nullptr, "relative/home", nullptr},
    };
    const passwd* me = ::getpwuid(::getuid());
    ASSERT_TRUE(me && me->pw_dir) << "this user is not in the password database";
    const QString ownHome = QDir::cleanPath(QFile::decodeName(me->pw_dir) + QStringLiteral("/.local/share"));
    EnvGuard xdg("XDG_DATA_HOME"), home("HOME");
    for (const auto& t : cases) {
        SCOPED_TRACE(std::string(t.xdg ? t.xdg : "(unset)") + " / " + (t.home ? t.home : "(unset)"));
        xdg.Set(t.xdg);
        home.Set(t.home);
        EXPECT_EQ(DataHome(), t.expected ? QString::fromLatin1(t.expected) : ownHome);
    }
}

enum class Record { None, Writable, ReadOnly };
enum class Place { Beside, PerPlayer };

struct PlaceRow {
    const char* name;
    bool folderWritable;
    Record beside;        // a record already beside the executable
    bool playerRecord;    // a record already in the data home
    bool dataHome;        // a data home is known
    Place expected;
};

void PrintTo(const PlaceRow& row, std::ostream* os) { *os << row.name; }

class RecordPlace : public RecordTest, public testing::WithParamInterface<PlaceRow> {};

TEST_P(RecordPlace, BesideTheGameWhereItCanBeSavedElsePerPlayer)
{
    const PlaceRow& row = GetParam();
    if (row.beside != Record::None) {
        ASSERT_TRUE(WriteFile(Beside(), "64.000000"));
    }
    if (row.playerRecord) {
        ASSERT_TRUE(QDir(Data()).mkpath(QStringLiteral("zumu")));
        ASSERT_TRUE(WriteFile(PerPlayer(), "2048.000000"));
    }
    std::optional<Unwritable> file, folder;
    if (row.beside == Record::ReadOnly) {
        file.emplace(Beside());
        if (!file->Ok()) GTEST_SKIP() << "cannot make a file unwritable here";
    }
    if (!row.folderWritable) {
        folder.emplace(Game());
        if (!folder->Ok()) GTEST_SKIP() << "cannot make a folder unwritable here";
    }

    const QString path = RecordFilePath(Game(), row.dataHome ? Data() : QString());
    EXPECT_EQ(path, row.expected == Place::Beside ? Beside() : PerPlayer());

    // What is read is what the chosen file holds.
    double best = -1;
    EXPECT_EQ(ReadRecord(path, best), row.expected == Place::Beside ? row.beside != Record::None
                                                                     : row.playerRecord);
    if (row.expected == Place::Beside && row.beside != Record::None) {
        EXPECT_EQ(best, 64.0);
    }
    if (row.expected == Place::PerPlayer && row.playerRecord) {
        EXPECT_EQ(best, 2048.0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecordPlace,
    testing::Values(
        PlaceRow{"WritableFolder", true, Record::None, false, true, Place::Beside},
        // Both hold a record: the one beside the game wins while it can be saved.
        PlaceRow{"WritableFolderAndAPlayerRecord", true, Record::Writable, true, true, Place::Beside},
        PlaceRow{"WritableFolderNoRecordYetButAPlayerRecord", true, Record::None, true, true, Place::Beside},
        PlaceRow{"ReadOnlyFolder", false, Record::None, false, true, Place::PerPlayer},
        PlaceRow{"ReadOnlyFolderWithAPlayerRecord", false, Record::None, true, true, Place::PerPlayer},
        PlaceRow{"ReadOnlyFolderWritableRecord", false, Record::Writable, true, true, Place::Beside},
        // A shared record of the house: read there, though no save can replace it.
        PlaceRow{"ReadOnlyFolderReadOnlyRecord", false, Record::ReadOnly, true, true, Place::Beside},
        PlaceRow{"ReadOnlyFolderNoDataHome", false, Record::None, false, false, Place::Beside}),
    [](const auto& info) { return std::string(info.param.name); });

// An installed game's folder under /usr is the package system's even for
// root, who could write there; and no record goes there for want of a data
// home, nor into a data home inside it.
TEST(RecordPlace, PackagedGameKeepsItPerPlayer)
{
    EXPECT_EQ(RecordFilePath(QStringLiteral("/usr/games"), QStringLiteral("/home/ann/.local/share")),
              QStringLiteral("/home/ann/.local/share/zumu/") + Name);
    EXPECT_EQ(RecordFilePath(QStringLiteral("/usr/games"), QString()), QString());
    EXPECT_EQ(RecordFilePath(QStringLiteral("/usr/games"), QStringLiteral("/usr/games/.local/share")), QString());
    double best = -1;
    EXPECT_FALSE(ReadRecord(QString(), best));
    EXPECT_EQ(best, 0.0);
    EXPECT_FALSE(WriteRecord(QString(), 2048));
}

// /usr/local is the administrator's, like /opt: only the rest of /usr is
// the package system's.
TEST(RecordPlace, PackageOwnedFolders)
{
    const struct {
        const char* folder;
        bool owned;
    } cases[] = {
        {"/usr", true},
        {"/usr/games", true},
        {"/usr/lib/zumu/", true},
        {"/usr/localgames", true},
        {"/usr/local", false},
        {"/usr/local/games", false},
        {"/usr/local/lib/zumu", false},
        {"/usrx/games", false},
        {"/opt/zumu", false},
    };
    for (const auto& t : cases) EXPECT_EQ(PackageOwned(QString::fromLatin1(t.folder)), t.owned) << t.folder;
}

// ---- Reading and writing -----------------------------------------------------------

struct RoundTripRow {
    double score;
    const char* text;
};

void PrintTo(const RoundTripRow& row, std::ostream* os) { *os << row.text; }

class RecordRoundTrip : public RecordTest, public testing::WithParamInterface<RoundTripRow> {};

TEST_P(RecordRoundTrip, WritesFixedSixDecimalsAndReadsItBack)
{
    ASSERT_TRUE(WriteFile(Beside(), "1.000000 and more"));
    ASSERT_TRUE(WriteRecord(Beside(), GetParam().score));
    EXPECT_EQ(FileContent(Beside()), QByteArray(GetParam().text)) << "no line end, no separators";
    double best = -1;
    EXPECT_TRUE(ReadRecord(Beside(), best));
    EXPECT_EQ(best, GetParam().score);
    EXPECT_EQ(Entries(Game()), QStringList({Name}));
}

INSTANTIATE_TEST_SUITE_P(Scores, RecordRoundTrip,
                         testing::Values(RoundTripRow{2, "2.000000"}, RoundTripRow{2048, "2048.000000"},
                                         RoundTripRow{640000000000.0, "640000000000.000000"},
                                         RoundTripRow{1e20, "100000000000000000000.000000"}));

TEST_F(RecordTest, MissingRecordReadsAsZero)
{
    double best = 99;
    EXPECT_FALSE(ReadRecord(Beside(), best));
    EXPECT_EQ(best, 0.0);
}

// The first save of a player creates the data folders, private to them.
TEST_F(RecordTest, FirstSaveCreatesThePlayersFolder)
{
    const QString path = Data() + QStringLiteral("/new/zumu/") + Name;
    ASSERT_TRUE(WriteRecord(path, 64));
    EXPECT_EQ(FileContent(path), QByteArray("64.000000"));
    EXPECT_EQ(QFileInfo(Data() + QStringLiteral("/new/zumu")).permissions() & 0x0077, 0)
        << "not readable by others";
}

TEST_F(RecordTest, KeepsThePlayersPermissions)
{
    ASSERT_TRUE(WriteFile(Beside(), "64.000000"));
    const QByteArray path = QFile::encodeName(Beside());
    ASSERT_EQ(::chmod(path.constData(), 0604), 0);
    ASSERT_TRUE(WriteRecord(Beside(), 2048));
    struct stat st {};
    ASSERT_EQ(::stat(path.constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
}

// However large a file of blanks, a reader looks only so far for the score,
// so the dialog shows at once; what lies beyond is as if the file held none.
TEST_F(RecordTest, LooksForTheScoreOnlySoFar)
{
    const QByteArray blanks(MaxLeadingBlanks - 1, ' ');
    const std::string ones(51, '1');
    const struct {
        const char* name;
        QByteArray content;
        double reads;
    } cases[] = {
        {"LastBlankAllowed", blanks + "2048.000000", 2048},
        {"OneBlankTooMany", blanks + " 2048.000000", 0},
        {"BlanksOfEveryKind", QByteArray(MaxLeadingBlanks / 2, '\n') + QByteArray(MaxLeadingBlanks / 2 - 1, '\t') + "64",
         64},
        {"LongTokenAfterTheLastBlank", blanks + QByteArray(60, '1'), std::stod(ones)},
        {"SixteenMegabytes", QByteArray(1 << 24, ' ') + "2048.000000", 0},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        ASSERT_TRUE(WriteFile(Beside(), t.content));
        double best = -1;
        EXPECT_TRUE(ReadRecord(Beside(), best));
        EXPECT_EQ(best, t.reads);
    }
    // The save looks no further either: the file held no score, so any is a record.
    EXPECT_TRUE(WriteRecord(Beside(), 64));
    EXPECT_EQ(FileContent(Beside()), QByteArray("64.000000"));
}

// The dialog read the record when it opened; the save looks again, so a
// game that ended with less never replaces what another game stored since.
TEST_F(RecordTest, SavesOnlyAScoreAboveWhatTheRecordNowHolds)
{
    const struct {
        const char* name;
        std::optional<QByteArray> before;  // none: no record
        double score;
        std::optional<QByteArray> after;
    } cases[] = {
        {"HigherStoredMeanwhile", "200002078474.000000", 14828192, "200002078474.000000"},
        {"EqualStoredMeanwhile", "2048.000000", 2048, "2048.000000"},
        {"LowerStored", "14828192.000000", 200002078474, "200002078474.000000"},
        {"NoNumberIsRepaired", "abc", 64, "64.000000"},
        {"OnlyBlanks", " \n", 64, "64.000000"},
        {"NothingScoredNoRecord", std::nullopt, 0, std::nullopt},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        QFile::remove(Beside());
        if (t.before) {
            ASSERT_TRUE(WriteFile(Beside(), *t.before));
        }
        EXPECT_TRUE(WriteRecord(Beside(), t.score)) << "the record holds at least this score";
        EXPECT_EQ(FileContent(Beside()), t.after);
        EXPECT_EQ(Entries(Game()), t.after ? QStringList({Name}) : QStringList());
    }
}

// ---- Links ---------------------------------------------------------------------------

struct LinkRow {
    const char* name;
    // Each link below the scratch root and its target as written; REC stands
    // for the record's name, a leading @ for the scratch root.
    std::vector<std::pair<const char*, const char*>> links;
    const char* end;  // where the chain ends, below the scratch root
    std::optional<QByteArray> before;
    bool saved;
    std::optional<QByteArray> after;
};

void PrintTo(const LinkRow& row, std::ostream* os) { *os << row.name; }

class RecordLink : public RecordTest, public testing::WithParamInterface<LinkRow> {
protected:
    QString Expand(const char* text) const
    {
        QString s = QString::fromLatin1(text).replace(QStringLiteral("REC"), Name);
        return s.startsWith('@') ? root_.path() + s.mid(1) : s;
    }
    QString Below(const char* path) const { return root_.filePath(Expand(path)); }
};

// A player who keeps the record elsewhere and links to it: the save replaces
// the file at the end of the links, in its own folder, and every link stays.
TEST_P(RecordLink, SaveReplacesTheFileAtTheEndAndKeepsTheLinks)
{
    const LinkRow& row = GetParam();
    ASSERT_TRUE(QDir(root_.path()).mkpath(QStringLiteral("sync")));
    for (const auto& [link, target] : row.links) {
        ASSERT_EQ(::symlink(QFile::encodeName(Expand(target)).constData(), QFile::encodeName(Below(link)).constData()), 0)
            << link;
    }
    if (row.before) {
        ASSERT_TRUE(WriteFile(Below(row.end), *row.before));
    }

    EXPECT_EQ(WriteRecord(Beside(), 2048), row.saved);

    for (const auto& [link, target] : row.links) {
        char written[4096] = {};
        EXPECT_GT(::readlink(QFile::encodeName(Below(link)).constData(), written, sizeof written - 1), 0);
        EXPECT_EQ(QString::fromLatin1(written), Expand(target)) << link;
    }
    EXPECT_EQ(FileContent(Below(row.end)), row.after);
    // No file left beside either end but the links (dangling ones too) and the record.
    for (const char* folder : {"game", "sync"}) {
        QStringList expected;
        for (const auto& [link, target] : row.links)
            if (QFileInfo(Below(link)).path() == Below(folder)) expected << QFileInfo(Below(link)).fileName();
        if (row.after && QFileInfo(Below(row.end)).path() == Below(folder)) expected << QFileInfo(Below(row.end)).fileName();
        QStringList entries = QDir(Below(folder)).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                            QDir::NoDotAndDotDot);
        entries.sort();
        expected.sort();
        EXPECT_EQ(entries, expected) << folder;
    }
    EXPECT_FALSE(QFileInfo::exists(Below("gone"))) << "a missing folder at the end of a link is not made";
    if (row.saved) {
        double best = -1;
        EXPECT_TRUE(ReadRecord(Beside(), best));
        EXPECT_EQ(best, 2048.0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecordLink,
    testing::Values(
        LinkRow{"RelativeChain", {{"game/REC", "../sync/link"}, {"sync/link", "best.txt"}}, "sync/best.txt", "64.000000",
                true, "2048.000000"},
        LinkRow{"AbsoluteLink", {{"game/REC", "@/sync/best.txt"}}, "sync/best.txt", "64.000000", true, "2048.000000"},
        LinkRow{"EndNotYetMade", {{"game/REC", "../sync/best.txt"}}, "sync/best.txt", std::nullopt, true,
                "2048.000000"},
        LinkRow{"EndInAMissingFolder", {{"game/REC", "../gone/best.txt"}}, "gone/best.txt", std::nullopt, false,
                std::nullopt},
        LinkRow{"Loop", {{"game/REC", "other"}, {"game/other", "REC"}}, "game/REC", std::nullopt, false, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Saves that fail -----------------------------------------------------------------

struct FaultRow {
    const char* name;
    RecordStep step;
    int error;
    std::optional<QByteArray> before;  // none: no record yet
    bool saved;                        // WriteRecord's answer
    std::optional<QByteArray> after;
};

void PrintTo(const FaultRow& row, std::ostream* os) { *os << row.name; }

class SaveFault : public RecordTest, public testing::WithParamInterface<FaultRow> {};

// Any step failing before the rename leaves the old record byte for byte and
// no stray file; the caller is told.
TEST_P(SaveFault, LeavesTheOldRecordWhole)
{
    const FaultRow& row = GetParam();
    if (row.before) {
        ASSERT_TRUE(WriteFile(Beside(), *row.before));
    }
    SetRecordFaultHook([&row](RecordStep step) { return step == row.step ? row.error : 0; });

    EXPECT_EQ(WriteRecord(Beside(), 2048), row.saved);

    SetRecordFaultHook({});
    EXPECT_EQ(FileContent(Beside()), row.after);
    EXPECT_EQ(Entries(Game()), row.after ? QStringList({Name}) : QStringList());
}

const QByteArray Old = "64.000000";

INSTANTIATE_TEST_SUITE_P(
    Steps, SaveFault,
    testing::Values(
        FaultRow{"NoSpaceForANewFile", RecordStep::CreateTemp, ENOSPC, Old, false, Old},
        FaultRow{"DiskFullWhileWriting", RecordStep::Write, ENOSPC, Old, false, Old},
        FaultRow{"QuotaWhileWriting", RecordStep::Write, EDQUOT, Old, false, Old},
        FaultRow{"DiskFullOnTheFirstSave", RecordStep::Write, ENOSPC, std::nullopt, false, std::nullopt},
        FaultRow{"SyncFails", RecordStep::Sync, EIO, Old, false, Old},
        FaultRow{"CloseFails", RecordStep::Close, EIO, Old, false, Old},
        FaultRow{"RenameFails", RecordStep::Rename, EIO, Old, false, Old},
        // The rename has happened, but it is not known to be on disk.
        FaultRow{"FolderSyncFails", RecordStep::SyncFolder, EIO, Old, false, "2048.000000"},
        // A folder that refuses new files: the record is rewritten in place.
        FaultRow{"FolderRefusesANewFile", RecordStep::CreateTemp, EACCES, Old, true, "2048.000000"},
        FaultRow{"FolderRefusesTheFirstRecord", RecordStep::CreateTemp, EACCES, std::nullopt, false,
                 std::nullopt},
        // A folder with the sticky bit, the record another's: rewritten in place.
        FaultRow{"FolderRefusesTheRename", RecordStep::Rename, EPERM, Old, true, "2048.000000"},
        FaultRow{"FolderRefusesTheRenameOfTheFirstRecord", RecordStep::Rename, EPERM, std::nullopt, false,
                 std::nullopt},
        // A file system without locks: the second look alone guards the save.
        FaultRow{"NoLocksHere", RecordStep::Lock, ENOLCK, Old, true, "2048.000000"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RecordTest, WhatIsNotAWritableRecordIsLeftAlone)
{
    ASSERT_TRUE(QDir(Game()).mkdir(Name));
    EXPECT_FALSE(WriteRecord(Beside(), 2048));
    EXPECT_TRUE(QFileInfo(Beside()).isDir());

    ASSERT_TRUE(QDir(Game()).rmdir(Name));
    ASSERT_TRUE(WriteFile(Beside(), Old));
    Unwritable locked(Beside());
    if (!locked.Ok()) GTEST_SKIP() << "cannot make a file unwritable here";
    EXPECT_FALSE(WriteRecord(Beside(), 2048));
    locked.Restore();
    EXPECT_EQ(FileContent(Beside()), Old);
    EXPECT_EQ(Entries(Game()), QStringList({Name}));
}

// A folder the player may not write to, holding a record they may: the
// record itself is rewritten, longer or shorter than before, and put back
// byte for byte when the rewrite cannot be made durable.
TEST_F(RecordTest, ReadOnlyFolderRewritesTheRecordInPlace)
{
    const struct {
        QByteArray before;
        double score;
        RecordStep failing;  // CreateTemp: nothing else fails
        QByteArray after;
    } cases[] = {
        {"64.000000", 2048, RecordStep::CreateTemp, "2048.000000"},
        {"  64.000000 kept as the player wrote it\n", 2048, RecordStep::CreateTemp, "2048.000000"},
        {"64.000000", 2048, RecordStep::Sync, "64.000000"},
        {"  64.000000 kept as the player wrote it\n", 2048, RecordStep::Sync,
         "  64.000000 kept as the player wrote it\n"},
        {"  64.000000 kept as the player wrote it\n", 2048, RecordStep::Truncate,
         "  64.000000 kept as the player wrote it\n"},
        {"64", 2048, RecordStep::Truncate, "64"},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.before.toStdString() + (t.failing != RecordStep::CreateTemp ? " (a step fails)" : ""));
        ASSERT_TRUE(WriteFile(Beside(), t.before));
        {
            Unwritable folder(Game());
            if (!folder.Ok()) GTEST_SKIP() << "cannot make a folder unwritable here";
            SetRecordFaultHook([&t](RecordStep step) {
                return step == t.failing && step != RecordStep::CreateTemp ? EIO : 0;
            });
            EXPECT_EQ(WriteRecord(Beside(), t.score), t.failing == RecordStep::CreateTemp);
            SetRecordFaultHook({});
        }
        EXPECT_EQ(FileContent(Beside()), t.after);
        EXPECT_EQ(Entries(Game()), QStringList({Name}));
    }
}

TEST_F(RecordTest, ReadOnlyFolderWithoutARecordSavesNothing)
{
    Unwritable folder(Game());
    if (!folder.Ok()) GTEST_SKIP() << "cannot make a folder unwritable here";
    EXPECT_FALSE(WriteRecord(Beside(), 2048));
    folder.Restore();
    EXPECT_EQ(Entries(Game()), QStringList());
}

// ---- Real failures, in a child process ------------------------------------------------

// Runs body in a forked child and returns what it reported, or a note of how
// it died. The child may change its own limits and mounts freely.
std::string InChild(const std::function<std::string()>& body)
{
    return child::Account([&](int fd) { child::Report(fd, body()); });
}

// What a save left: its answer, the record's content, the folder's names.
std::string Outcome(bool saved, const QString& path)
{
    const auto content = FileContent(path);
    return std::string(saved ? "saved" : "failed") + " | " +
           (content ? content->toStdString() : std::string("(no file)")) + " | " +
           Entries(QFileInfo(path).absolutePath()).join(',').toStdString();
}

// A file-size limit makes the kernel cut the write short and then refuse
// it (EFBIG), as a quota or a full disk would.
TEST_F(RecordTest, FileSizeLimitLeavesTheOldRecord)
{
    ASSERT_TRUE(WriteFile(Beside(), Old));
    const std::string report = InChild([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4, 4};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("skip: setrlimit");
        return Outcome(WriteRecord(Beside(), 2048), Beside());
    });
    if (report.rfind("skip: ", 0) == 0) GTEST_SKIP() << report;
    EXPECT_EQ(report, "failed | 64.000000 | " + Name.toStdString());
}

// A real, really full file system: a small tmpfs mounted in a mount
// namespace of the child's own, filled to the last byte.
TEST_F(RecordTest, FullDiskLeavesTheOldRecord)
{
    const QString disk = Game() + QStringLiteral("/disk");
    ASSERT_TRUE(QDir().mkpath(disk));
    const std::string report = InChild([&] {
        const QByteArray mountPoint = QFile::encodeName(disk);
        if (::unshare(CLONE_NEWNS) != 0) return "skip: no mount namespace: " + std::string(std::strerror(errno));
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=64k") != 0)
            return "skip: cannot mount a tmpfs: " + std::string(std::strerror(errno));
        const QString record = disk + '/' + Name;
        const QString first = disk + QStringLiteral("/first/") + Name;
        if (!WriteFile(record, "2048.000000") || !QDir().mkpath(disk + QStringLiteral("/first")))
            return std::string("setup failed");
        QFile filler(disk + QStringLiteral("/filler"));
        if (!filler.open(QIODevice::WriteOnly)) return std::string("setup failed");
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
        filler.close();
        return Outcome(WriteRecord(record, 4096), record) + " / " + Outcome(WriteRecord(first, 64), first);
    });
    if (report.rfind("skip: ", 0) == 0) GTEST_SKIP() << report;
    EXPECT_EQ(report, "failed | 2048.000000 | " + Name.toStdString() + ",filler,first / failed | (no file) | ");
}

// ---- Other games: at once, killed, stopped ------------------------------------------

// A save in a child process, steered by the test: the child reports each
// step its save is asked about as it comes and, where the test said, waits
// there until it is let go on or killed.
class ChildSave {
public:
    enum class Seen { Step, Answer, Nothing };
    using StopAt = std::function<bool(int ask, RecordStep step)>;

    ChildSave(const QString& path, double score, StopAt stop, std::function<int(RecordStep)> fault = {})
    {
        int report[2], go[2];
        if (::pipe(report) != 0) return;
        if (::pipe(go) != 0) {
            ::close(report[0]);
            ::close(report[1]);
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(report[0]);
            ::close(go[1]);
            int ask = 0;
            SetRecordFaultHook([&](RecordStep step) {
                const char code = static_cast<char>('a' + static_cast<int>(step));
                if (::write(report[1], &code, 1) != 1) ::_exit(2);
                char ch = 0;
                if (stop && stop(++ask, step) && ::read(go[0], &ch, 1) < 0) ::_exit(2);
                return fault ? fault(step) : 0;
            });
            const char answer = WriteRecord(path, score) ? 'T' : 'F';
            ::_exit(::write(report[1], &answer, 1) == 1 ? 0 : 1);
        }
        ::close(report[1]);
        ::close(go[0]);
        report_ = report[0];
        go_ = go[1];
    }
    ~ChildSave()
    {
        Kill();
        if (report_ >= 0) ::close(report_);
        if (go_ >= 0) ::close(go_);
    }
    ChildSave(const ChildSave&) = delete;
    ChildSave& operator=(const ChildSave&) = delete;

    // Reads the child's next report, waiting ten seconds at most.
    Seen Next()
    {
        pollfd ready{report_, POLLIN, 0};
        char ch = 0;
        if (report_ < 0 || ::poll(&ready, 1, 10000) != 1 || ::read(report_, &ch, 1) != 1) return Seen::Nothing;
        if (ch == 'T' || ch == 'F') {
            answer_ = ch == 'T';
            Reap();
            return Seen::Answer;
        }
        ++asks_;
        steps_.push_back(static_cast<RecordStep>(ch - 'a'));
        return Seen::Step;
    }
    // True once the save has been asked about step for the times-th time;
    // false if it ended or went quiet first.
    bool WaitFor(RecordStep step, int times = 1)
    {
        while (std::count(steps_.begin(), steps_.end(), step) < times)
            if (Next() != Seen::Step) return false;
        return true;
    }
    std::optional<bool> Answer()
    {
        while (!answer_ && Next() == Seen::Step) {
        }
        return answer_;
    }
    void Go()
    {
        const char ch = 'g';
        EXPECT_EQ(::write(go_, &ch, 1), 1);
    }
    void Kill()
    {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        Reap();
    }
    int Asks() const { return asks_; }
    std::string Steps() const
    {
        static const char* const names[] = {"Lock", "CreateTemp", "Write", "Sync", "Close", "Rename", "SyncFolder",
                                            "Truncate"};
        std::string text;
        for (const RecordStep step : steps_) text += std::string(text.empty() ? "" : " ") + names[static_cast<int>(step)];
        return text;
    }

private:
    void Reap()
    {
        if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

    pid_t pid_ = -1;
    int report_ = -1;
    int go_ = -1;
    int asks_ = 0;
    std::vector<RecordStep> steps_;
    std::optional<bool> answer_;
};

std::string ScoreText(double score)
{
    char text[64];
    const auto res = std::to_chars(text, text + sizeof text, score, std::chars_format::fixed, 6);
    return std::string(text, res.ptr);
}

// Two games whose dialogs close at the same moment: the first is held in the
// middle of its save until the second has found the lock taken, so the two
// saves overlap every time. Either order keeps the higher score.
TEST_F(RecordTest, TwoGamesSavingAtOnceKeepTheHigherScore)
{
    const struct {
        const char* name;
        double first, second;
    } cases[] = {
        {"HigherFirst", 200002078474, 14828192},
        {"LowerFirst", 14828192, 200002078474},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        ASSERT_TRUE(WriteFile(Beside(), "2.000000"));
        ChildSave first(Beside(), t.first, [](int, RecordStep step) { return step == RecordStep::CreateTemp; });
        ASSERT_TRUE(first.WaitFor(RecordStep::CreateTemp)) << first.Steps();
        ChildSave second(Beside(), t.second, {});
        EXPECT_TRUE(second.WaitFor(RecordStep::Lock, 2)) << "the second save did not wait: " << second.Steps();
        first.Go();
        EXPECT_EQ(first.Answer(), true);
        EXPECT_EQ(second.Answer(), true) << second.Steps();
        EXPECT_EQ(FileContent(Beside()), QByteArray::fromStdString(ScoreText(std::max(t.first, t.second))));
        EXPECT_EQ(Entries(Game()), QStringList({Name}));
    }
}

// A game stopped in the middle of its save keeps the lock: another game's save
// waits a few seconds, then gives up with the warning rather than freeze its
// dialog, and leaves the stopped game's file to it.
TEST_F(RecordTest, ASaveGivesUpOnAGameStoppedUnderTheLock)
{
    ASSERT_TRUE(WriteFile(Beside(), Old));
    ChildSave stopped(Beside(), 2048, [](int, RecordStep step) { return step == RecordStep::Sync; });
    ASSERT_TRUE(stopped.WaitFor(RecordStep::Sync)) << stopped.Steps();

    EXPECT_FALSE(WriteRecord(Beside(), 4096));
    EXPECT_EQ(FileContent(Beside()), Old);
    EXPECT_EQ(Entries(Game()).size(), 2) << "the stopped game's new file";

    stopped.Go();
    EXPECT_EQ(stopped.Answer(), true);
    EXPECT_EQ(FileContent(Beside()), QByteArray("2048.000000"));
    EXPECT_EQ(Entries(Game()), QStringList({Name}));
}

// A game killed at any step of its save, by a new file or by the rewrite in
// place: the record reads as the old score or the new one at every moment,
// and the next save clears whatever the killed one left.
TEST_F(RecordTest, AGameKilledMidSaveLeavesNothingTheNextSaveCannotMend)
{
    // Longer than the new record, so that a rewrite in place that stopped
    // short would leave "2048.000000he house record)".
    const QByteArray before = "  64.000 (the house record)\n";
    const auto readsAs = [this] {
        double best = -1;
        try {
            ReadRecord(Beside(), best);
        } catch (const EConvertError&) {
            return -1.0;
        }
        return best;
    };
    for (const bool inPlace : {false, true}) {
        // As a folder that takes no new file makes the save do.
        const auto fault = [inPlace](RecordStep step) {
            return inPlace && step == RecordStep::CreateTemp ? EACCES : 0;
        };
        int stopAt = 1;
        for (;; ++stopAt) {
            ASSERT_TRUE(WriteFile(Beside(), before));
            ChildSave save(Beside(), 2048, [stopAt](int ask, RecordStep) { return ask == stopAt; }, fault);
            ChildSave::Seen seen = ChildSave::Seen::Step;
            while (save.Asks() < stopAt && (seen = save.Next()) == ChildSave::Seen::Step) {
            }
            ASSERT_NE(seen, ChildSave::Seen::Nothing) << save.Steps();
            if (seen == ChildSave::Seen::Answer) break;  // past its last step
            SCOPED_TRACE((inPlace ? "in place, killed at " : "new file, killed at ") + save.Steps());

            const double whileStopped = readsAs();
            EXPECT_TRUE(whileStopped == 64 || whileStopped == 2048) << whileStopped;
            save.Kill();
            const double afterKill = readsAs();
            EXPECT_TRUE(afterKill == 64 || afterKill == 2048) << afterKill;

            SetRecordFaultHook(fault);
            EXPECT_TRUE(WriteRecord(Beside(), 4096));
            SetRecordFaultHook({});
            EXPECT_EQ(FileContent(Beside()), QByteArray("4096.000000"));
            EXPECT_EQ(Entries(Game()), QStringList({Name}));
        }
        // Every step was visited: lock, new file, write, sync, close, rename,
        // folder sync; or lock, refused file, write, sync, cut, sync.
        EXPECT_EQ(stopAt, inPlace ? 7 : 8);
        EXPECT_EQ(FileContent(Beside()), QByteArray("2048.000000"));
    }
}

// A temporary file beside the record whose game still runs is never taken
// from it, whatever saves do meanwhile; once that game is gone, the next
// save removes it. Files of other names stay.
TEST_F(RecordTest, LeavesARunningGamesTemporaryFileAlone)
{
    const pid_t running = ::fork();
    ASSERT_GE(running, 0);
    if (running == 0) {
        ::pause();
        ::_exit(0);
    }
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ASSERT_GT(gone, 0);
    ::waitpid(gone, nullptr, 0);
    const QString prefix = Game() + QStringLiteral("/.") + Name + '.';
    const QString live = prefix + QString::number(running) + QStringLiteral(".0");
    const QString dead = prefix + QString::number(gone) + QStringLiteral(".3");
    const QString other = prefix + QStringLiteral("notes");
    for (const QString& file : {live, dead, other}) ASSERT_TRUE(WriteFile(file, "4096.0"));
    ASSERT_TRUE(WriteFile(Beside(), Old));

    EXPECT_TRUE(WriteRecord(Beside(), 2048));
    EXPECT_TRUE(QFileInfo::exists(live));
    EXPECT_FALSE(QFileInfo::exists(dead));

    ::kill(running, SIGKILL);
    ::waitpid(running, nullptr, 0);
    EXPECT_TRUE(WriteRecord(Beside(), 4096));
    EXPECT_FALSE(QFileInfo::exists(live));
    EXPECT_TRUE(QFileInfo::exists(other));
    EXPECT_EQ(FileContent(Beside()), QByteArray("4096.000000"));
}

// ---- Other players ------------------------------------------------------------------

// A uid that names no one in the password database: a player of the test's own.
uid_t UnknownUid()
{
    uid_t uid = 54321;
    while (::getpwuid(uid)) ++uid;
    return uid;
}

// In a child: becomes that player, with no groups besides gid. Only root can;
// the answer then says why the test skips.
std::string BecomePlayer(uid_t uid, gid_t gid, const QString& mustReach)
{
    if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
        return "skip: cannot become another player: " + std::string(std::strerror(errno));
    if (::access(QFile::encodeName(mustReach).constData(), X_OK) != 0)
        return "skip: " + mustReach.toStdString() + " is out of another player's reach";
    return {};
}

// A folder open to all with the sticky bit, holding a record everyone may
// write: another player may not rename over it, so the save rewrites it
// where it is, and it stays its owner's file.
TEST_F(RecordTest, StickyFolderRecordIsRewrittenByAnotherPlayer)
{
    const QString shared = root_.filePath(QStringLiteral("shared"));
    const QString record = shared + '/' + Name;
    ASSERT_TRUE(QDir().mkpath(shared));
    ASSERT_EQ(::chmod(QFile::encodeName(root_.path()).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    ASSERT_TRUE(WriteFile(record, Old));
    ASSERT_EQ(::chmod(QFile::encodeName(record).constData(), 0666), 0);
    const uid_t player = UnknownUid();

    const std::string report = InChild([&] {
        const std::string skip = BecomePlayer(player, player, shared);
        return skip.empty() ? Outcome(WriteRecord(record, 2048), record) : skip;
    });
    if (report.rfind("skip: ", 0) == 0) GTEST_SKIP() << report;
    EXPECT_EQ(report, "saved | 2048.000000 | " + Name.toStdString());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(record).constData(), &st), 0);
    EXPECT_EQ(st.st_uid, ::getuid()) << "the owner's file, rewritten in place";
}

// The house's record, read-only beside a game installed where players cannot
// write: a player's game reads it, and their save fails with the warning and
// leaves it as it is.
TEST_F(RecordTest, ReadOnlyRecordBesideTheGameIsReadButNotSaved)
{
    ASSERT_EQ(::chmod(QFile::encodeName(root_.path()).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(Game()).constData(), 0755), 0);
    ASSERT_TRUE(WriteFile(Beside(), Old));
    ASSERT_EQ(::chmod(QFile::encodeName(Beside()).constData(), 0444), 0);
    const uid_t player = UnknownUid();

    const std::string report = InChild([&] {
        std::string skip = BecomePlayer(player, player, Game());
        if (!skip.empty()) return skip;
        const QString path = RecordFilePath(Game(), Data());
        double best = -1;
        const bool read = ReadRecord(path, best);
        return (path == Beside() ? std::string("beside") : path.toStdString()) + " | " +
               (read ? "read " + std::to_string(static_cast<int>(best)) : std::string("not read")) + " | " +
               Outcome(WriteRecord(path, 2048), path);
    });
    if (report.rfind("skip: ", 0) == 0) GTEST_SKIP() << report;
    EXPECT_EQ(report, "beside | read 64 | failed | 64.000000 | " + Name.toStdString());
}

// Without HOME the data home is the password database's: the installed game
// keeps the record there, for root too, never under /usr. A player the
// database does not know has no place: nothing is read, and the save fails
// with the warning.
TEST(RecordPlaceWithoutHome, ThePasswordDatabaseSaysWhere)
{
    const QString installed = QStringLiteral("/usr/games");
    const passwd* self = ::getpwuid(::getuid());
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_TRUE(self && self->pw_dir);
    const auto dataHome = [](const passwd* entry) {
        return QDir::cleanPath(QFile::decodeName(entry->pw_dir)) + QStringLiteral("/.local/share");
    };
    struct Row {
        std::string name;
        std::optional<std::pair<uid_t, gid_t>> player;  // none: the test's own user
        QString home;
    };
    std::vector<Row> rows = {{"self", std::nullopt, dataHome(self)}, {"unknown", {{UnknownUid(), UnknownUid()}}, {}}};
    if (nobody) rows.push_back({"nobody", {{nobody->pw_uid, nobody->pw_gid}}, dataHome(nobody)});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string report = InChild([&] {
            if (row.player) {
                std::string skip = BecomePlayer(row.player->first, row.player->second, QStringLiteral("/"));
                if (!skip.empty()) return skip;
            }
            qunsetenv("HOME");
            qunsetenv("XDG_DATA_HOME");
            const QString home = DataHome();
            const QString path = RecordFilePath(installed, home);
            std::string report = home.toStdString() + " | " + path.toStdString();
            if (path.isEmpty()) {
                double best = -1;
                report += ReadRecord(path, best) ? " | read" : " | not read";
                report += WriteRecord(path, 64) ? " | saved" : " | failed";
            }
            return report;
        });
        if (report.rfind("skip: ", 0) == 0) {
            std::cout << "[  SKIPPED ] " << row.name << ": " << report << '\n';
            continue;
        }
        const std::string expected =
            row.home.isEmpty() ? " |  | not read | failed"
                               : row.home.toStdString() + " | " + row.home.toStdString() + "/zumu/" + Name.toStdString();
        EXPECT_EQ(report, expected);
    }
}

}  // namespace
