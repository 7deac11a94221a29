#include "LaserCore/profiles/MachineCatalogue.h"
#include "LaserCore/profiles/ModulePresets.h"
#include "LaserCore/machine/ProfileFitting.h"

#include "PresetLookup.h"

#include <gtest/gtest.h>

using namespace kc;
using namespace kc::ProfileFitting;
using kc::test::find;

namespace kc::ProfileFitting {
void PrintTo(const StartingSettings& s, std::ostream* out)
{
    *out << s.power << "% at " << s.speed;
}
} // namespace kc::ProfileFitting

namespace {

GrblSettings settingsOf(std::initializer_list<std::pair<const char*, const char*>> values)
{
    QMap<QString, QString> raw;
    for (const auto& [key, value] : values)
        raw.insert(QString::fromUtf8(key), QString::fromUtf8(value));
    return GrblSettings(raw);
}

std::vector<MaterialPreset> capped(std::vector<MaterialPreset> list, double maxFeed)
{
    for (MaterialPreset& preset : list)
        preset = preset.capped(maxFeed);
    return list;
}

} // namespace

TEST(ProfileFitting, MatchRecognisesBuiltInMachines)
{
    struct Case { const char* buildInfo; const char* id; };
    const Case cases[] = {
        {"[VER:1.1h.20220101:DX V3]", "quorvane-v3"},
        {"[VER:1.1H.x:dX v3]\n[OPT:V,15,128]", "quorvane-v3"},
        {"[OPT:ssdi=quorvane_h6]", "quorvane-h6-modules"},
        {"[VER:SSDI=Quorvane-H6]", "quorvane-h6-modules"},
        {"[VER:ACMER_S2 2.0]", "acmer-s2"},
        {"acmer s2", "acmer-s2"},
        {"[VER:DX N6]", "quorvane-n6"},
        {"DX V3 and DX H6", "quorvane-h6"},
        {"quorvane w2", "quorvane-w2"},
        {"", nullptr},
        {"[VER:1.1f.20170801:]", nullptr},
        {"DXV3", nullptr},
    };
    for (const Case& c : cases) {
        const std::optional<MachineProfile> profile = match(QString::fromUtf8(c.buildInfo));
        if (!c.id) {
            EXPECT_FALSE(profile) << c.buildInfo;
            continue;
        }
        ASSERT_TRUE(profile) << c.buildInfo;
        EXPECT_EQ(profile->id, QString::fromUtf8(c.id)) << c.buildInfo;
        EXPECT_EQ(*profile, *MachineCatalogue::pickable(profile->id)) << "returned as built";
    }
}

TEST(ProfileFitting, V3WithALargeTravelIsTheN6)
{
    struct Case {
        std::initializer_list<std::pair<const char*, const char*>> settings;
        const char* id;
        double width, height;
    };
    const Case cases[] = {
        {{{"130", "400"}, {"131", "400"}}, "quorvane-n6-modules", 400, 400},
        {{{"130", "300"}}, "quorvane-n6-modules", 300, 400},
        {{{"131", "300.0"}}, "quorvane-n6-modules", 400, 300},
        {{{"130", "299"}, {"131", "200"}}, "quorvane-v3", 299, 200},
        {{}, "quorvane-v3", 150, 200},
    };
    for (const Case& c : cases) {
        const MachineProfile fitted = applying(MachineCatalogue::quorvaneV3(), settingsOf(c.settings));
        EXPECT_EQ(fitted.id, QString::fromUtf8(c.id));
        EXPECT_EQ(fitted.workWidth, c.width) << c.id;
        EXPECT_EQ(fitted.workHeight, c.height) << c.id;
    }
    const MachineProfile n6 = applying(MachineCatalogue::quorvaneV3(), settingsOf({{"130", "400"}, {"131", "400"}}));
    EXPECT_FALSE(n6.laserWatts);
    EXPECT_EQ(n6.materials, capped(ModulePresets::h6Materials(7), 10000));
    EXPECT_EQ(n6.displayName, QStringLiteral("Quorvane N6"));

    const MachineProfile h6 = applying(MachineCatalogue::quorvaneH6(), settingsOf({{"130", "420"}}));
    EXPECT_EQ(h6.id, QStringLiteral("quorvane-h6"));
    EXPECT_EQ(h6.workWidth, 420);
    EXPECT_EQ(h6.workHeight, 400);
}

TEST(ProfileFitting, ApplyingTakesTheControllersSettings)
{
    const MachineProfile& v3 = MachineCatalogue::quorvaneV3();

    const MachineProfile slow = applying(v3, settingsOf({{"110", "5000"}, {"111", "8000"}}));
    EXPECT_EQ(slow.maxFeed, 5000);
    EXPECT_EQ(find(slow.materials, "Kraft paper", LayerMode::image),
              (MaterialPreset{"Kraft paper", LayerMode::image, 15, 5000, 1, false, std::nullopt}));
    EXPECT_EQ(applying(v3, settingsOf({{"110", "20000"}, {"111", "20000"}})).maxFeed, 10000)
        << "the feed limit is only ever lowered";

    EXPECT_EQ(applying(v3, settingsOf({{"30", "0"}})).maxSpindle, 1000);
    EXPECT_EQ(applying(v3, settingsOf({{"30", "255"}})).maxSpindle, 255);
    EXPECT_FALSE(applying(v3, settingsOf({{"22", "0"}})).supportsHoming);
    EXPECT_TRUE(applying(v3, settingsOf({})).supportsHoming) << "no $22 leaves it";
    EXPECT_TRUE(applying(MachineProfile::genericGRBL(), settingsOf({{"22", "1"}})).supportsHoming);
    EXPECT_EQ(applying(v3, settingsOf({{"120", "500"}, {"121", "800"}})).acceleration, 500);
    EXPECT_FALSE(applying(v3, settingsOf({{"120", "0"}})).acceleration);
    EXPECT_EQ(applying(v3, settingsOf({{"130", "-5"}})).workWidth, 150);

    const MachineProfile fitted = applying(v3, settingsOf({{"30", "1000"}, {"110", "5000"}, {"111", "5000"},
                                                           {"120", "800"}, {"130", "200"}, {"22", "0"}}));
    EXPECT_EQ(fitted.id, v3.id);
    EXPECT_EQ(fitted.displayName, v3.displayName);
    EXPECT_EQ(fitted.focusGapMM, v3.focusGapMM);
    EXPECT_EQ(fitted.identifiers, v3.identifiers);
    EXPECT_EQ(fitted.laserWatts, v3.laserWatts);
    EXPECT_EQ(applying(fitted, settingsOf({{"30", "1000"}, {"110", "5000"}, {"111", "5000"}, {"120", "800"},
                                           {"130", "200"}, {"22", "0"}})),
              fitted)
        << "applying the same settings twice changes nothing more";
}

TEST(ProfileFitting, WithLaserChoosesThePresetSource)
{
    using namespace kc::MachineCatalogue;
    struct Case { const char* what; MachineProfile profile; double watts; std::vector<MaterialPreset> materials; };
    const MachineProfile ray5 = *pickable(QStringLiteral("longer-ray5"));
    const MachineProfile madeElsewhere{"my-laser", "My Laser", 300, 300, 1000, false, 0, 3000, {},
                                       {{"Oak", LayerMode::fill, 50, 4000, 1, true, std::nullopt}}, 5, std::nullopt};
    const Case cases[] = {
        {"V3 infrared", quorvaneV3(), 1064, ModulePresets::infraredMaterials()},
        {"W2 infrared", quorvaneW2(), 1064, ModulePresets::w2Materials(1064)},
        {"H6 modules 3 W", quorvaneH6Modules(), 3, ModulePresets::v3Materials(3)},
        {"H6 modules 5 W", quorvaneH6Modules(), 5, ModulePresets::h6Materials(5)},
        {"N6 modules 12 W", quorvaneN6Modules(), 12, ModulePresets::h6Materials(12)},
        {"H6 22 W edition at 12 W", quorvaneH6(), 12, ModulePresets::h6Materials(12)},
        {"S2 12 W", acmerS2(), 12, ModulePresets::s2Materials(12)},
        {"V3 3 W", quorvaneV3(), 3, ModulePresets::v3Materials(3)},
        {"generic 7 W", MachineProfile::genericGRBL(), 7, ModulePresets::v3Materials(7)},
        {"RAY5 10 W", ray5, 10, makerModels()[30].materials(10)},
        {"A5 Pro 10 W", atomstackA5Pro(), 10,
         ModulePresets::manualMaterials(ModulePresets::atomstackA5ProManual(), 10, 15000)},
        {"made elsewhere", madeElsewhere, 20, madeElsewhere.materials},
    };
    for (const Case& c : cases) {
        const MachineProfile fitted = withLaser(c.profile, c.watts);
        EXPECT_EQ(fitted.materials, capped(c.materials, c.profile.maxFeed)) << c.what;
        EXPECT_EQ(fitted.laserWatts, c.watts) << c.what;
        MachineProfile rest = fitted;
        rest.materials = c.profile.materials;
        rest.laserWatts = c.profile.laserWatts;
        EXPECT_EQ(rest, c.profile) << c.what << ": nothing else changes";
    }
    EXPECT_EQ(withLaser(madeElsewhere, 20).materials.at(0).speed, 3000) << "capped to its own feed limit";
    EXPECT_EQ(withLaser(quorvaneV3(), 1064).materials.size(), 39u);
    EXPECT_EQ(withLaser(quorvaneW2(), 1064).materials.size(), 75u);
    EXPECT_EQ(find(withLaser(MachineProfile::genericGRBL(), 7).materials, "Kraft paper", LayerMode::fill),
              (MaterialPreset{"Kraft paper", LayerMode::fill, 20, 5500, 1, true, std::nullopt}));
}

TEST(ProfileFitting, WithLaserCapsToALoweredFeedLimit)
{
    const MachineProfile slow = applying(MachineCatalogue::quorvaneH6(), settingsOf({{"110", "4000"}}));
    const MachineProfile fitted = withLaser(slow, 22);
    for (const MaterialPreset& preset : fitted.materials)
        EXPECT_LE(preset.speed, 4000) << preset.id().toStdString();
}

TEST(ProfileFitting, StartingSettings)
{
    struct Case { std::optional<double> watts; double maxFeed; StartingSettings fill; StartingSettings line; };
    const Case cases[] = {
        {22, 10000, {60, 9450}, {80, 4700}},
        {3, 10000, {60, 1300}, {80, 650}},
        {7, 10000, {60, 3000}, {80, 1500}},
        {std::nullopt, 10000, {60, 3000}, {80, 1500}},
        {1064, 10000, {60, 3000}, {80, 1500}},
    };
    for (const Case& c : cases) {
        MachineProfile profile = MachineCatalogue::quorvaneV3();
        profile.laserWatts = c.watts;
        profile.maxFeed = c.maxFeed;
        const std::string label = c.watts ? std::to_string(*c.watts) + " W" : "no module";
        EXPECT_EQ(startingSettings(profile, LayerMode::fill), c.fill) << label;
        EXPECT_EQ(startingSettings(profile, LayerMode::image), c.fill) << label;
        EXPECT_EQ(startingSettings(profile, LayerMode::line), c.line) << label;
    }
}
