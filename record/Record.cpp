// The best-score record file: its place, reading it, and a save that checks
// every step before the old record is touched.
#include "record/Record.h"

#include "platform/Strings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int MaxTokenLength = 51;

// No record is ever this long; a file that is would not be rewritten in place.
constexpr size_t MaxInPlaceBytes = 1 << 20;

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

bool IsBlank(char ch)
{
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\v' || ch == '\f' || ch == '\r';
}

// Writes all of bytes at offset, through short writes; false on any error.
bool WriteAllAt(int fd, std::string_view bytes, off_t offset = 0)
{
    size_t done = 0;
    while (done < bytes.size()) {
        if (Injected(RecordStep::Write)) return false;
        const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done,
                                   offset + static_cast<off_t>(done));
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

bool Sync(int fd) { return !Injected(RecordStep::Sync) && ::fsync(fd) == 0; }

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
    QByteArray temp;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temp = folder + "/." + RecordFileName + '.' + QByteArray::number(::getpid()) + '.' +
               QByteArray::number(attempt);
        if (Injected(RecordStep::CreateTemp)) break;
        fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0)
        return errno == EACCES || errno == EPERM || errno == EROFS ? Replaced::FolderRefused
                                                                    : Replaced::Failed;

    const auto fail = [&] {
        if (fd >= 0) ::close(fd);
        ::unlink(temp.constData());
        return Replaced::Failed;
    };
    // The record keeps the permissions the player gave it.
    if (old && ::fchmod(fd, old->st_mode & 07777) != 0) return fail();
    if (!WriteAllAt(fd, bytes) || !Sync(fd)) return fail();
    const bool closeFailed = Injected(RecordStep::Close);
    const int closed = ::close(fd);
    fd = -1;
    if (closeFailed || closed != 0) return fail();
    if (Injected(RecordStep::Rename) || ::rename(temp.constData(), file.constData()) != 0) return fail();
    return SyncFolder(folder) ? Replaced::Done : Replaced::Failed;
}

// For a folder that takes no new file but holds a writable record: the
// record is overwritten where it is, and put back as it was if any step
// fails.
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
    const bool written = WriteAllAt(fd, bytes) &&
                         ::ftruncate(fd, static_cast<off_t>(bytes.size())) == 0 && Sync(fd);
    if (!written) {
        // Best effort: whatever made the write fail may stop this too.
        if (WriteAllAt(fd, old) && ::ftruncate(fd, static_cast<off_t>(old.size())) == 0) ::fsync(fd);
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
    const QString home = qEnvironmentVariable("HOME");
    if (QDir::isAbsolutePath(home)) return QDir::cleanPath(home + QStringLiteral("/.local/share"));
    return {};
}

QString RecordFilePath(const QString& programDir, const QString& dataHome)
{
    const QString beside = QDir(programDir).filePath(QString::fromLatin1(RecordFileName));
    if (dataHome.isEmpty()) return beside;
    const QString folder = QDir(programDir).absolutePath();
    const bool packaged = folder == QLatin1String("/usr") || folder.startsWith(QLatin1String("/usr/"));
    if (!packaged) {
        if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0) return beside;
        if (QFileInfo(beside).isFile() && ::access(QFile::encodeName(beside).constData(), W_OK) == 0)
            return beside;
    }
    return QDir(dataHome).filePath(QStringLiteral("zumu/") + QString::fromLatin1(RecordFileName));
}

bool ReadRecord(const QString& path, double& best)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        best = 0.0;
        return false;
    }
    QByteArray token;
    char ch = 0;
    bool more = file.getChar(&ch);
    while (more && IsBlank(ch)) more = file.getChar(&ch);
    while (more && !IsBlank(ch) && token.size() < MaxTokenLength) {
        token += ch;
        more = file.getChar(&ch);
    }
    file.close();
    // An empty record file holds no best score yet.
    best = token.isEmpty() ? 0.0 : StrToFloat(QString::fromUtf8(token));
    return true;
}

bool WriteRecord(const QString& path, double score)
{
    char text[512];
    const auto res = std::to_chars(text, text + sizeof text, score, std::chars_format::fixed, 6);
    if (res.ec != std::errc()) return false;
    const std::string_view bytes(text, static_cast<size_t>(res.ptr - text));

    const QByteArray file = QFile::encodeName(path);
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    struct stat old {};
    const bool exists = ::stat(file.constData(), &old) == 0;
    if (exists) {
        // A read-only record, or something else of that name, is the
        // player's to keep.
        if (!S_ISREG(old.st_mode) || ::access(file.constData(), W_OK) != 0) return false;
    } else if (errno != ENOENT || !MakeFolders(folder)) {
        return false;
    }

    switch (ReplaceWithNewFile(folder, file, bytes, exists ? &old : nullptr)) {
    case Replaced::Done: return true;
    case Replaced::FolderRefused: return exists && RewriteInPlace(file, bytes);
    case Replaced::Failed: break;
    }
    return false;
}

void SetRecordFaultHook(std::function<int(RecordStep)> hook) { FaultHook() = std::move(hook); }
