#pragma once

#include "LaserCore/base/UserError.h"
#include "LaserCore/document/Document.h"
#include "LaserCore/document/DocumentJson.h"

#include <QString>

#include <stop_token>

namespace kc {

// Design files (".laserjob"): the JSON text of DocumentJson, written atomically and read whole.
class DocumentFile {
public:
    // The file could not be read or written; what() carries the system's description.
    class Error : public UserError {
    public:
        using UserError::UserError;
    };

    static inline const QString extension = QStringLiteral("laserjob");

    // Larger files are refused unread. The text is read in pieces and what it builds is bounded
    // by DocumentJson::Limits (a gigabyte of memory), so the size bounds only the time spent
    // reading: a design at the limit of points takes well under a gigabyte, even pretty-printed as
    // designs once were.
    static constexpr qint64 maximumSize = qint64(4) * 1024 * 1024 * 1024;

    // Writes the compact text front to back into a temporary file that then replaces `path`, so a
    // failed save leaves the old file as it was. Throws JsonFields::WriteError for a number that is
    // not finite, DocumentJson::TooLarge for a design that could not be opened again, Error when
    // the file cannot be written.
    static void save(const Document& document, const QString& path, const DocumentJson::Limits& limits = {});

    // Throws Error when the path is not a regular file, cannot be read or is too large,
    // JsonFields::ReadError when its text is not a design or holds more than `limits` allow, and
    // Cancelled once `stop` is requested (looked at for every piece of the file read, then for
    // every element of a list as the design is built).
    static Document open(const QString& path, const DocumentJson::Limits& limits = {}, std::stop_token stop = {});

    // Throws the Error `open` throws when the path is not a regular file or cannot be opened for
    // reading; reads nothing.
    static void checkOpenable(const QString& path);

    // The whole file, at most maximumSize bytes; throws Error (a folder, a pipe or a device is
    // refused before anything is read).
    static QByteArray readBytes(const QString& path, qint64 sizeLimit = maximumSize);
};

} // namespace kc
