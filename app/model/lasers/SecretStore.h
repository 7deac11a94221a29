#pragma once

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace kc {

// Small secrets kept in the desktop's keychain under the application's own service, each under
// an account name. Both calls are awaited on the UI thread and never fail: a read that cannot
// get the data gives nothing, a write that cannot store it is silent.
class SecretStore {
public:
    virtual ~SecretStore() = default;

    virtual QCoro::Task<std::optional<QByteArray>> read(QString account) = 0;
    virtual QCoro::Task<void> write(QString account, QByteArray data) = 0;
};

} // namespace kc
