#include "app/model/core/JsonFileDefaults.h"

#include "LaserCore/base/Base64.h"
#include "LaserCore/base/UserFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QStandardPaths>
#include <QtDebug>

namespace kc {

namespace {

// Far beyond any real set of preferences; a larger file is not read into memory.
constexpr qint64 maxFileSize = 64 << 20;

// Bytes have no JSON type of their own: they are stored as an object with this one key.
const QString bytesTag = QStringLiteral("bytes");

constexpr QFile::Permissions ownerOnlyFile = QFile::ReadOwner | QFile::WriteOwner;
constexpr QFile::Permissions ownerOnlyFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
constexpr QFile::Permissions othersBits = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
    | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;

QJsonValue encoded(const Defaults::Value& value)
{
    return std::visit(
        [](const auto& held) -> QJsonValue {
            using Held = std::decay_t<decltype(held)>;
            if constexpr (std::is_same_v<Held, QByteArray>)
                return QJsonObject{{bytesTag, QString::fromLatin1(Base64::encode(held))}};
            else
                return QJsonValue(held);
        },
        value);
}

std::optional<Defaults::Value> decoded(const QJsonValue& json)
{
    switch (json.type()) {
    case QJsonValue::Bool:
        return json.toBool();
    case QJsonValue::Double:
        return json.toDouble();
    case QJsonValue::String:
        return json.toString();
    case QJsonValue::Object: {
        const QJsonObject object = json.toObject();
        const QJsonValue text = object.value(bytesTag);
        if (object.size() != 1 || !text.isString())
            return std::nullopt;
        if (std::optional<QByteArray> bytes = Base64::decode(text.toString().toLatin1()))
            return *bytes;
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

// Creates the missing folders of `folder`, each readable by its owner only.
bool makePrivateFolder(const QString& folder)
{
    QStringList missing;
    for (QString current = QDir::cleanPath(folder); !QFileInfo(current).isDir();) {
        missing.prepend(current);
        const QString parent = QFileInfo(current).path();
        if (parent == current)
            return false;
        current = parent;
    }
    for (const QString& each : std::as_const(missing)) {
        if (!QDir().mkdir(each, ownerOnlyFolder) && !QFileInfo(each).isDir())
            return false;
    }
    return true;
}

// Makes the file exist with owner-only permissions before it is saved over: the save copies the
// permissions of the file it replaces, and gives its temporary file owner-only ones from the
// start only when there is such a file.
bool makePrivateFile(const QString& path)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly, ownerOnlyFile))
        return true;
    const QFile::Permissions permissions = QFile::permissions(path);
    if (permissions & othersBits)
        return QFile::setPermissions(path, ownerOnlyFile);
    return true;
}

} // namespace

QString JsonFileDefaults::standardPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)
        + QStringLiteral("/defaults.json");
}

JsonFileDefaults::JsonFileDefaults(QString path, std::chrono::milliseconds writeDelay)
    : path_(std::move(path))
{
    writeTimer_.setSingleShot(true);
    writeTimer_.setInterval(writeDelay);
    QObject::connect(&writeTimer_, &QTimer::timeout, &writeTimer_, [this] { flush(); });
    if (QCoreApplication* application = QCoreApplication::instance())
        QObject::connect(application, &QCoreApplication::aboutToQuit, &writeTimer_, [this] { flush(); });
    load();
}

JsonFileDefaults::~JsonFileDefaults()
{
    flush();
}

std::optional<Defaults::Value> JsonFileDefaults::value(const QString& key) const
{
    const auto found = values_.constFind(key);
    return found == values_.constEnd() ? std::nullopt : std::optional<Value>(*found);
}

void JsonFileDefaults::store(const QString& key, const Value& value)
{
    foreignEntries_.remove(key);
    values_.insert(key, value);
    changed();
}

void JsonFileDefaults::remove(const QString& key)
{
    if (!values_.contains(key) && !foreignEntries_.contains(key))
        return;
    values_.remove(key);
    foreignEntries_.remove(key);
    changed();
}

void JsonFileDefaults::changed()
{
    pending_ = true;
    // Not restarted by later writes: a steady stream of changes still reaches the file.
    if (!writeTimer_.isActive())
        writeTimer_.start();
}

bool JsonFileDefaults::flush()
{
    writeTimer_.stop();
    if (!pending_)
        return true;
    if (!fileWritable_ || !writeFile())
        return false;
    pending_ = false;
    return true;
}

void JsonFileDefaults::load()
{
    QFile file(path_);
    if (!file.exists())
        return;
    // Opened as a design file is: without blocking, and only when it is a regular file, so a pipe
    // or a device put in its place cannot hold the start for ever.
    if (const std::optional<QString> refused = UserFile::openForReading(file))
        return setAside(*refused);
    const UserFile::ReadOutcome read = UserFile::readAll(file, maxFileSize);
    file.close();
    if (read.tooLarge)
        return setAside(QStringLiteral("the file is too large"));
    if (!read.bytes)
        return setAside(read.reason);
    const QByteArray& bytes = *read.bytes;
    // Left by a first write that never finished: there is nothing in it to keep.
    if (bytes.isEmpty())
        return;

    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return setAside(error.errorString());
    if (!document.isObject())
        return setAside(QStringLiteral("the file holds no JSON object"));

    const QJsonObject entries = document.object();
    for (auto entry = entries.begin(); entry != entries.end(); ++entry) {
        if (std::optional<Value> value = decoded(entry.value()))
            values_.insert(entry.key(), *value);
        else
            foreignEntries_.insert(entry.key(), entry.value());
    }
}

void JsonFileDefaults::setAside(const QString& reason)
{
    constexpr int attempts = 1000;
    for (int number = 1; number <= attempts; ++number) {
        const QString aside = path_ + QStringLiteral(".damaged")
            + (number == 1 ? QString() : QStringLiteral("-%1").arg(number));
        const QFileInfo asideInfo(aside);
        if (asideInfo.exists() || asideInfo.isSymLink())
            continue;
        if (QFile::rename(path_, aside)) {
            qWarning("Preferences: %ls could not be read (%ls); it was kept as %ls and the "
                     "preferences start empty.",
                     qUtf16Printable(path_), qUtf16Printable(reason), qUtf16Printable(aside));
            return;
        }
        break;
    }
    fileWritable_ = false;
    qWarning("Preferences: %ls could not be read (%ls) nor moved aside; changes are kept in memory "
             "only.",
             qUtf16Printable(path_), qUtf16Printable(reason));
}

bool JsonFileDefaults::writeFile() const
{
    QJsonObject entries = foreignEntries_;
    for (auto entry = values_.constBegin(); entry != values_.constEnd(); ++entry)
        entries.insert(entry.key(), encoded(entry.value()));
    const QByteArray text = QJsonDocument(entries).toJson(QJsonDocument::Indented);

    auto failed = [this](const QString& reason) {
        qWarning("Preferences: %ls could not be written (%ls); the changes are kept and written "
                 "again with the next change.",
                 qUtf16Printable(path_), qUtf16Printable(reason));
        return false;
    };
    if (!makePrivateFolder(QFileInfo(path_).absolutePath()))
        return failed(QStringLiteral("its folder could not be made"));
    if (!makePrivateFile(path_))
        return failed(QStringLiteral("it could not be made private to its owner"));

    if (const std::optional<QString> reason = UserFile::writeAtomically(path_, text))
        return failed(*reason);
    return true;
}

} // namespace kc
