// The best-score record without any window: where it lives, what a save
// leaves on disk when any of its steps fails, and saves on a real full disk
// and under a real file-size limit.
#include "scratch.h"
#include "record/Record.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <functional>
#include <optional>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>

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
        {nullptr, nullptr, ""},
    };
    EnvGuard xdg("XDG_DATA_HOME"), home("HOME");
    for (const auto& t : cases) {
        SCOPED_TRACE(std::string(t.xdg ? t.xdg : "(unset)") + " / " + (t.home ? t.home : "(unset)"));
        xdg.Set(t.xdg);
        home.Set(t.home);
        EXPECT_EQ(DataHome(), QString::fromLatin1(t.expected));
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
        PlaceRow{"ReadOnlyFolderReadOnlyRecord", false, Record::ReadOnly, true, true, Place::PerPlayer},
        PlaceRow{"ReadOnlyFolderNoDataHome", false, Record::None, false, false, Place::Beside}),
    [](const auto& info) { return std::string(info.param.name); });

// An installed game's folder under /usr is the package system's even for
// root, who could write there.
TEST(RecordPlace, PackagedGameKeepsItPerPlayer)
{
    EXPECT_EQ(RecordFilePath(QStringLiteral("/usr/games"), QStringLiteral("/home/ann/.local/share")),
              QStringLiteral("/home/ann/.local/share/zumu/") + Name);
    EXPECT_EQ(RecordFilePath(QStringLiteral("/usr/local/lib/zumu"), QStringLiteral("/d")),
              QStringLiteral("/d/zumu/") + Name);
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
    ASSERT_TRUE(WriteFile(Beside(), "64.000000 and more"));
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
                 std::nullopt}),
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
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.before.toStdString() + (t.failing == RecordStep::Sync ? " (sync fails)" : ""));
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
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return "no pipe";
    const pid_t pid = ::fork();
    if (pid < 0) return "no fork";
    if (pid == 0) {
        ::close(pipeFds[0]);
        const std::string report = body();
        const ssize_t written = ::write(pipeFds[1], report.data(), report.size());
        ::_exit(written == static_cast<ssize_t>(report.size()) ? 0 : 1);
    }
    ::close(pipeFds[1]);
    std::string report;
    char buffer[512];
    ssize_t n;
    while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) report.append(buffer, static_cast<size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) report += " [child died, status " + std::to_string(status) + "]";
    return report;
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

}  // namespace
