#pragma once

#include "LaserCore/base/UserError.h"
#include "LaserCore/machine/GrblStatus.h"

#include <QString>

#include <cstdint>

namespace kc {

// The connection's failures; what() is the user's sentence.
class GrblError : public UserError {
public:
    enum class Kind { timeout, machineError, alarm, notConnected, disconnected, cancelled, invalidCommand, notReady };

    static GrblError timeout(const QString& command);
    static GrblError machineError(std::int64_t code, const QString& command);
    static GrblError alarm(std::int64_t code);
    static GrblError notConnected();
    static GrblError disconnected();
    // "Stopped.": a soft reset or the controller's reset banner ended the command.
    static GrblError cancelled();
    // A command text that is not one plain line: it would smuggle a line break or a real-time
    // byte to the controller.
    static GrblError invalidCommand();
    // New work refused: a soft reset the controller has not yet shown it took.
    static GrblError stopUnconfirmed();
    // New work refused: the controller's latest report says it is in `state`, which can't take it.
    static GrblError notReady(GrblStatus::State state);

    Kind kind() const { return kind_; }
    std::int64_t code() const { return code_; }
    const QString& command() const { return command_; }

    bool operator==(const GrblError& other) const
    {
        return kind_ == other.kind_ && code_ == other.code_ && command_ == other.command_;
    }

private:
    GrblError(Kind kind, std::int64_t code, const QString& command, const QString& sentence)
        : UserError(sentence), kind_(kind), code_(code), command_(command) {}

    Kind kind_;
    std::int64_t code_;
    QString command_;
};

} // namespace kc
