#include "LaserCore/profiles/MachineProfile.h"
#include "LaserCore/profiles/ModulePresets.h"

#include "PresetLookup.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace kc;
using namespace kc::ModulePresets;
using kc::test::Expected;
using kc::test::expectPreset;
using kc::test::find;

namespace {

constexpr auto line = LayerMode::line;
constexpr auto fill = LayerMode::fill;
constexpr auto image = LayerMode::image;

std::vector<MaterialPreset> unverified(std::vector<MaterialPreset> list)
{
    for (MaterialPreset& preset : list)
        preset.verified = false;
    return list;
}

} // namespace

TEST(ModulePresets, QuorvaneTableHas54RowsEndingWithTheThreeWattEntries)
{
    const auto& table = quorvaneTable();
    ASSERT_EQ(table.size(), 54u);
    int threeWatt = 0;
    for (const TableRow& row : table)
        threeWatt += row.watts == 3;
    EXPECT_EQ(threeWatt, 17);
    EXPECT_EQ(table[37].preset.id(), QStringLiteral("Basswood-fill"));
    EXPECT_EQ(table[38].preset.id(), QStringLiteral("Basswood-image"));
    EXPECT_EQ(table[39].preset.id(), QStringLiteral("Solid wood-fill"));
    EXPECT_EQ(table[41].preset.id(), QStringLiteral("Solid wood-line"));
    EXPECT_EQ(table[53].preset.id(), QStringLiteral("Tin plate (coated)-line"));
}

TEST(ModulePresets, UpsertReplacesInPlaceOrAppends)
{
    std::vector<MaterialPreset> list{{"Cork", fill, 10, 6000, 1, true, {}}, {"Cork", line, 12, 4000, 1, false, {}}};
    upsert(list, {"Cork", line, 50, 100, 2, false, 0.1});
    upsert(list, {"Cork", image, 20, 100, 1, false, {}});
    upsert(list, {"cork", fill, 1, 1, 1, false, {}});
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[1], (MaterialPreset{"Cork", line, 50, 100, 2, false, 0.1})) << "replaced where it stood";
    EXPECT_EQ(list[2].id(), QStringLiteral("Cork-image"));
    EXPECT_EQ(list[3].material, QStringLiteral("cork")) << "material names compare exactly";
}

TEST(ModulePresets, NearestOnALogScale)
{
    struct Case { std::vector<double> candidates; double watts; std::optional<std::size_t> index; };
    const Case cases[] = {
        {{7, 12, 22}, 10, 1},   // ln(12/10) < ln(10/7)
        {{7, 12, 22}, 5, 0},
        {{7, 12, 22}, 100, 2},
        {{3, 12}, 6, 0},        // exactly between on a log scale: the earlier stays
        {{12, 3}, 6, 0},
        {{2.5, 3.5, 7, 12}, 5, 2},
        {{5}, 1000, 0},
        {{}, 7, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(nearestOnLogScale(c.candidates, c.watts), c.index) << "watts " << c.watts;
}

TEST(ModulePresets, V3ListForSevenWatts)
{
    const std::vector<MaterialPreset> list = v3Materials(7);
    ASSERT_EQ(list.size(), 48u);
    for (std::size_t i = 0; i < 31; ++i)
        EXPECT_EQ(list[i], quorvaneTable()[i].preset) << "row " << i + 1 << " stays as tried, flag included";
    const Expected cases[] = {
        {"Basswood", fill, 90, 3500},
        {"Basswood", image, 90, 3500},
        {"Solid wood", fill, 90, 2350},
        {"Leather", fill, 60, 3500},
        {"Tin plate (coated)", fill, 80, 5850},
        {"Basswood", line, 100, 700, 4, true},
    };
    for (const Expected& e : cases)
        expectPreset(list, e, "v3Materials(7)");
    EXPECT_EQ(list[31].id(), QStringLiteral("Basswood-fill")) << "the 3 W materials follow in table order";
    EXPECT_EQ(quorvaneMaterials(), list);
}

TEST(ModulePresets, V3ListForOtherWattages)
{
    struct Case { double watts; Expected preset; };
    const Case cases[] = {
        {3, {"Basswood", line, 100, 300, 4}},   // from the 7 W row 28
        {3, {"Basswood", fill, 90, 1500}},      // the 3 W row unchanged
        {3, {"Balsa", line, 80, 650}},
        {12, {"Kraft paper", fill, 13, 6000}},  // the speed stops at 6000 and the power falls
        {12, {"Cork", fill, 10, 6000}},         // the 10 % floor
    };
    for (const Case& c : cases)
        expectPreset(v3Materials(c.watts), c.preset, "v3Materials(" + std::to_string(c.watts) + ")");

    for (double watts : {3.0, 12.0, 22.0, 40.0})
        EXPECT_EQ(v3Materials(watts).size(), 48u) << watts << " W";
    // No 22 W row ever leads: Bamboo fill at 22 W is the 7 W row converted, without an interval.
    const std::optional<MaterialPreset> bamboo = find(v3Materials(22), "Bamboo", fill);
    ASSERT_TRUE(bamboo);
    EXPECT_EQ(*bamboo, quorvaneTable()[28].preset.scaled(7, 22, 6000));
    EXPECT_FALSE(bamboo->lineInterval);
}

TEST(ModulePresets, H6ListForTwentyTwoWatts)
{
    const std::vector<MaterialPreset> list = h6Materials(22);
    const Expected cases[] = {
        {"Basswood", line, 80, 400, 1, true},
        {"Bamboo", fill, 13, 1000, 1, true, 0.07},
        {"Leather", fill, 35, 8000},
        {"Leather", image, 35, 8000},
        {"Leather", line, 80, 2000},
        {"Light felt", fill, 60, 10000},
        {"Plywood", line, 95, 400},
    };
    for (const Expected& e : cases)
        expectPreset(list, e, "h6Materials(22)");
}

TEST(ModulePresets, H6ListForSevenWatts)
{
    const std::vector<MaterialPreset> list = h6Materials(7);
    const Expected cases[] = {
        {"Basswood", fill, 80, 4000},
        {"Plywood", fill, 80, 4000},
        {"Basswood", line, 90, 150},
        {"Balsa", line, 80, 1500},
        {"Stainless steel (smooth)", image, 90, 150, 2},
    };
    for (const Expected& e : cases)
        expectPreset(list, e, "h6Materials(7)");
    for (const MaterialPreset& preset : list)
        EXPECT_FALSE(preset.verified) << preset.id().toStdString();
}

TEST(ModulePresets, H6ModuleListSwitchesAtFiveWatts)
{
    EXPECT_EQ(h6ModuleMaterials(3), v3Materials(3));
    EXPECT_EQ(h6ModuleMaterials(5), h6Materials(5));
    EXPECT_NE(h6ModuleMaterials(5), v3Materials(5));
}

TEST(ModulePresets, S2Lists)
{
    struct Case { double watts; Expected preset; };
    const Case cases[] = {
        {7, {"Basswood", fill, 80, 10000, 1, false, 0.06}},
        {7, {"Basswood", line, 100, 200}},
        {20, {"Basswood", fill, 42, 10000, 1, false, 0.08}},
        {20, {"Basswood", line, 42, 10000}}, // key 12 has no Basswood cut row
    };
    for (const Case& c : cases)
        expectPreset(s2Materials(c.watts), c.preset, "s2Materials(" + std::to_string(c.watts) + ")");
}

TEST(ModulePresets, W2Lists)
{
    struct Case { double watts; Expected preset; };
    const Case cases[] = {
        {7, {"Kraft paper", fill, 80, 5000, 1, false, 0.12}},
        {7, {"Kraft paper", image, 80, 5000, 1, false, 0.12}},
        {7, {"Kraft paper", line, 80, 5000}},
        {7, {"Plywood, 8 mm", line, 100, 200, 6}},
        {12, {"Kraft paper", fill, 50, 5000, 1, false, 0.1}},
    };
    for (const Case& c : cases)
        expectPreset(w2Materials(c.watts), c.preset, "w2Materials(" + std::to_string(c.watts) + ")");
}

TEST(ModulePresets, W2InfraredList)
{
    const std::vector<MaterialPreset> list = w2Materials(MachineProfile::infraredModule);
    ASSERT_EQ(list.size(), 75u);
    const std::vector<MaterialPreset>& infrared = infraredMaterials();
    ASSERT_EQ(infrared.size(), 39u);
    const auto acrylic = std::find_if(list.begin(), list.end(), [](const MaterialPreset& p) {
        return p.id() == QStringLiteral("Black cast acrylic-fill");
    });
    ASSERT_NE(acrylic, list.end());
    EXPECT_EQ(acrylic - list.begin(), 18) << "stays in its place among the infrared presets";
    EXPECT_EQ(*acrylic, (MaterialPreset{"Black cast acrylic", fill, 100, 6000, 1, false, 0.05}));
    EXPECT_EQ(list[39], (MaterialPreset{"Kraft paper", fill, 100, 300, 1, false, 0.05}));
    EXPECT_EQ(list[40], (MaterialPreset{"Kraft paper", line, 100, 300, 1, false, std::nullopt}));
}

TEST(ModulePresets, InfraredListIsFullPowerInFillLineImageOrder)
{
    const std::vector<MaterialPreset>& list = infraredMaterials();
    ASSERT_EQ(list.size(), 39u);
    EXPECT_EQ(list[0], (MaterialPreset{"Brass", fill, 100, 1000, 1, false, 0.1}));
    EXPECT_EQ(list[1], (MaterialPreset{"Brass", line, 100, 1000, 1, false, std::nullopt}));
    EXPECT_EQ(list[2], (MaterialPreset{"Brass", image, 100, 1000, 1, false, 0.1}));
    EXPECT_EQ(list[38], (MaterialPreset{"Painted wood", image, 100, 500, 1, false, 0.1}));
}

TEST(ModulePresets, ManualListsStartFromTheV3ListUnverified)
{
    const std::vector<MaterialPreset> list = manualMaterials(atomstackA5ProManual(), 5.5, 15000);
    const std::vector<MaterialPreset> v3 = unverified(v3Materials(5.5));
    for (std::size_t i = 0; i < v3.size(); ++i) {
        const std::optional<MaterialPreset> same = find(list, v3[i].material.toUtf8().constData(), v3[i].mode);
        ASSERT_TRUE(same) << v3[i].id().toStdString();
        EXPECT_FALSE(same->verified);
    }
    expectPreset(list, {"Leather", fill, 100, 15000, 1, false, 0.1}, "A5 Pro manual");
    expectPreset(list, {"Hardwood, 6 mm", line, 100, 90, 2}, "A5 Pro manual");
    expectPreset(list, {"Kraft paper", line, 100, 1200}, "A5 Pro manual: the cut row");
    EXPECT_TRUE(atomstackManuals().contains(QStringLiteral("atomstack-a5-pro")));
    EXPECT_EQ(atomstackManuals().size(), 1);
}

TEST(ModulePresets, BuiltInListsHoldOnePresetPerMaterialAndMode)
{
    const std::vector<double> watts{3, 5, 7, 12, 22};
    for (double w : watts) {
        for (const auto& list : {v3Materials(w), h6Materials(w), s2Materials(w), w2Materials(w)}) {
            QSet<QString> ids;
            for (const MaterialPreset& preset : list) {
                EXPECT_FALSE(ids.contains(preset.id())) << preset.id().toStdString() << " twice at " << w << " W";
                ids.insert(preset.id());
            }
        }
    }
}
