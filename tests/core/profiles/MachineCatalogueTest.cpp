#include "LaserCore/profiles/MachineCatalogue.h"
#include "LaserCore/profiles/ModulePresets.h"

#include "PresetLookup.h"

#include <gtest/gtest.h>

#include <thread>

using namespace kc;
using namespace kc::MachineCatalogue;

namespace {

QStringList ids(const std::vector<MachineProfile>& profiles)
{
    QStringList list;
    for (const MachineProfile& profile : profiles)
        list.append(profile.id);
    return list;
}

QString catalogueRow(int number)
{
    return makerModels().at(static_cast<std::size_t>(number - 1)).id;
}

MachineProfile picked(const char* id)
{
    const std::optional<MachineProfile> profile = pickable(QString::fromUtf8(id));
    EXPECT_TRUE(profile) << id;
    return profile.value_or(MachineProfile{});
}

} // namespace

TEST(MachineCatalogue, BuiltInProfiles)
{
    struct Case {
        const MachineProfile& profile;
        const char* id;
        const char* name;
        double width, height;
        bool homing;
        double focus, maxFeed;
        QStringList identifiers;
        std::vector<MaterialPreset> materials;
        std::optional<double> watts;
    };
    const Case cases[] = {
        {quorvaneV3(), "quorvane-v3", "Quorvane V3", 150, 200, true, 2, 10000, {"DX V3"},
         ModulePresets::quorvaneMaterials(), 7},
        {quorvaneW2(), "quorvane-w2", "Quorvane W2", 200, 150, true, 0, 7000, {"QUORVANE W2"},
         ModulePresets::w2Materials(7), std::nullopt},
        {quorvaneH6Modules(), "quorvane-h6-modules", "Quorvane H6", 400, 400, true, 0, 10000,
         {"SSDI=quorvane-H6", "SSDI=quorvane_H6"}, ModulePresets::h6Materials(7), std::nullopt},
        {quorvaneH6(), "quorvane-h6", "Quorvane H6 22W", 400, 400, true, 0, 10000, {"DX H6"},
         ModulePresets::h6Materials(22), 22},
        {quorvaneN6Modules(), "quorvane-n6-modules", "Quorvane N6", 400, 400, true, 0, 10000, {},
         ModulePresets::h6Materials(7), std::nullopt},
        {quorvaneN6(), "quorvane-n6", "Quorvane N6 22W", 400, 400, true, 0, 10000, {"DX N6"},
         ModulePresets::h6Materials(22), 22},
        {acmerS2(), "acmer-s2", "ACMER S2", 300, 300, true, 0, 10000, {"ACMER_S2", "ACMER S2"},
         ModulePresets::s2Materials(7), 7},
        {atomstackA5Pro(), "atomstack-a5-pro", "Atomstack A5 Pro", 410, 400, false, 2, 15000, {},
         ModulePresets::manualMaterials(ModulePresets::atomstackA5ProManual(), 5.5, 15000), 5.5},
    };
    for (const Case& c : cases) {
        const MachineProfile expected{c.id, c.name, c.width, c.height, 1000, c.homing, c.focus, c.maxFeed,
                                      c.identifiers, c.materials, c.watts, std::nullopt};
        EXPECT_EQ(c.profile, expected) << c.id;
    }
}

TEST(MachineCatalogue, Lists)
{
    EXPECT_EQ(ids(known()), (QStringList{"quorvane-v3", "quorvane-w2", "quorvane-h6-modules", "quorvane-h6",
                                         "quorvane-n6-modules", "quorvane-n6", "acmer-s2"}));
    ASSERT_EQ(pickedByOwner().size(), 40u);
    EXPECT_EQ(pickedByOwner().front(), atomstackA5Pro());
    for (std::size_t i = 0; i < makerModels().size(); ++i)
        EXPECT_EQ(pickedByOwner()[i + 1].id, makerModels()[i].id) << "catalogue order";
    ASSERT_EQ(pickable().size(), 47u);
    EXPECT_EQ(ids(pickable()), ids(known()) + ids(pickedByOwner()));
    EXPECT_EQ(quorvaneV3LaserWatts(), (std::vector<double>{3, 7, 12, 1064}));
}

TEST(MachineCatalogue, PickableById)
{
    EXPECT_FALSE(pickable(QStringLiteral("generic-grbl")));
    EXPECT_EQ(pickable(QStringLiteral("quorvane-v3")), quorvaneV3());
    EXPECT_FALSE(pickable(QStringLiteral("Quorvane-v3"))) << "identifiers compare exactly";
    EXPECT_EQ(pickable(QStringLiteral("atomstack-a5-pro")), atomstackA5Pro());
}

TEST(MachineCatalogue, CatalogueRowsBecomeProfiles)
{
    const MachineProfile plus = picked("atomstack-a5-pro-plus");
    EXPECT_EQ(plus.workWidth, 400);
    EXPECT_EQ(plus.workHeight, 400);
    EXPECT_EQ(plus.focusGapMM, 2);
    EXPECT_EQ(plus.maxFeed, 6000);
    EXPECT_FALSE(plus.laserWatts);
    EXPECT_EQ(plus.materials, makerModels()[0].presets(0)) << "no presets of the first maker underneath";
    EXPECT_FALSE(plus.supportsHoming);
    EXPECT_TRUE(plus.identifiers.isEmpty());
    EXPECT_FALSE(plus.acceleration);
    EXPECT_EQ(plus.maxSpindle, 1000);

    const MachineProfile k1 = picked("acmer-k1");
    EXPECT_FALSE(k1.laserWatts);
    EXPECT_EQ(k1.materials, makerModels()[24].materials(12)) << "made for its largest module";
    EXPECT_EQ(k1.focusGapMM, 0);

    const MachineProfile x1 = picked("acmer-x1-ultra");
    EXPECT_EQ(x1.laserWatts, 120);
    EXPECT_EQ(x1.displayName, QStringLiteral("ACMER X1 Ultra / X1 Plus"));

    const MachineProfile le1620 = picked("sainsmart-jinsoku-le-1620");
    EXPECT_EQ(le1620.workWidth, 160);
    EXPECT_EQ(le1620.workHeight, 200);
    EXPECT_EQ(le1620.focusGapMM, 20);
    EXPECT_EQ(le1620.laserWatts, 5.5);
}

TEST(MachineCatalogue, LooksLike)
{
    auto rows = [](std::initializer_list<int> numbers) {
        QStringList list;
        for (int n : numbers)
            list.append(catalogueRow(n));
        return list;
    };
    struct Case { double width, height; QStringList expected; };
    const Case cases[] = {
        {400, 365, rows({8, 10, 32})},
        {365, 400, rows({8, 10, 32})},
        {405, 400, QStringList{"atomstack-a5-pro"} + rows({4, 5, 9, 11, 12, 13, 31, 39})},
        {150, 200, rows({37})},
        {300, 300, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ids(looksLike(c.width, c.height)), c.expected) << c.width << " × " << c.height;
}

TEST(MachineCatalogue, BedIsPublished)
{
    struct Case { const char* id; bool published; };
    const Case cases[] = {
        {"atomstack-a40-pro", false}, {"atomstack-a40-max", true}, {"quorvane-v3", true},
        {"acmer-k1", false},          {"no-such-laser", true},     {"generic-grbl", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bedIsPublished(QString::fromUtf8(c.id)), c.published) << c.id;
}

TEST(MachineCatalogue, LaserWattsChoices)
{
    using Choices = std::optional<std::vector<double>>;
    struct Case { const char* id; Choices choices; };
    const Case cases[] = {
        {"quorvane-v3", std::vector<double>{3, 7, 12, 1064}},
        {"quorvane-h6-modules", std::vector<double>{3, 7, 12, 1064}},
        {"quorvane-n6-modules", std::vector<double>{3, 7, 12, 1064}},
        {"quorvane-w2", std::vector<double>{3, 7, 12, 1064}},
        {"acmer-s2", std::vector<double>{4, 7, 12, 20}},
        {"quorvane-h6", std::nullopt},
        {"quorvane-n6", std::nullopt},
        {"acmer-k1", std::vector<double>{2.5, 3.5, 7, 12}},
        {"algolaser-diy-kit", std::vector<double>{5, 10, 20}},
        {"acmer-x1-ultra", std::nullopt},
        {"atomstack-a5-pro-plus", std::nullopt},
        {"atomstack-a5-pro", std::nullopt},
        {"generic-grbl", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(laserWattsChoices(QString::fromUtf8(c.id)), c.choices) << c.id;
}

// The lists are built on first use, which may come from several threads at once (detection runs
// off the main thread); each must still be built once and completely.
TEST(MachineCatalogue, FirstUseFromSeveralThreads)
{
    constexpr int threadCount = 6;
    const std::vector<MachineProfile>* seen[threadCount] = {};
    std::size_t tables[threadCount] = {};
    std::vector<std::thread> threads;
    for (int i = 0; i < threadCount; ++i) {
        threads.emplace_back([&, i] {
            seen[i] = &pickable();
            for (const MachineProfile::MakerModel& model : makerModels())
                tables[i] += model.table.isEmpty() ? 0 : 1;
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int i = 0; i < threadCount; ++i) {
        EXPECT_EQ(seen[i], &pickable()) << "thread " << i;
        EXPECT_EQ(tables[i], 39u) << "thread " << i << " saw tables missing";
    }
    EXPECT_EQ(pickable().size(), 47u);
}
