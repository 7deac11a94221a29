#pragma once

#include "app/model/lasers/SecretStore.h"

#include <QString>

#include <qcoro/qcorotask.h>

namespace kc::DeviceIdentifier {

inline const QString account = QStringLiteral("deviceID");

// This computer's identifier for laser checks: the text stored in the keychain, or a new random
// UUID (36 characters, upper case) that is stored first. Stored bytes that are not valid UTF-8
// count as missing; when the store cannot keep the new identifier, it is still returned and the
// next call makes another. Read afresh on every call.
QCoro::Task<QString> deviceIdentifier(SecretStore& store);

} // namespace kc::DeviceIdentifier
