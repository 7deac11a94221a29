/*
 * Runs each read or write as a QtKeychain job and awaits its finished signal for at most the
 * limit. A read that fails or runs out of time yields nothing; a write ends the same way whether
 * or not it succeeded.
 */
#include "app/model/lasers/KeychainSecretStore.h"

#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>

#include <QPointer>

namespace kc {

KeychainSecretStore::KeychainSecretStore(QString service, std::chrono::milliseconds limit)
    : service_(std::move(service)), limit_(limit)
{
}

QCoro::Task<std::optional<QByteArray>> KeychainSecretStore::read(QString account)
{
    // The job deletes itself once finished, also when this call has stopped waiting for it.
    QPointer<QKeychain::ReadPasswordJob> job = new QKeychain::ReadPasswordJob(service_);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(account);
    // The wait is set up before start(), so the signal cannot pass before something listens for
    // it.
    auto finished = qCoro(job.get(), &QKeychain::Job::finished, limit_);
    job->start();
    const auto done = co_await std::move(finished);
    // `done` is empty after a timeout. The pointer is tested before error() is called, because the
    // job may have deleted itself by then.
    if (!done || !job || job->error() != QKeychain::NoError)
        co_return std::nullopt;
    co_return job->binaryData();
}

QCoro::Task<void> KeychainSecretStore::write(QString account, QByteArray data)
{
    QPointer<QKeychain::WritePasswordJob> job = new QKeychain::WritePasswordJob(service_);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(account);
    job->setBinaryData(data);
    auto finished = qCoro(job.get(), &QKeychain::Job::finished, limit_);
    job->start();
    co_await std::move(finished);
}

} // namespace kc
