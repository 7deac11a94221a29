#pragma once

#include "app/model/lasers/SecretStore.h"

#include <QHash>

namespace kc::test {

// A keychain in memory. It can refuse reads or writes, as a locked or missing keychain does.
class FakeSecretStore final : public SecretStore {
public:
    QCoro::Task<std::optional<QByteArray>> read(QString account) override
    {
        ++reads;
        if (refuseReads || !items.contains(account))
            co_return std::nullopt;
        co_return items.value(account);
    }

    QCoro::Task<void> write(QString account, QByteArray data) override
    {
        ++writes;
        if (!refuseWrites)
            items.insert(account, data);
        co_return;
    }

    QHash<QString, QByteArray> items;
    bool refuseReads = false;
    bool refuseWrites = false;
    int reads = 0;
    int writes = 0;
};

} // namespace kc::test
