#include "LaserCore/document/DocumentFile.h"

#include "LaserCore/base/UserFile.h"
#include "LaserCore/document/DocumentJson.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace kc {

namespace {

QString fileName(const QString& path)
{
    return QFileInfo(path).fileName();
}

[[noreturn]] void failSaving(const QString& path, const QString& reason)
{
    throw DocumentFile::Error(QStringLiteral("The design couldn\u2019t be saved as \u201C%1\u201D. %2")
                                  .arg(fileName(path), UserFile::systemReason(reason)));
}

} // namespace

void DocumentFile::save(const Document& document, const QString& path)
{
    // Encoding first: a design that cannot be written must not touch the file at all.
    const QByteArray text = DocumentJson::encode(document);

    if (const std::optional<QString> reason = UserFile::writeAtomically(path, text))
        failSaving(path, *reason);
}

Document DocumentFile::open(const QString& path)
{
    return DocumentJson::decode(readBytes(path));
}

QByteArray DocumentFile::readBytes(const QString& path, qint64 sizeLimit)
{
    QFile file(path);
    if (const std::optional<QString> reason = UserFile::openForReading(file))
        throw Error(QStringLiteral("The design \u201C%1\u201D couldn\u2019t be opened. %2").arg(fileName(path), *reason));
    UserFile::ReadOutcome read = UserFile::readAll(file, sizeLimit);
    if (read.tooLarge)
        throw Error(QStringLiteral("The file \u201C%1\u201D is too large to be a design.").arg(fileName(path)));
    if (!read.bytes)
        throw Error(QStringLiteral("The design \u201C%1\u201D couldn\u2019t be read. %2").arg(fileName(path), read.reason));
    return std::move(*read.bytes);
}

} // namespace kc
