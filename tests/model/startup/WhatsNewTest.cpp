#include "app/model/startup/WhatsNew.h"
#include "tests/support/MemoryDefaults.h"

#include <QSet>

#include <gtest/gtest.h>

namespace kc {
namespace {

using WhatsNew::Item;

qint64 total(qint64 from, qint64 to)
{
    qint64 count = 0;
    for (const WhatsNew::Build& build : WhatsNew::builds())
        if (build.build > from && build.build <= to)
            count += qint64(build.items.size());
    return count;
}

TEST(WhatsNewTable, HoldsEighteenBuildsNewestFirstWithTheirCounts)
{
    const std::vector<std::pair<qint64, int>> expected{{146, 7}, {142, 7}, {139, 1}, {138, 8},  {137, 5}, {135, 17},
                                                       {130, 9}, {127, 2}, {126, 4}, {125, 6},  {121, 13}, {120, 4},
                                                       {119, 3}, {118, 7}, {116, 6}, {115, 2},  {114, 1}, {113, 7}};
    const auto& builds = WhatsNew::builds();
    ASSERT_EQ(builds.size(), expected.size());
    QSet<qint64> seen;
    int items = 0;
    for (std::size_t i = 0; i < builds.size(); ++i) {
        EXPECT_EQ(builds[i].build, expected[i].first);
        EXPECT_EQ(int(builds[i].items.size()), expected[i].second) << builds[i].build;
        EXPECT_FALSE(seen.contains(builds[i].build));
        seen.insert(builds[i].build);
        if (i > 0) {
            EXPECT_LT(builds[i].build, builds[i - 1].build);
        }
        for (const Item& item : builds[i].items) {
            EXPECT_FALSE(item.icon.isEmpty());
            EXPECT_FALSE(item.text.isEmpty());
        }
        items += int(builds[i].items.size());
    }
    EXPECT_EQ(items, 109);
}

TEST(WhatsNewTable, QuotesTheNewestAndOldestNotes)
{
    const auto& builds = WhatsNew::builds();
    const std::vector<Item>& newest = builds.front().items;
    EXPECT_EQ(newest[0].icon, "gift");
    EXPECT_EQ(newest[1], (Item{"rotate.3d", "New: Rotary mode for roller rotaries like the Quorvane Cylinder Cradle. "
                                             "Turn it on in the Laser menu (Rotary (Roller)), set your item in Rotary "
                                             "Setup, and designs and photos burn onto its curved surface. Photos burn "
                                             "along the item for now."}));
    EXPECT_EQ(newest[5], (Item{"viewfinder", "Fixed: framing on Slow over Wi-Fi could stop with \"the laser didn't "
                                              "answer M5\"."}));
    EXPECT_EQ(newest[6], (Item{"macwindow", "Window \u203a Kestrelcut (Ctrl+0) or starting Kestrelcut again brings the "
                                             "main window back after you close it, and Check for Updates shows what "
                                             "it's doing."}));
    EXPECT_EQ(builds.back().items.back(),
              (Item{"arrow.down.circle", "Kestrelcut now checks for updates. Help \u203a Check for Updates\u2026"}));
}

TEST(WhatsNew, RunningBuildIsTheNewestNotes)
{
    EXPECT_EQ(WhatsNew::currentBuild(), 146);
}

struct UnseenCase {
    const char* name;
    std::optional<qint64> stored;
    bool skipForNewUser;
    qint64 running;
    std::optional<qint64> expectedCount; // nothing: no notes
    std::optional<qint64> firstBuild;    // the build whose first item leads
};

TEST(WhatsNew, UnseenFollowsTheStoredBuild)
{
    const std::vector<UnseenCase> cases{
        {"first launch with the tour due", std::nullopt, true, 146, std::nullopt, {}},
        {"no stored build, tour seen", std::nullopt, false, 146, 109, 146},
        {"146 after 142", 142, false, 146, 7, 146},
        {"146 after 130", 130, false, 146, 45, 146},
        {"150 after 146", 146, false, 150, std::nullopt, {}},
        {"140 after 121", 121, false, 140, 52, 139},
        {"older build after newer", 146, false, 138, std::nullopt, {}},
        {"build 0", std::nullopt, false, 0, std::nullopt, {}},
        {"the same build again", 146, false, 146, std::nullopt, {}},
    };
    for (const UnseenCase& c : cases) {
        SCOPED_TRACE(c.name);
        test::MemoryDefaults defaults;
        if (c.stored)
            defaults.setInteger(WhatsNew::seenBuildKey, *c.stored);
        const auto notes = WhatsNew::unseen(defaults, c.skipForNewUser, c.running);
        EXPECT_EQ(defaults.integerObject(WhatsNew::seenBuildKey), c.running);
        if (!c.expectedCount) {
            EXPECT_FALSE(notes.has_value());
            continue;
        }
        ASSERT_TRUE(notes.has_value());
        EXPECT_EQ(qint64(notes->size()), *c.expectedCount);
        EXPECT_EQ(notes->front(), WhatsNew::current(*c.firstBuild).front());
    }
    EXPECT_EQ(total(130, 146), 45); // the table agrees with the walk
}

TEST(WhatsNew, FirstLaunchRecordsTheBuildSoTheNextShowsNothing)
{
    test::MemoryDefaults defaults;
    EXPECT_FALSE(WhatsNew::unseen(defaults, true, 146));
    EXPECT_FALSE(WhatsNew::unseen(defaults, false, 146));
}

TEST(WhatsNew, StoredTextCountsAsNoBuild)
{
    test::MemoryDefaults defaults;
    defaults.setString(WhatsNew::seenBuildKey, "142");
    EXPECT_FALSE(WhatsNew::unseen(defaults, true, 146));
    defaults.setString(WhatsNew::seenBuildKey, "142");
    EXPECT_EQ(WhatsNew::unseen(defaults, false, 146)->size(), 109u);
}

TEST(WhatsNew, AnOlderBuildBetweenBringsTheNewerNotesBack)
{
    test::MemoryDefaults defaults;
    defaults.setInteger(WhatsNew::seenBuildKey, 146);
    EXPECT_FALSE(WhatsNew::unseen(defaults, false, 138));
    EXPECT_EQ(WhatsNew::unseen(defaults, false, 146)->size(), 15u);
}

TEST(WhatsNew, CurrentIsTheNewestBuildNotAboveTheRunningOne)
{
    EXPECT_EQ(WhatsNew::current(146).size(), 7u);
    EXPECT_EQ(WhatsNew::current(150), WhatsNew::current(146));
    EXPECT_EQ(WhatsNew::current(140).size(), 1u);
    EXPECT_TRUE(WhatsNew::current(0).empty());
    EXPECT_TRUE(WhatsNew::current(112).empty());
}

} // namespace
} // namespace kc
