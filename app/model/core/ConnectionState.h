#pragma once

#include <QString>

namespace kc {

// The state of the link to the laser.
struct ConnectionState {
    enum class Kind {
        failed, // the last attempt failed or the link was lost; `message` tells the user why
        disconnected,
        searching,
        connected,
    };

    Kind kind = Kind::disconnected;
    QString message; // only ever set for `failed`, so equality compares it only there

    bool operator==(const ConnectionState&) const = default;
    bool isConnected() const { return kind == Kind::connected; }

    static ConnectionState failed(const QString& message) { return {Kind::failed, message}; }
    static ConnectionState disconnected() { return {}; }
    static ConnectionState searching() { return {Kind::searching, {}}; }
    static ConnectionState connected() { return {Kind::connected, {}}; }
};

} // namespace kc
