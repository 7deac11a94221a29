#include "LaserCore/base/UserFile.h"

#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kc::UserFile {

namespace {

// Why a file that opened is still not read, or nothing when it is a regular file.
std::optional<QString> refusal(int fd)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return systemReason(qt_error_string(errno));
    if (S_ISDIR(info.st_mode))
        return QStringLiteral("It is a folder, not a file.");
    if (!S_ISREG(info.st_mode))
        return QStringLiteral("It is a device or a pipe, not a file.");
    return std::nullopt;
}

} // namespace

std::optional<QString> openForReading(QFile& file)
{
    // The kind of file is checked on the opened descriptor, so the name cannot be swapped for a
    // pipe between the check and the read. Opening without blocking keeps a pipe with no writer
    // from holding the open itself; no controlling terminal is taken from a terminal device.
    const QByteArray nativePath = QFile::encodeName(file.fileName());
    const int fd = ::open(nativePath.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return systemReason(qt_error_string(errno));
    if (std::optional<QString> reason = refusal(fd)) {
        ::close(fd);
        return reason;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags != -1)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return systemReason(file.errorString());
    }
    return std::nullopt;
}

bool isRegularFile(const QString& path)
{
    struct stat info {};
    return !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

ReadOutcome readAll(QFile& file, qint64 sizeLimit)
{
    ReadOutcome outcome;
    if (file.size() > sizeLimit) {
        outcome.tooLarge = true;
        return outcome;
    }
    QByteArray bytes;
    bytes.reserve(std::min(file.size(), sizeLimit) + 1);
    constexpr qint64 piece = 1 << 20;
    while (true) {
        const QByteArray chunk = file.read(std::min(piece, sizeLimit + 1 - bytes.size()));
        if (chunk.isEmpty()) {
            if (file.error() != QFileDevice::NoError) {
                outcome.reason = systemReason(file.errorString());
                return outcome;
            }
            break;
        }
        bytes.append(chunk);
        if (bytes.size() > sizeLimit) {
            outcome.tooLarge = true;
            return outcome;
        }
    }
    outcome.bytes = std::move(bytes);
    return outcome;
}

QString systemReason(const QString& description)
{
    return QStringLiteral("The system reported: %1.").arg(description);
}

std::optional<QString> writeAtomically(const QString& path, const QByteArray& bytes)
{
    return writeAtomically(path, [&bytes](const PieceWriter& write) { write(bytes.constData(), bytes.size()); });
}

std::optional<QString> syncToDisk(int descriptor)
{
    for (;;) {
        if (::fsync(descriptor) == 0)
            return std::nullopt;
        const int error = errno;
        if (error == EINTR)
            continue;
        if (error == EINVAL)
            return std::nullopt;
        return qt_error_string(error);
    }
}

std::optional<QString> writeAtomically(const QString& path, const std::function<void(const PieceWriter&)>& produce,
                                       const SyncToDisk& sync)
{
    QSaveFile file(path);
    // Unbuffered, so that a short write (a full disk, a file size limit) reaches this loop:
    // through the buffer Qt would report it as success and commit a truncated file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return file.errorString();
    struct WriteFailed {
        QString reason;
    };
    const PieceWriter write = [&file](const char* bytes, qsizetype size) {
        qint64 written = 0;
        while (written < size) {
            const qint64 count = file.write(bytes + written, size - written);
            if (count <= 0)
                throw WriteFailed{file.errorString()};
            written += count;
        }
    };
    try {
        produce(write);
    } catch (const WriteFailed& failure) {
        file.cancelWriting();
        return failure.reason;
    } catch (...) {
        file.cancelWriting(); // the temporary file goes; the old file stays as it was
        throw;
    }
    // The new file replaces the old one only once its bytes are on the disk: a rename that reaches
    // the disk before the data would leave a damaged file where the good one was.
    if (const std::optional<QString> failure = sync(file.handle())) {
        file.cancelWriting();
        return failure;
    }
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

} // namespace kc::UserFile
