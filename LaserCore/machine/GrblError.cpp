/*
 * Builds the errors a laser command can end in, each as a kind, a number, the command concerned
 * and a finished sentence for the user. What the number means depends on the kind: the
 * controller's own code for machine errors and alarms, the reported state for a refusal by state,
 * otherwise 0. The functions keep no state, so they can be called in any order.
 */
#include "LaserCore/machine/GrblError.h"

#include "LaserCore/machine/GrblCodes.h"

namespace kc {

GrblError GrblError::timeout(const QString& command)
{
    // The command goes into the sentence as given: "$$" yields "The laser didn't answer $$."
    return {Kind::timeout, 0, command, QStringLiteral("The laser didn't answer ") + command + QStringLiteral(".")};
}

GrblError GrblError::machineError(std::int64_t code, const QString& command)
{
    return {Kind::machineError, code, command,
            GrblCodes::error(code) + QStringLiteral(" (") + command + QStringLiteral(")")};
}

GrblError GrblError::alarm(std::int64_t code)
{
    return {Kind::alarm, code, {}, GrblCodes::alarm(code)};
}

GrblError GrblError::notConnected()
{
    return {Kind::notConnected, 0, {}, QStringLiteral("The laser isn't connected.")};
}

GrblError GrblError::disconnected()
{
    return {Kind::disconnected, 0, {}, QStringLiteral("The laser was disconnected.")};
}

GrblError GrblError::cancelled()
{
    return {Kind::cancelled, 0, {}, QStringLiteral("Stopped.")};
}

GrblError GrblError::invalidCommand()
{
    // GRBL acts on these three characters as soon as they arrive, even in the middle of a line.
    // The refused text is not kept in the error.
    return {Kind::invalidCommand, 0, {},
            QStringLiteral("That command can't be sent to the laser: a command must be one line of plain "
                           "text without the characters ?, ! and ~.")};
}

GrblError GrblError::stopUnconfirmed()
{
    // Shares its kind with notReady(state), but the 0 here is no reported state.
    return {Kind::notReady, 0, {}, QStringLiteral("Waiting for the laser to confirm the stop…")};
}

GrblError GrblError::notReady(GrblStatus::State state)
{
    using State = GrblStatus::State;
    QString sentence;
    // Without a default, a state added to the enum but not here would give an empty sentence.
    switch (state) {
    case State::run: sentence = QStringLiteral("The laser is running a job…"); break;
    case State::hold: sentence = QStringLiteral("The laser is paused…"); break;
    case State::jog: sentence = QStringLiteral("The laser is jogging…"); break;
    case State::door: sentence = QStringLiteral("The laser's door is open…"); break;
    case State::alarm: sentence = QStringLiteral("The laser is locked (alarm)…"); break;
    case State::home: sentence = QStringLiteral("The laser is homing…"); break;
    case State::check: sentence = QStringLiteral("The laser is checking G-code…"); break;
    case State::sleep: sentence = QStringLiteral("The laser is asleep…"); break;
    case State::idle:
    case State::unknown: sentence = QStringLiteral("The laser isn't ready…"); break;
    }
    return {Kind::notReady, static_cast<std::int64_t>(state), {}, sentence};
}

} // namespace kc
