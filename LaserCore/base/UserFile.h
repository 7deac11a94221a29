#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <functional>
#include <optional>

// Reading files the user names (designs, pictures, SVG files): only regular files are read.
namespace kc::UserFile {

// Opens `file` (its name already set) for reading when the name leads to a regular file. A folder,
// a named pipe or a device is refused before anything is read or waited on: reading a pipe to its
// end could block for ever. When the file is not opened the result is a sentence saying why, for
// the caller to put after its own "couldn't be opened" sentence.
std::optional<QString> openForReading(QFile& file);

// What reading an opened file gave: its bytes, or why there are none.
struct ReadOutcome {
    std::optional<QByteArray> bytes;
    bool tooLarge = false; // more than the limit
    QString reason;        // when reading failed: the system's reason as a sentence (systemReason)
};

// The rest of an opened file, at most `sizeLimit` bytes. It is read in pieces rather than by its
// size: a file may grow while it is read, and some (those of /proc) report a size of 0.
ReadOutcome readAll(QFile& file, qint64 sizeLimit);

// Whether `path` leads (through any symbolic links) to a regular file at this moment. Files the
// desktop hands over are passed on only when it does, so a pipe or a device never reaches an
// opener; the opener still checks what it opened.
bool isRegularFile(const QString& path);

// Makes what was written through the open file `descriptor` reach the disk; the system's
// description of the failure when it did not.
using SyncToDisk = std::function<std::optional<QString>(int descriptor)>;
// fsync, checked. A file system that cannot sync at all (EINVAL) counts as synced, as the data is
// then as safe as that file system makes any data.
std::optional<QString> syncToDisk(int descriptor);

// Replaces the file at `path` with `bytes` in one step: the old file stays whole until the new
// one is complete and synced to the disk (QSaveFile, unbuffered; QSaveFile's own commit does not
// look at the result of its sync). When nothing was written the result is the system's
// description of the failure; the file is then as it was.
std::optional<QString> writeAtomically(const QString& path, const QByteArray& bytes);

// The same for a file written in pieces: `produce` hands its bytes, in order, to the writer it is
// given. An exception from `produce` leaves the file as it was and goes on to the caller. `sync`
// is what makes the new file durable before it replaces the old one (tests make it fail).
using PieceWriter = std::function<void(const char* bytes, qsizetype size)>;
std::optional<QString> writeAtomically(const QString& path, const std::function<void(const PieceWriter&)>& produce,
                                       const SyncToDisk& sync = syncToDisk);

// "The system reported: " and the system's description of a failure, as a sentence of its own.
QString systemReason(const QString& description);

} // namespace kc::UserFile
