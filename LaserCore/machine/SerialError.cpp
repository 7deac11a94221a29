#include "LaserCore/machine/SerialError.h"

#include <cerrno>
#include <cstring>

namespace kc {

QString SerialError::systemText(int errorNumber)
{
    char buffer[256] = {};
    // The GNU strerror_r returns the text, which may or may not live in the buffer.
    const char* text = strerror_r(errorNumber, buffer, sizeof buffer);
    return QString::fromLocal8Bit(text ? text : buffer);
}

SerialError SerialError::openFailed(const QString& path, int errorNumber)
{
    if (errorNumber == EBUSY) {
        return {Kind::openFailed, errorNumber,
                QStringLiteral("The laser is already connected in another app (another Kestrelcut window, "
                               "LightBurn or similar). Disconnect it there, then connect here.")};
    }
    QString sentence = QStringLiteral("Couldn't open ") + path + QStringLiteral(": ") + systemText(errorNumber);
    if (errorNumber == EACCES) {
        sentence += QStringLiteral(". Add yourself to the “dialout” group (sudo usermod -aG dialout $USER), "
                                   "then log out and back in.");
    }
    return {Kind::openFailed, errorNumber, sentence};
}

SerialError SerialError::openFailed(const QString& endpoint, const QString& description)
{
    return {Kind::openFailed, 0, QStringLiteral("Couldn't open ") + endpoint + QStringLiteral(": ") + description};
}

SerialError SerialError::configureFailed(int errorNumber)
{
    return {Kind::configureFailed, errorNumber,
            QStringLiteral("Couldn't configure the port: ") + systemText(errorNumber)};
}

SerialError SerialError::writeFailed(int errorNumber)
{
    return {Kind::writeFailed, errorNumber, QStringLiteral("Write failed: ") + systemText(errorNumber)};
}

SerialError SerialError::notOpen()
{
    return {Kind::notOpen, 0, QStringLiteral("The port isn't open.")};
}

} // namespace kc
