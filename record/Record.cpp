// The best-score record file: its place, reading it, and a save that checks
// every step before the old record is touched.
#include "record/Record.h"

#include "platform/Strings.h"
#include "record/RecordText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <string>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// No record is ever this long; a file that is would not be rewritten in place.
constexpr size_t MaxInPlaceBytes = 1 << 20;

// A save holds the lock for milliseconds; one that keeps it longer belongs to
// a game that is stopped or stuck, and waiting on would freeze the dialog.
constexpr auto LockPatience = std::chrono::seconds(3);
constexpr auto LockRetry = std::chrono::milliseconds(10);

// As the kernel bounds a path's links.
constexpr int MaxLinks = 40;

std::function<int(RecordStep)>& FaultHook()
{
    static std::function<int(RecordStep)> hook;
    return hook;
}

// True when a test has made this step fail; errno is then set as asked.
bool Injected(RecordStep step)
{
    const auto& hook = FaultHook();
    if (!hook) return false;
    const int error = hook(step);
    if (error == 0) return false;
    errno = error;
    return true;
}

// Opens path and reads its first token: the blanks before it are bounded, so
// whatever the file holds, this reads a few kilobytes at most. False when
// path is no readable regular file (a FIFO is not even waited for).
bool ReadFirstToken(const QByteArray& path, QByteArray& token)
{
    token.clear();
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    char buffer[zumu::RecordMaxLeadingBlanks + zumu::RecordMaxTokenLength];
    size_t size = 0;
    while (size < sizeof buffer) {
        const ssize_t n = ::read(fd, buffer + size, sizeof buffer - size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        size += static_cast<size_t>(n);
    }
    ::close(fd);
    const std::string_view word = zumu::RecordToken(std::string_view(buffer, size));
    token = QByteArray(word.data(), static_cast<qsizetype>(word.size()));
    return true;
}

// Writes all of bytes at the start of fd, through short writes; false on any
// error. Unhooked for the restore after a failed step, which the hook would
// only fail again.
bool WriteAll(int fd, std::string_view bytes, bool hooked = true)
{
    size_t done = 0;
    while (done < bytes.size()) {
        if (hooked && Injected(RecordStep::Write)) return false;
        const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) {
            errno = EIO;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

bool Sync(int fd, bool hooked = true) { return !(hooked && Injected(RecordStep::Sync)) && ::fsync(fd) == 0; }

// Creates the folder and any missing parents, private to the player as a
// data home should be.
bool MakeFolders(const QByteArray& folder)
{
    struct stat st {};
    if (::stat(folder.constData(), &st) == 0) return S_ISDIR(st.st_mode);
    const qsizetype slash = folder.lastIndexOf('/');
    if (slash > 0 && !MakeFolders(folder.left(slash))) return false;
    return ::mkdir(folder.constData(), 0700) == 0 || errno == EEXIST;
}

QByteArray FolderOf(const QByteArray& file)
{
    const qsizetype slash = file.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : file.left(slash);
}

// The file a save replaces: the record itself or, where the record is a
// symbolic link, the end of its chain of links (a relative link counts from
// its own folder), which need not exist yet. False for a chain too long or
// a path that cannot be looked at.
bool FollowLinks(QByteArray& file, bool& viaLink)
{
    viaLink = false;
    for (int links = 0; links <= MaxLinks; ++links) {
        struct stat st {};
        if (::lstat(file.constData(), &st) != 0) return errno == ENOENT;
        if (!S_ISLNK(st.st_mode)) return true;
        std::vector<char> target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4095) + 1);
        const ssize_t n = ::readlink(file.constData(), target.data(), target.size());
        if (n <= 0 || static_cast<size_t>(n) >= target.size()) {
            if (n >= 0) errno = n == 0 ? ENOENT : ENAMETOOLONG;
            return false;
        }
        const QByteArray next(target.data(), n);
        file = next.startsWith('/') ? next : FolderOf(file) + '/' + next;
        viaLink = true;
    }
    errno = ELOOP;
    return false;
}

// An advisory lock on the record's folder, which every save takes before it
// reads the record again: two games ending at once store the higher score.
// The folder, not a file, is locked: it exists even before the first record,
// takes no extra file, and is held while the record is replaced by rename.
class FolderLock {
public:
    enum State { Held, Unsupported, Busy };

    explicit FolderLock(const QByteArray& folder)
    {
        fd_ = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // A folder we may write but not read, or a file system without
        // locks: the save goes on with the second look alone.
        if (fd_ < 0) return;
        const auto giveUp = std::chrono::steady_clock::now() + LockPatience;
        for (;;) {
            if (!Injected(RecordStep::Lock) && ::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
                state_ = Held;
                return;
            }
            if (errno == EINTR) continue;
            if (errno != EWOULDBLOCK) return;
            if (std::chrono::steady_clock::now() >= giveUp) {
                state_ = Busy;
                return;
            }
            std::this_thread::sleep_for(LockRetry);
        }
    }
    ~FolderLock()
    {
        if (fd_ >= 0) ::close(fd_);  // and with it the lock
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    State state() const { return state_; }
    int fd() const { return fd_; }

private:
    int fd_ = -1;
    State state_ = Unsupported;
};

// The temporary file of a save: ".<record name>.<pid>.<attempt>" beside it.
QByteArray TempPrefix(const QByteArray& file)
{
    return '.' + file.mid(file.lastIndexOf('/') + 1) + '.';
}

// The game that made a temporary file of that name, or 0 if it is none.
pid_t TempOwner(std::string_view name, std::string_view prefix)
{
    if (name.substr(0, prefix.size()) != prefix) return 0;
    name.remove_prefix(prefix.size());
    const size_t dot = name.find('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return 0;
    pid_t pid = 0;
    const auto parsed = std::from_chars(name.data(), name.data() + dot, pid);
    if (parsed.ec != std::errc() || parsed.ptr != name.data() + dot || pid <= 0) return 0;
    for (const char ch : name.substr(dot + 1))
        if (ch < '0' || ch > '9') return 0;
    return pid;
}

// Removes the temporary files that saves of games killed mid-way left. Only
// under the folder's lock, where no other save can be between making its file
// and renaming it; and a file whose game is still running (one that saved
// without the lock) is left to it.
void RemoveLeftovers(const FolderLock& lock, const QByteArray& file)
{
    const int fd = ::openat(lock.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    const QByteArray prefix = TempPrefix(file);
    while (const dirent* entry = ::readdir(dir)) {
        const pid_t owner = TempOwner(entry->d_name, std::string_view(prefix.constData(), prefix.size()));
        if (owner == 0) continue;
        if (::kill(owner, 0) == 0 || errno == EPERM) continue;
        struct stat st {};
        if (::fstatat(lock.fd(), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            ::unlinkat(lock.fd(), entry->d_name, 0);
    }
    ::closedir(dir);
}

// A rename is on disk only once its folder is. File systems that cannot
// sync a folder say so with EINVAL; there is nothing more to do on them.
bool SyncFolder(const QByteArray& folder)
{
    if (Injected(RecordStep::SyncFolder)) return false;
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno == EACCES;  // a folder we may write but not list
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL;
    ::close(fd);
    return synced;
}

enum class Replaced { Done, Failed, FolderRefused };

// The safe save: a new file beside the record, written, synced and closed,
// then renamed over it. Until the rename the old record is untouched; on any
// failure the new file is removed.
Replaced ReplaceWithNewFile(const QByteArray& folder, const QByteArray& file, std::string_view bytes,
                            const struct stat* old)
{
    const QByteArray prefix = folder + '/' + TempPrefix(file) + QByteArray::number(::getpid()) + '.';
    QByteArray temp;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temp = prefix + QByteArray::number(attempt);
        if (Injected(RecordStep::CreateTemp)) break;
        fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0)
        return errno == EACCES || errno == EPERM || errno == EROFS ? Replaced::FolderRefused
                                                                    : Replaced::Failed;

    const auto fail = [&] {
        const int error = errno;
        if (fd >= 0) ::close(fd);
        ::unlink(temp.constData());
        errno = error;
        return Replaced::Failed;
    };
    // The record keeps the permissions the player gave it.
    if (old && ::fchmod(fd, old->st_mode & 07777) != 0) return fail();
    if (!WriteAll(fd, bytes) || !Sync(fd)) return fail();
    const bool closeFailed = Injected(RecordStep::Close);
    const int closed = ::close(fd);
    fd = -1;
    if (closeFailed || closed != 0) return fail();
    if (Injected(RecordStep::Rename) || ::rename(temp.constData(), file.constData()) != 0) {
        fail();
        // A folder with the sticky bit refuses to replace another's file
        // that may still be rewritten.
        return errno == EPERM || errno == EACCES ? Replaced::FolderRefused : Replaced::Failed;
    }
    return SyncFolder(folder) ? Replaced::Done : Replaced::Failed;
}

// Puts text over the start of fd and cuts the file to the text's length. The
// text is padded with blanks to length and synced before the cut, so the
// file reads as its old score or as text at every moment: a reader stops at
// the first blank.
bool Overwrite(int fd, std::string_view text, size_t length, bool hooked = true)
{
    std::string padded(text);
    if (padded.size() < length) padded.resize(length, ' ');
    return WriteAll(fd, padded, hooked) && Sync(fd, hooked) && !(hooked && Injected(RecordStep::Truncate)) &&
           ::ftruncate(fd, static_cast<off_t>(text.size())) == 0 && Sync(fd, hooked);
}

// For a folder that takes no new file, or will not let this player rename
// over the record, but holds a writable record: the record is overwritten
// where it is, and put back as it was if any step fails.
bool RewriteInPlace(const QByteArray& file, std::string_view bytes)
{
    const int fd = ::open(file.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    std::string old;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 || old.size() + static_cast<size_t>(n) > MaxInPlaceBytes) {
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        old.append(buffer, static_cast<size_t>(n));
    }
    if (!Overwrite(fd, bytes, old.size())) {
        // Best effort: whatever made the write fail may stop this too. The
        // file may be longer than before by now.
        Overwrite(fd, old, std::max(old.size(), bytes.size()), false);
        ::close(fd);
        return false;
    }
    return ::close(fd) == 0;
}

}  // namespace

QString DataHome()
{
    const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    if (QDir::isAbsolutePath(xdg)) return QDir::cleanPath(xdg);
    QString home = qEnvironmentVariable("HOME");
    if (!QDir::isAbsolutePath(home)) {
        // A session without HOME (a service, a stripped environment): the
        // player's home is still known to the system.
        home.clear();
        std::vector<char> buffer(16384);
        passwd entry {};
        passwd* found = nullptr;
        if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
            found->pw_dir)
            home = QFile::decodeName(found->pw_dir);
        if (!QDir::isAbsolutePath(home)) return {};
    }
    return QDir::cleanPath(home + QStringLiteral("/.local/share"));
}

bool PackageOwned(const QString& folder)
{
    const QString path = QDir::cleanPath(folder);
    const auto within = [&path](QLatin1StringView top) {
        return path == top || path.startsWith(top + QLatin1Char('/'));
    };
    return within(QLatin1StringView("/usr")) && !within(QLatin1StringView("/usr/local"));
}

QString RecordFilePath(const QString& programDir, const QString& dataHome)
{
    QString beside = QDir(programDir).filePath(QString::fromLatin1(RecordFileName));
    const QString folder = QDir(programDir).absolutePath();
    const bool packaged = PackageOwned(folder);
    if (!packaged) {
        // A record already there is the game's, even a shared one the player
        // may only read; without one, the folder must take a new file.
        const QByteArray file = QFile::encodeName(beside);
        if (QFileInfo(beside).isFile() &&
            (::access(file.constData(), R_OK) == 0 || ::access(file.constData(), W_OK) == 0))
            return beside;
        if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0) return beside;
    }
    if (dataHome.isEmpty() || PackageOwned(dataHome)) return packaged ? QString() : beside;
    return QDir(dataHome).filePath(QStringLiteral("zumu/") + QString::fromLatin1(RecordFileName));
}

bool ReadRecord(const QString& path, double& best)
{
    QByteArray token;
    if (path.isEmpty() || !ReadFirstToken(QFile::encodeName(path), token)) {
        best = 0.0;
        return false;
    }
    // An empty record file holds no best score yet.
    best = token.isEmpty() ? 0.0 : StrToFloat(QString::fromUtf8(token));
    return true;
}

bool WriteRecord(const QString& path, double score)
{
    if (path.isEmpty() || !std::isfinite(score)) return false;
    const zumu::RecordNumberText text = zumu::RecordText(score);
    if (text.Size == 0) return false;
    const std::string_view bytes = text.View();

    QByteArray file = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    bool viaLink = false;
    if (!FollowLinks(file, viaLink)) return false;
    const QByteArray folder = FolderOf(file);
    // The folders of a player's data home are made; the end of a link is
    // where the player put it, and a missing folder there is theirs to make.
    if (viaLink) {
        struct stat st {};
        if (::stat(folder.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    } else if (!MakeFolders(folder)) {
        return false;
    }

    const FolderLock lock(folder);
    if (lock.state() == FolderLock::Busy) return false;
    if (lock.state() == FolderLock::Held) RemoveLeftovers(lock, file);

    struct stat old {};
    const bool exists = ::stat(file.constData(), &old) == 0;
    if (exists) {
        // A read-only record, or something else of that name, is the
        // player's to keep.
        if (!S_ISREG(old.st_mode) || ::access(file.constData(), W_OK) != 0) return false;
    } else if (errno != ENOENT) {
        return false;
    }

    // The second look: another game may have stored more since this one's
    // dialog read the record. A record that is no number is repaired.
    QByteArray token;
    if (exists && ReadFirstToken(file, token)) {
        double stored = 0.0;
        bool number = true;
        try {
            if (!token.isEmpty()) stored = StrToFloat(QString::fromUtf8(token));
        } catch (const EConvertError&) {
            number = false;
        }
        if (number && stored >= score) return true;
    } else if (!exists && score <= 0.0) {
        return true;  // no record yet is a best of 0
    }

    switch (ReplaceWithNewFile(folder, file, bytes, exists ? &old : nullptr)) {
    case Replaced::Done: return true;
    case Replaced::FolderRefused: return exists && RewriteInPlace(file, bytes);
    case Replaced::Failed: break;
    }
    return false;
}

void SetRecordFaultHook(std::function<int(RecordStep)> hook) { FaultHook() = std::move(hook); }
