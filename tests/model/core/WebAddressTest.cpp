#include "app/model/core/WebAddress.h"
#include "tests/support/MemoryDefaults.h"

#include <gtest/gtest.h>

namespace kc::test {
namespace {

TEST(WebAddress, TheEnvironmentThenThePreferencesMoveTheSiteAndOnlyToWebAddresses)
{
    struct Case {
        const char* environment; // KESTRELCUT_SITE_URL
        const char* stored;      // "makerSiteURL"
        const char* base;
    };
    const Case cases[] = {
        {nullptr, nullptr, "https://kestrelcut.invalid/"},
        {"https://example.test/kc", nullptr, "https://example.test/kc/"},
        {nullptr, "http://127.0.0.1:9000", "http://127.0.0.1:9000/"},
        {"https://from.environment.test/", "https://from.settings.test/", "https://from.environment.test/"},
        // A page address never names a local file, another program or nothing at all.
        {"file:///etc/passwd", "https://from.settings.test/", "https://from.settings.test/"},
        {"not an address", nullptr, "https://kestrelcut.invalid/"},
        {nullptr, "javascript:alert(1)", "https://kestrelcut.invalid/"},
        {"https:///no-host", nullptr, "https://kestrelcut.invalid/"},
        // A base names a folder: its own query and fragment are dropped.
        {"https://example.test/kc?x=1#top", nullptr, "https://example.test/kc/"},
    };
    for (const Case& c : cases) {
        MemoryDefaults defaults;
        if (c.stored)
            defaults.setString(QStringLiteral("makerSiteURL"), QString::fromLatin1(c.stored));
        QProcessEnvironment environment;
        if (c.environment)
            environment.insert(QStringLiteral("KESTRELCUT_SITE_URL"), QString::fromLatin1(c.environment));
        EXPECT_EQ(WebAddresses::makerSite.base(defaults, environment), QUrl(c.base))
            << (c.environment ? c.environment : "-") << " / " << (c.stored ? c.stored : "-");
    }
}

TEST(WebAddress, PagesResolveBelowTheBase)
{
    MemoryDefaults defaults;
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("KESTRELCUT_SITE_URL"), QStringLiteral("https://example.test/kc"));
    EXPECT_EQ(WebAddresses::makerSite.page(QStringLiteral("request?from=linux"), defaults, environment),
              QUrl("https://example.test/kc/request?from=linux"));
    EXPECT_EQ(WebAddresses::makerSite.page(QStringLiteral("support"), defaults, QProcessEnvironment()),
              QUrl("https://kestrelcut.invalid/support"));
}

} // namespace
} // namespace kc::test
