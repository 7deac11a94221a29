#pragma once

#include "LaserCore/machine/GrblConnection.h"
#include "tests/support/EventRecorder.h"
#include "tests/support/FakeGrbl.h"

#include <QElapsedTimer>
#include <QFuture>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>

// Failed expectations show texts as texts.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace kc {

// Failed expectations name the error by its sentence.
inline void PrintTo(const GrblError& error, std::ostream* out)
{
    *out << error.what();
}

} // namespace kc

namespace kc::test {

enum class LinkKind { pty, tcp, inProcess };

inline std::string linkName(LinkKind kind)
{
    switch (kind) {
    case LinkKind::pty: return "pty";
    case LinkKind::tcp: return "tcp";
    case LinkKind::inProcess: return "inProcess";
    }
    return "?";
}

// A connection to `fake` over the chosen link, not yet opened.
inline std::unique_ptr<GrblConnection> connectionTo(FakeGrbl& fake, LinkKind kind, int baud = 115200,
                                                    GrblConnection::Timing timing = {})
{
    switch (kind) {
    case LinkKind::pty:
        return std::make_unique<GrblConnection>(GrblConnection::Serial{fake.openPty(), baud}, timing);
    case LinkKind::tcp:
        return std::make_unique<GrblConnection>(GrblConnection::Network{QStringLiteral("127.0.0.1"), fake.listenTcp()},
                                                timing);
    case LinkKind::inProcess:
        return std::make_unique<GrblConnection>(fake.inProcessTransport(), QStringLiteral("in-process"), false,
                                                timing);
    }
    return nullptr;
}

// Waits for a future, at most `seconds` (generous: machines are loaded when tests run).
template <typename T>
bool finishes(const QFuture<T>& future, double seconds = 10.0)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!future.isFinished()) {
        if (elapsed.elapsed() > static_cast<qint64>(seconds * 1000))
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

template <typename T>
T resultOf(QFuture<T> future)
{
    EXPECT_TRUE(finishes(future)) << "the future never finished";
    return future.result();
}

// The GrblError a future failed with; nothing when it succeeded.
template <typename T>
std::optional<GrblError> errorOf(QFuture<T> future)
{
    EXPECT_TRUE(finishes(future)) << "the future never finished";
    try {
        future.result();
    } catch (const GrblError& error) {
        return error;
    }
    return std::nullopt;
}

inline bool eventually(const std::function<bool()>& condition, double seconds = 5.0)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!condition()) {
        if (elapsed.elapsed() > static_cast<qint64>(seconds * 1000))
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

} // namespace kc::test
