#pragma once

#include "LaserCore/base/UserError.h"
#include "LaserCore/document/Document.h"

#include <QString>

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

    // Larger files are refused unread: even a design full of photos stays far below this.
    static constexpr qint64 maximumSize = qint64(256) * 1024 * 1024;

    // Writes to a temporary file that then replaces `path`, so a failed save leaves the old file
    // as it was. Throws JsonFields::WriteError for a number that is not finite, Error otherwise.
    static void save(const Document& document, const QString& path);

    // Throws Error when the path is not a regular file, cannot be read or is too large,
    // JsonFields::ReadError when its text is not a design.
    static Document open(const QString& path);

    // The whole file, at most maximumSize bytes; throws Error (a folder, a pipe or a device is
    // refused before anything is read).
    static QByteArray readBytes(const QString& path, qint64 sizeLimit = maximumSize);
};

} // namespace kc
