/*
 * Checks that DeviceIdentifier keeps one identifier in a secret store under deviceID and makes a
 * new one when the stored bytes are not UTF-8 or the store refuses. Most tests run the coroutine
 * to its end against a fake store that counts reads and writes. The last one uses the real
 * keychain store and looks for traces on disk.
 */
#include "app/model/lasers/DeviceIdentifier.h"
#include "app/model/lasers/KeychainSecretStore.h"
#include "tests/support/FakeSecretStore.h"
#include "tests/support/RunTask.h"

#include "LaserCore/base/UuidText.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QSettings>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace kc {
namespace {

using test::FakeSecretStore;
using test::runTask;

QString identifier(SecretStore& store)
{
    QString id;
    // The lambda is a temporary that lives until the end of this statement, so the coroutine may
    // use its captures only because runTask finishes it here.
    runTask([&]() -> QCoro::Task<void> { id = co_await DeviceIdentifier::deviceIdentifier(store); }());
    return id;
}

bool isCanonicalUuid(const QString& text)
{
    // 36 characters are 32 hex digits and 4 hyphens. The comparison with toUpper rejects
    // lower-case digits.
    return text.size() == 36 && UuidText::parse(text) && text == text.toUpper();
}

TEST(DeviceIdentifier, FirstRequestStoresANewIdentifierThatLaterRequestsReturn)
{
    FakeSecretStore store;
    const QString first = identifier(store);
    EXPECT_TRUE(isCanonicalUuid(first)) << first.toStdString();
    EXPECT_EQ(store.items.value("deviceID"), first.toUtf8());
    EXPECT_EQ(identifier(store), first);
    EXPECT_EQ(identifier(store), first);
    // Only the first of the three requests writes; the other two find the stored identifier.
    EXPECT_EQ(store.writes, 1);
    EXPECT_EQ(store.reads, 3) << "read afresh every time";
}

TEST(DeviceIdentifier, StoredDataDecides)
{
    struct Case {
        const char* what;
        QByteArray stored;
        bool kept;
    };
    // Kept text need not be a UUID. C3 needs a continuation byte and 28 is none; E2 opens a
    // three-byte sequence that here ends after two.
    const Case cases[] = {
        {"any valid text, unchanged", QByteArray("my-own-id ✓"), true},
        {"empty data is an empty identifier", QByteArray(""), true},
        {"not UTF-8 is replaced", QByteArray("\xC3\x28\xFF", 3), false},
        {"a cut-off sequence is replaced", QByteArray("ab\xE2\x82", 4), false},
    };
    for (const Case& c : cases) {
        FakeSecretStore store;
        store.items.insert("deviceID", c.stored);
        const QString id = identifier(store);
        if (c.kept) {
            EXPECT_EQ(id, QString::fromUtf8(c.stored)) << c.what;
            EXPECT_EQ(store.writes, 0) << c.what;
        } else {
            EXPECT_TRUE(isCanonicalUuid(id)) << c.what;
            EXPECT_EQ(store.items.value("deviceID"), id.toUtf8()) << c.what;
        }
    }
}

TEST(DeviceIdentifier, RefusingKeychainGivesANewIdentifierEachTime)
{
    FakeSecretStore store;
    store.refuseReads = true;
    store.refuseWrites = true;
    // Nothing can be remembered while the store refuses, yet each request must still give a usable
    // identifier and not fail.
    const QString first = identifier(store);
    const QString second = identifier(store);
    EXPECT_TRUE(isCanonicalUuid(first));
    EXPECT_TRUE(isCanonicalUuid(second));
    EXPECT_NE(first, second);
}

// Files below the configuration folders, where a plain-text fallback would put the secret.
QStringList configFiles()
{
    QStringList files;
    for (const QString& folder : QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation)) {
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(it.next());
    }
    // Directory iteration has no fixed order, so the lists are sorted to make two of them
    // comparable.
    files.sort();
    return files;
}

TEST(DeviceIdentifier, RealKeychainWithoutASecretServiceFailsWithinItsBoundAndLeavesNoFile)
{
    const QStringList before = configFiles();
    // The store gets a bound of 30 seconds and the check below allows 40, which leaves 10 seconds
    // of slack.
    KeychainSecretStore store(QStringLiteral("kestrelcut-test"), std::chrono::seconds(30));
    QElapsedTimer timer;
    timer.start();
    const QString id = identifier(store);
    EXPECT_LT(timer.elapsed(), 40'000) << "returns within the bound";
    EXPECT_TRUE(isCanonicalUuid(id)) << "the failure path makes a new identifier";
    EXPECT_EQ(configFiles(), before) << "nothing is written in the clear";
    // A default QSettings reads the application's own settings, one more place where the
    // identifier must not turn up.
    EXPECT_FALSE(QSettings().contains("deviceID"));
}

} // namespace
} // namespace kc
