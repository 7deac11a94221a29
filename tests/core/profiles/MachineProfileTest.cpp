#include "LaserCore/document/Layer.h"
#include "LaserCore/profiles/MachineProfile.h"
#include "LaserCore/profiles/MachineProfileJson.h"
#include "LaserCore/profiles/MaterialPreset.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <gtest/gtest.h>

#include <limits>

using namespace kc;
using ReadKind = JsonFields::ReadError::Kind;

namespace {

MaterialPreset preset(const char* material, LayerMode mode, double power, double speed, int passes = 1,
                      bool verified = true, std::optional<double> lineInterval = std::nullopt)
{
    return MaterialPreset{QString::fromUtf8(material), mode, power, speed, passes, verified, lineInterval};
}

MachineProfile sampleProfile()
{
    return MachineProfile{QStringLiteral("quorvane-v3"), QStringLiteral("Quorvane V3"), 400, 410.5, 1000, true, 12.5,
                          10000, QStringList{QStringLiteral("QV3"), QStringLiteral("Quorvane")},
                          {preset("Basswood", LayerMode::fill, 60, 3000, 1, true, 0.1),
                           preset("Kraft board, 1 mm", LayerMode::line, 80, 1500, 2, false)},
                          7.5, 2500};
}

QJsonObject parse(const char* text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

std::optional<ReadKind> profileReadFailure(const QJsonObject& object)
{
    try {
        MachineProfileJson::readProfile(object);
    } catch (const JsonFields::ReadError& error) {
        return error.kind();
    }
    return std::nullopt;
}

std::string describe(const MaterialPreset& p)
{
    return p.id().toStdString() + " " + std::to_string(p.powerPercent) + "% at " + std::to_string(p.speed)
        + " x" + std::to_string(p.passes) + (p.verified ? " verified" : "");
}

} // namespace

TEST(MachineProfileJson, RoundTripsWithOptionalKeysOnlyWhenPresent)
{
    const MachineProfile full = sampleProfile();
    const QJsonObject written = MachineProfileJson::toJson(full);
    EXPECT_EQ(written.keys().join(u' '),
              QStringLiteral("acceleration displayName focusGapMM id identifiers laserWatts materials maxFeed "
                             "maxSpindle supportsHoming workHeight workWidth"));
    EXPECT_EQ(MachineProfileJson::readProfile(written), full);

    const MachineProfile generic = MachineProfile::genericGRBL();
    const QJsonObject bare = MachineProfileJson::toJson(generic);
    EXPECT_FALSE(bare.contains(u"laserWatts"));
    EXPECT_FALSE(bare.contains(u"acceleration"));
    EXPECT_EQ(MachineProfileJson::readProfile(bare), generic);

    const QJsonObject presetJson = written[u"materials"].toArray()[1].toObject();
    EXPECT_EQ(presetJson.keys().join(u' '), QStringLiteral("material mode passes powerPercent speed verified"));
    EXPECT_EQ(presetJson[u"mode"].toString(), QStringLiteral("line"));
    EXPECT_EQ(QJsonDocument(presetJson).toJson(QJsonDocument::Compact),
              QByteArray(R"({"material":"Kraft board, 1 mm","mode":"line","passes":2,"powerPercent":80,"speed":1500,"verified":false})"));
}

TEST(MachineProfileJson, ReadingCases)
{
    QJsonObject withoutMaxFeed = MachineProfileJson::toJson(sampleProfile());
    withoutMaxFeed.remove(u"maxFeed");
    EXPECT_EQ(profileReadFailure(withoutMaxFeed), ReadKind::keyNotFound);

    QJsonObject nullAcceleration = MachineProfileJson::toJson(sampleProfile());
    nullAcceleration.insert(u"acceleration", QJsonValue::Null);
    nullAcceleration.insert(u"unknownKey", 12);
    EXPECT_EQ(MachineProfileJson::readProfile(nullAcceleration).acceleration, std::nullopt);

    QJsonObject homingAsNumber = MachineProfileJson::toJson(sampleProfile());
    homingAsNumber.insert(u"supportsHoming", 1);
    EXPECT_EQ(profileReadFailure(homingAsNumber), ReadKind::typeMismatch);

    const auto noInterval = MachineProfileJson::readPreset(
        parse(R"({"material": "Slate", "mode": "fill", "powerPercent": 30, "speed": 2000.0, "passes": 1, "verified": true})"));
    EXPECT_EQ(noInterval, preset("Slate", LayerMode::fill, 30, 2000, 1, true)) << "7 and 7.0 read alike";

    for (const char* bad : {
             R"({"material": "Slate", "mode": "engrave", "powerPercent": 30, "speed": 2000, "passes": 1, "verified": true})",
             R"({"material": "Slate", "mode": "fill", "powerPercent": 30, "speed": 2000, "passes": 1.5, "verified": true})",
             R"({"material": "Slate", "mode": "fill", "powerPercent": 30, "speed": 2000, "passes": 1})",
         }) {
        EXPECT_THROW(MachineProfileJson::readPreset(parse(bad)), JsonFields::ReadError) << bad;
    }
}

TEST(MachineProfileJson, NumbersThatAreNotFiniteCannotBeWritten)
{
    MachineProfile profile = sampleProfile();
    profile.materials[1].speed = std::numeric_limits<double>::infinity();
    try {
        MachineProfileJson::toJson(profile);
        ADD_FAILURE() << "an infinite speed was written";
    } catch (const JsonFields::WriteError& error) {
        EXPECT_EQ(error.location(), QStringLiteral("materials[1].speed"));
    }
}

TEST(MachineProfile, EqualityCoversOrderAndEveryField)
{
    MachineProfile reordered = sampleProfile();
    std::swap(reordered.materials[0], reordered.materials[1]);
    EXPECT_NE(reordered, sampleProfile());
    MachineProfile noWatts = sampleProfile();
    noWatts.laserWatts.reset();
    EXPECT_NE(noWatts, sampleProfile());
}

TEST(MachineProfile, HashingAgreesWithEquality)
{
    MachineProfile negativeZero = sampleProfile();
    negativeZero.focusGapMM = 0;
    negativeZero.materials[0].lineInterval = 0.0;
    MachineProfile positiveZero = negativeZero;
    negativeZero.focusGapMM = -0.0;
    negativeZero.materials[0].lineInterval = -0.0;
    ASSERT_EQ(negativeZero, positiveZero);
    EXPECT_EQ(qHash(negativeZero, 7), qHash(positiveZero, 7)) << "-0 and 0 compare equal, so they hash equal";
    EXPECT_EQ(qHash(negativeZero.materials[0], 7), qHash(positiveZero.materials[0], 7));

    const QSet<MachineProfile> profiles{sampleProfile(), sampleProfile(), MachineProfile::genericGRBL()};
    EXPECT_EQ(profiles.size(), 2);
    EXPECT_TRUE(profiles.contains(MachineProfile::genericGRBL()));

    MachineProfile reordered = sampleProfile();
    std::swap(reordered.materials[0], reordered.materials[1]);
    EXPECT_FALSE(profiles.contains(reordered)) << "the order of the presets counts";

    const MaterialPreset fill = preset("Slate", LayerMode::fill, 30, 2000);
    MaterialPreset image = fill;
    image.mode = LayerMode::image;
    const QSet<MaterialPreset> presets{fill, fill, image};
    EXPECT_EQ(presets.size(), 2);
    EXPECT_TRUE(presets.contains(image));
}

TEST(MachineProfile, DerivedTexts)
{
    struct BrandCase {
        const char* displayName;
        const char* brand;
    };
    for (const BrandCase& c : {BrandCase{"Atomstack A5 Pro", "Atomstack"}, BrandCase{"GRBL Laser", "GRBL"},
                               BrandCase{"Laser Tree LT-80W-AA-PRO", "Laser"}, BrandCase{"  Longer RAY5", "Longer"},
                               BrandCase{"", ""}, BrandCase{"   ", ""}}) {
        MachineProfile profile;
        profile.displayName = QString::fromUtf8(c.displayName);
        EXPECT_EQ(profile.brand(), QString::fromUtf8(c.brand)) << '"' << c.displayName << '"';
    }

    struct LabelCase {
        double watts;
        const char* label;
    };
    for (const LabelCase& c : {LabelCase{1064, "1W IR"}, LabelCase{7, "7W"}, LabelCase{5.5, "5.5W"},
                               LabelCase{22, "22W"}, LabelCase{2.5, "2.5W"}, LabelCase{0.5, "0.5W"},
                               LabelCase{1e6, "1e+06W"}, LabelCase{1063.5, "1063.5W"}}) {
        EXPECT_EQ(MachineProfile::moduleLabel(c.watts), QString::fromUtf8(c.label)) << c.watts;
    }

    EXPECT_TRUE(MachineProfile::isInfrared(1064.0));
    EXPECT_FALSE(MachineProfile::isInfrared(std::nullopt));
    EXPECT_FALSE(MachineProfile::isInfrared(10.0));

    MachineProfile n6;
    n6.id = QStringLiteral("quorvane-n6-modules");
    EXPECT_TRUE(n6.detectsItself());
    EXPECT_TRUE(sampleProfile().detectsItself());
    EXPECT_FALSE(MachineProfile::genericGRBL().detectsItself());
}

TEST(MachineProfile, GenericGrblIsBuiltOnce)
{
    const MachineProfile& generic = MachineProfile::genericGRBL();
    EXPECT_EQ(&generic, &MachineProfile::genericGRBL());
    EXPECT_EQ(generic, (MachineProfile{QStringLiteral("generic-grbl"), QStringLiteral("GRBL Laser"), 200, 200, 1000,
                                       false, 0, 6000, {}, {}, std::nullopt, std::nullopt}));
}

TEST(MaterialPreset, IdentityAndLightMarking)
{
    EXPECT_EQ(preset("Kraft board, 1 mm", LayerMode::fill, 1, 1).id(), QStringLiteral("Kraft board, 1 mm-fill"));
    EXPECT_EQ(preset("Denim", LayerMode::image, 1, 1).id(), QStringLiteral("Denim-image"));
    for (const char* material : {"Slate", "Anodized aluminum", "Denim", "Black cast acrylic"})
        EXPECT_TRUE(preset(material, LayerMode::fill, 1, 1).marksLight()) << material;
    for (const char* material : {"slate", "Anodized aluminum (silver)", "Basswood", ""})
        EXPECT_FALSE(preset(material, LayerMode::fill, 1, 1).marksLight()) << material;
    EXPECT_EQ(MaterialPreset::lightMarking().size(), 4);
}

TEST(MaterialPreset, CappedLowersPowerInProportion)
{
    struct Case {
        MaterialPreset input;
        double maxSpeed;
        double power;
        double speed;
    };
    const Case cases[] = {
        {preset("A", LayerMode::fill, 80, 10000), 6000, 48, 6000},
        {preset("A", LayerMode::fill, 1, 5000), 1000, 1, 1000},  // never below 1 %
        {preset("A", LayerMode::fill, 80, 10000), 0, 80, 10000},     // no limit
        {preset("A", LayerMode::fill, 80, 10000), 12000, 80, 10000}, // already slower
        {preset("A", LayerMode::fill, 25, 4000), 3000, 19, 3000},    // 18.75 rounds up
        {preset("A", LayerMode::fill, 5, 8000), 2000, 1, 2000},      // 1.25 rounds to 1
    };
    for (const Case& c : cases) {
        const MaterialPreset capped = c.input.capped(c.maxSpeed);
        EXPECT_EQ(capped.powerPercent, c.power) << describe(c.input) << " capped at " << c.maxSpeed;
        EXPECT_EQ(capped.speed, c.speed) << describe(c.input) << " capped at " << c.maxSpeed;
        EXPECT_EQ(capped.verified, c.input.verified) << "capping keeps the flag";
        EXPECT_EQ(capped.passes, c.input.passes);
    }
}

TEST(MaterialPreset, ScaledKeepsTheEnergyPerMillimetre)
{
    struct Case {
        MaterialPreset input;
        double fromWatts, toWatts, maxSpeed;
        MaterialPreset expected;
    };
    const Case cases[] = {
        {preset("Basswood", LayerMode::fill, 60, 3000), 7, 22, 10000,
         preset("Basswood", LayerMode::fill, 60, 9450, 1, false)},
        {preset("Basswood", LayerMode::line, 80, 1500, 1, true, 0.1), 7, 22, 10000,
         preset("Basswood", LayerMode::line, 80, 4700, 1, false, 0.1)},
        {preset("Paper", LayerMode::fill, 18, 6000), 7, 22, 6000, preset("Paper", LayerMode::fill, 10, 6000, 1, false)},
        {preset("Plywood", LayerMode::line, 100, 700, 4), 7, 3, 6000,
         preset("Plywood", LayerMode::line, 100, 300, 4, false)},
        {preset("Acrylic", LayerMode::line, 90, 80), 7, 3, 6000, preset("Acrylic", LayerMode::line, 90, 100, 1, false)},
        {preset("Same", LayerMode::fill, 60, 3000), 7, 7, 6000, preset("Same", LayerMode::fill, 60, 3000, 1, true)},
        {preset("Zero", LayerMode::fill, 60, 3000), 0, 7, 6000, preset("Zero", LayerMode::fill, 60, 3000, 1, true)},
        {preset("Negative", LayerMode::fill, 60, 3000), 7, -1, 6000,
         preset("Negative", LayerMode::fill, 60, 3000, 1, true)},
    };
    for (const Case& c : cases) {
        const MaterialPreset scaled = c.input.scaled(c.fromWatts, c.toWatts, c.maxSpeed);
        EXPECT_EQ(scaled, c.expected) << describe(c.input) << " from " << c.fromWatts << " W to " << c.toWatts
                                      << " W gave " << describe(scaled);
    }
}

TEST(MaterialPreset, APresetWithoutSpeedIsNotScaledToFullPower)
{
    // Scaling by energy per millimetre would turn a speed of 0 into 100 % at 100 mm/min.
    const MaterialPreset odd = preset("Odd", LayerMode::fill, 50, 0);
    EXPECT_EQ(odd.scaled(7, 22, 6000), odd);
}

TEST(MaterialPreset, LayerApplyTakesPowerSpeedPassesAndAnyLineInterval)
{
    Layer layer;
    layer.name = QStringLiteral("Engrave");
    layer.mode = LayerMode::fill;
    layer.lineInterval = 0.07;
    layer.enabled = false;

    Layer kept = layer;
    kept.apply(preset("Basswood", LayerMode::line, 45, 2500, 2));
    EXPECT_EQ(kept.powerPercent, 45);
    EXPECT_EQ(kept.speed, 2500);
    EXPECT_EQ(kept.passes, 2);
    EXPECT_EQ(kept.lineInterval, 0.07) << "a preset without a line interval keeps the layer's";
    EXPECT_EQ(kept.mode, LayerMode::fill) << "the preset's mode is not applied";
    EXPECT_EQ(kept.name, layer.name);
    EXPECT_FALSE(kept.enabled);

    Layer changed = layer;
    changed.apply(preset("Basswood", LayerMode::fill, 45, 2500, 1, true, 0.1));
    EXPECT_EQ(changed.lineInterval, 0.1);
}
