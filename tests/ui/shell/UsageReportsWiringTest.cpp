// The launch's installation count and the model's laser reports reach the maker's web service
// through the application, and with the built-in placeholder address nothing is sent.
#include "app/model/core/FeatureHooks.h"
#include "tests/support/FakeWebService.h"
#include "tests/support/WaitUntil.h"
#include "tests/ui/shell/ShellFixture.h"

namespace kc::test {
namespace {

class UsageReportsWiring : public ShellFixture {};

TEST_F(UsageReportsWiring, LaunchPingsAndTheModelsReportsGoToTheService)
{
    FakeWebService service;
    service.pointAt(*defaults);
    KestrelcutApp& application = makeApp();
    ASSERT_TRUE(waitUntil([&] { return defaults->boolValue("installCounted"); }));
    EXPECT_EQ(service.requestsTo("/api/installed").size(), 1);

    auto* hooks = dynamic_cast<FeatureHooks*>(&application.model().hooks());
    ASSERT_TRUE(hooks);
    hooks->laserChoice().sendLaserReport(LaserReport::Event::connected);
    ASSERT_TRUE(waitUntil([&] { return service.requestsTo("/api/laser-seen").size() == 1; }));
    EXPECT_EQ(FakeWebService::json(service.requestsTo("/api/laser-seen").front()).value("platform"), "linux");
}

TEST_F(UsageReportsWiring, PlaceholderAddressSendsNothingAndRecordsNothing)
{
    KestrelcutApp& application = makeApp();
    auto* hooks = dynamic_cast<FeatureHooks*>(&application.model().hooks());
    ASSERT_TRUE(hooks);
    hooks->laserChoice().sendLaserReport(LaserReport::Event::connected);
    settle();
    EXPECT_FALSE(defaults->boolValue("installCounted"));
    EXPECT_FALSE(defaults->contains("laserReportsSent"));
    EXPECT_FALSE(application.model().lastError()) << "nothing is shown";
}

} // namespace
} // namespace kc::test
