#pragma once

#include "LaserCore/base/UserError.h"

#include <QString>

namespace kc {

// Why a byte link could not be opened or written; what() is the user's sentence.
class SerialError : public UserError {
public:
    enum class Kind { openFailed, configureFailed, writeFailed, notOpen };

    // EBUSY gives the "already connected in another app" sentence, EACCES tells the user how to
    // get access to serial ports; any other number quotes the system's text.
    static SerialError openFailed(const QString& path, int errorNumber);
    // A network endpoint that could not be reached, with the network's own description.
    static SerialError openFailed(const QString& endpoint, const QString& description);
    static SerialError configureFailed(int errorNumber);
    static SerialError writeFailed(int errorNumber);
    static SerialError notOpen();

    Kind kind() const { return kind_; }
    int errorNumber() const { return errorNumber_; }

    // The C library's text for an error number.
    static QString systemText(int errorNumber);

private:
    SerialError(Kind kind, int errorNumber, const QString& sentence)
        : UserError(sentence), kind_(kind), errorNumber_(errorNumber) {}

    Kind kind_;
    int errorNumber_;
};

} // namespace kc
