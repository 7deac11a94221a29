/*
 * Turns a launch's file arguments and environment into a request, writes it as a length-prefixed
 * JSON message and reads such a message back. Sending goes through fromLaunch and then framed;
 * receiving goes through fromBody, which gets the bytes after the length and gives nothing as soon
 * as something does not fit. Both directions share the three keys and the token check, so a key
 * added to the writer alone would make fromBody refuse each message.
 */
#include "app/ui/shell/LaunchRequest.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QtEndian>

#include <algorithm>

namespace kc {

namespace {

const QString pathsKey = QStringLiteral("paths");
const QString reopenKey = QStringLiteral("reopen");
const QString tokenKey = QStringLiteral("activationToken");

// Desktop launchers pass paths (%F); a few pass file URLs instead.
QString localPath(const QString& argument)
{
    if (argument.startsWith(QLatin1String("file:")))
        return QUrl(argument).toLocalFile();
    return argument;
}

// Printable ASCII without spaces: the desktop's tokens are opaque words of that kind.
bool isPlainToken(const QString& token)
{
    // An empty token passes, since all_of holds for an empty range; a launch without a token is
    // still a valid request.
    return token.size() <= LaunchRequest::maxTokenLength
        && std::all_of(token.begin(), token.end(), [](QChar c) { return c.unicode() > 0x20 && c.unicode() < 0x7f; });
}

bool isAcceptablePath(const QString& path)
{
    return QDir::isAbsolutePath(path) && !path.contains(QChar(u'\0'));
}

QByteArray body(const QStringList& paths, bool reopen, const QByteArray& token)
{
    QJsonObject object;
    object.insert(pathsKey, QJsonArray::fromStringList(paths));
    object.insert(reopenKey, reopen);
    object.insert(tokenKey, QString::fromLatin1(token));
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

LaunchRequest LaunchRequest::fromLaunch(const QStringList& fileArguments)
{
    return fromLaunch(fileArguments, QDir::currentPath(), QProcessEnvironment::systemEnvironment());
}

LaunchRequest LaunchRequest::fromLaunch(const QStringList& fileArguments, const QString& workingFolder,
                                        const QProcessEnvironment& environment)
{
    LaunchRequest request;
    const QDir folder(workingFolder);
    for (const QString& argument : fileArguments) {
        const QString path = localPath(argument);
        // An empty path is skipped because absoluteFilePath would turn it into the folder itself.
        // With the folder "/home/a", the argument "../b/x.svg" becomes "/home/b/x.svg".
        if (!path.isEmpty())
            request.paths.append(QDir::cleanPath(folder.absoluteFilePath(path)));
    }
    QString token = environment.value(QStringLiteral("XDG_ACTIVATION_TOKEN"));
    if (token.isEmpty())
        token = environment.value(QStringLiteral("DESKTOP_STARTUP_ID"));
    // An unfit token is dropped here and the files still go out; sent along, it would make
    // fromBody refuse the whole message.
    if (isPlainToken(token))
        request.activationToken = token.toLatin1();
    return request;
}

QByteArray LaunchRequest::framed() const
{
    QStringList sent = paths;
    QByteArray message = body(sent, reopen, activationToken);
    // JSON escaping changes the length, so the body is built and measured again after each path
    // dropped from the end.
    while (message.size() > maxBodySize && !sent.isEmpty()) {
        sent.removeLast();
        message = body(sent, reopen, activationToken);
    }
    QByteArray length(4, '\0');
    // The length counts the body without these four bytes: a body of 300 bytes is preceded by 00
    // 00 01 2C.
    qToBigEndian(quint32(message.size()), length.data());
    return length + message;
}

std::optional<LaunchRequest> LaunchRequest::fromBody(const QByteArray& body)
{
    if (body.size() > maxBodySize)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.key() != pathsKey && it.key() != reopenKey && it.key() != tokenKey)
            return std::nullopt;
    }
    const QJsonValue paths = object.value(pathsKey);
    const QJsonValue reopen = object.value(reopenKey);
    const QJsonValue token = object.value(tokenKey);
    // A missing key gives an undefined value, which fails its type test here, so all three keys
    // are required.
    if (!paths.isArray() || !reopen.isBool() || !token.isString())
        return std::nullopt;

    LaunchRequest request;
    request.reopen = reopen.toBool();
    if (!isPlainToken(token.toString()))
        return std::nullopt;
    request.activationToken = token.toString().toLatin1();
    for (const QJsonValue& path : paths.toArray()) {
        if (!path.isString() || !isAcceptablePath(path.toString()))
            return std::nullopt;
        request.paths.append(path.toString());
    }
    return request;
}

} // namespace kc
