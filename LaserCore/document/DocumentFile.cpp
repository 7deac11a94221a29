#include "LaserCore/document/DocumentFile.h"

#include "LaserCore/base/UserFile.h"
#include "LaserCore/document/DocumentJson.h"
#include "LaserCore/document/JsonWriter.h"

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

void DocumentFile::save(const Document& document, const QString& path, const DocumentJson::Limits& limits)
{
    const std::optional<QString> reason = UserFile::writeAtomically(path, [&](const UserFile::PieceWriter& write) {
        JsonWriter out(write);
        DocumentJson::write(document, out, limits);
    });
    if (reason)
        failSaving(path, *reason);
}

namespace {

DocumentFile::Error cannotOpen(const QString& path, const QString& reason)
{
    return DocumentFile::Error(
        QStringLiteral("The design \u201C%1\u201D couldn\u2019t be opened. %2").arg(fileName(path), reason));
}

} // namespace

void DocumentFile::checkOpenable(const QString& path)
{
    QFile file(path);
    if (const std::optional<QString> reason = UserFile::openForReading(file))
        throw cannotOpen(path, *reason);
}

Document DocumentFile::open(const QString& path, const DocumentJson::Limits& limits, std::stop_token stop)
{
    QFile file(path);
    if (const std::optional<QString> reason = UserFile::openForReading(file))
        throw cannotOpen(path, *reason);
    auto tooLarge = [&] {
        return Error(QStringLiteral("The file \u201C%1\u201D is too large to be a design.").arg(fileName(path)));
    };
    if (file.size() > maximumSize)
        throw tooLarge();
    qint64 total = 0;
    return DocumentJson::read(
        [&](char* into, qsizetype size) -> qsizetype {
            if (stop.stop_requested())
                throw Cancelled();
            const qint64 count = file.read(into, size);
            if (count < 0)
                throw Error(QStringLiteral("The design \u201C%1\u201D couldn\u2019t be read. %2")
                                .arg(fileName(path), UserFile::systemReason(file.errorString())));
            // The file may grow while it is read.
            if ((total += count) > maximumSize)
                throw tooLarge();
            return qsizetype(count);
        },
        limits, stop);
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
