// Files and folders for the record tests: reading and writing whole files,
// and folders or files made unwritable in a way that binds root too.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <fcntl.h>
#include <linux/fs.h>
#include <optional>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace scratch {

inline std::optional<QByteArray> FileContent(const QString& path)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) return std::nullopt;
    return file.readAll();
}

inline bool WriteFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

// Every name in a folder, hidden ones included: a failed save must leave
// no stray file behind.
inline QStringList Entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Sets or clears the file system's immutable flag, which even root must obey.
inline bool SetImmutable(const QString& path, bool on)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

// Makes a folder or file unwritable for this process while alive: by its
// mode bits for a normal user, by the immutable flag for root (who ignores
// modes). Ok() says whether that worked; the test skips otherwise.
class Unwritable {
public:
    explicit Unwritable(QString path) : path_(std::move(path))
    {
        const QByteArray name = QFile::encodeName(path_);
        struct stat st {};
        if (::stat(name.constData(), &st) != 0) return;
        mode_ = st.st_mode & 07777;
        if (::geteuid() != 0) {
            ok_ = ::chmod(name.constData(), mode_ & ~0222u) == 0;
            byMode_ = ok_;
        } else {
            ok_ = SetImmutable(path_, true);
        }
        ok_ = ok_ && ::access(name.constData(), W_OK) != 0;
    }
    ~Unwritable() { Restore(); }
    Unwritable(const Unwritable&) = delete;
    Unwritable& operator=(const Unwritable&) = delete;

    bool Ok() const { return ok_; }

    void Restore()
    {
        if (byMode_) ::chmod(QFile::encodeName(path_).constData(), mode_);
        else SetImmutable(path_, false);
        byMode_ = false;
    }

private:
    QString path_;
    mode_t mode_ = 0;
    bool ok_ = false;
    bool byMode_ = false;
};

}  // namespace scratch
