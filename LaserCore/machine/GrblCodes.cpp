#include "LaserCore/machine/GrblCodes.h"

namespace kc::GrblCodes {

QString error(std::int64_t code)
{
    const QString number = QString::number(code);
    switch (code) {
    case 1:
    case 2:
    case 3:
        return QStringLiteral("The laser received a garbled command (error ") + number
            + QStringLiteral("). Over Wi-Fi this usually means data was lost on the way — try again, or use USB for big jobs.");
    case 5:
        return QStringLiteral("This laser has homing switched off ($22=0), so it can't home. Check where the head is, "
                              "then use Unlock in the Laser menu instead.");
    case 9:
        return QStringLiteral("The machine is locked (alarm). Home it first.");
    case 15:
        return QStringLiteral("That jog goes outside the work area.");
    case 20:
        return QStringLiteral("The machine didn't understand a command.");
    default:
        return QStringLiteral("Machine error ") + number + QStringLiteral(".");
    }
}

QString alarm(std::int64_t code)
{
    switch (code) {
    case 1:
        return QStringLiteral("Hard limit hit — the head touched a limit switch. Home the machine before continuing.");
    case 2:
        return QStringLiteral("That move would go outside the work area.");
    case 3:
        return QStringLiteral("Reset while moving — position may be lost. Home the machine.");
    case 8:
    case 9:
        return QStringLiteral("Homing failed — check that the limit switches are plugged in.");
    default:
        return QStringLiteral("Machine alarm ") + QString::number(code)
            + QStringLiteral(". Home the machine to clear it.");
    }
}

} // namespace kc::GrblCodes
