#pragma once

#include "app/model/lasers/SecretStore.h"

#include <chrono>

namespace kc {

// The desktop's secret service through QtKeychain, under the service `service` (the
// application's id). A plain-text file is never used in its place: without a secret service the
// calls fail. Each call waits at most `limit`; a locked keyring may be asking the user for its
// password all that time, and a call past it counts as failed.
class KeychainSecretStore final : public SecretStore {
public:
    explicit KeychainSecretStore(QString service = QStringLiteral("kestrelcut"),
                                 std::chrono::milliseconds limit = std::chrono::seconds(30));

    QCoro::Task<std::optional<QByteArray>> read(QString account) override;
    QCoro::Task<void> write(QString account, QByteArray data) override;

private:
    QString service_;
    std::chrono::milliseconds limit_;
};

} // namespace kc
