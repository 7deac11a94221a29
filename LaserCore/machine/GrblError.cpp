#include "LaserCore/machine/GrblError.h"

#include "LaserCore/machine/GrblCodes.h"

namespace kc {

GrblError GrblError::timeout(const QString& command)
{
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
    return {Kind::invalidCommand, 0, {},
            QStringLiteral("That command can't be sent to the laser: a command must be one line of plain "
                           "text without the characters ?, ! and ~.")};
}

} // namespace kc
