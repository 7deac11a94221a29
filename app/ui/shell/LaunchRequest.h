#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <optional>

namespace kc {

// What a launch of the application asks of the copy that is already running: the files it was
// given, as absolute paths in the order given, that its window be brought back, and the token
// with which the launcher allows the desktop to raise that window.
//
// It travels over the single-instance socket as a JSON object behind a 4-byte big-endian length.
// The receiving side treats it as outside input: anything but that shape, a relative path, or a
// token that is not plain printable ASCII refuses the whole message.
struct LaunchRequest {
    QStringList paths;
    bool reopen = true;
    QByteArray activationToken;

    bool operator==(const LaunchRequest&) const = default;

    // Largest body accepted, in bytes: about four thousand long paths.
    static constexpr qsizetype maxBodySize = 1 << 20;
    static constexpr qsizetype maxTokenLength = 512;

    // The request of this process: its file arguments made absolute against the working folder,
    // and the launcher's token (XDG_ACTIVATION_TOKEN, else DESKTOP_STARTUP_ID).
    static LaunchRequest fromLaunch(const QStringList& fileArguments);
    static LaunchRequest fromLaunch(const QStringList& fileArguments, const QString& workingFolder,
                                    const QProcessEnvironment& environment);

    // The length-prefixed message. Paths that would take it past `maxBodySize` are left out.
    QByteArray framed() const;
    // The request carried by a message body (the bytes after the length), or nothing.
    static std::optional<LaunchRequest> fromBody(const QByteArray& body);
};

} // namespace kc

Q_DECLARE_METATYPE(kc::LaunchRequest)
