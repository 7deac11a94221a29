/*
 * Pins down how the list of saved materials is stored and when it is refused. The tests pass lists
 * through saveSavedMaterials and loadSavedMaterials over an in-memory defaults store, and look at
 * the raw JSON where the stored form itself matters. Reading is all or nothing: one bad record
 * gives an empty list and leaves the stored value alone. Writing works the same way, as a list
 * that cannot be encoded changes nothing in the store.
 */
#include "app/model/lasers/SavedMaterial.h"
#include "tests/support/MemoryDefaults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <gtest/gtest.h>

#include <limits>

namespace kc {
namespace {

using test::MemoryDefaults;

MaterialPreset preset(const QString& material, LayerMode mode, std::optional<double> lineInterval)
{
    MaterialPreset p;
    p.material = material;
    p.mode = mode;
    p.powerPercent = 42.5;
    p.speed = 1800;
    p.passes = 2;
    p.verified = true;
    p.lineInterval = lineInterval;
    return p;
}

// The samples cover presets with and without a line interval, a fractional power and a material
// with no presets, so the round trip meets the optional and empty forms too.
std::vector<SavedMaterial> sampleList()
{
    return {
        {"Slate", 1064, true, {preset("Slate", LayerMode::fill, 0.08), preset("Slate", LayerMode::line, std::nullopt)}},
        {"Birch ply", 10.5, false, {preset("Birch ply", LayerMode::image, 0.1)}},
        {"Nothing yet", 5, false, {}},
    };
}

TEST(SavedMaterial, StoredListReadsBackTheSame)
{
    MemoryDefaults defaults;
    ASSERT_TRUE(saveSavedMaterials(defaults, sampleList()));
    EXPECT_EQ(loadSavedMaterials(defaults), sampleList());
}

TEST(SavedMaterial, StoredFormIsAnArrayOfFourKeyedObjects)
{
    MemoryDefaults defaults;
    saveSavedMaterials(defaults, sampleList());
    // If nothing was stored, the empty text fails to parse and the array check below stops the
    // test.
    const QJsonDocument document = QJsonDocument::fromJson(defaults.bytes("myMaterials").value_or(""));
    ASSERT_TRUE(document.isArray());
    const QJsonObject first = document.array().at(0).toObject();
    const QStringList keys = first.keys();
    // Comparing whole sets ignores the order of the keys but fails on an extra key as well as on a
    // missing one.
    EXPECT_EQ(QSet<QString>(keys.begin(), keys.end()), (QSet<QString>{"name", "watts", "marksLight", "presets"}));
    EXPECT_EQ(first.value("name"), "Slate");
    EXPECT_EQ(first.value("watts"), 1064);
    EXPECT_EQ(first.value("marksLight"), true);
    EXPECT_EQ(first.value("presets").toArray().size(), 2);
    EXPECT_TRUE(document.array().at(2).toObject().value("presets").toArray().isEmpty())
        << "a material without presets still writes its presets key";
}

TEST(SavedMaterial, UnreadableStoredListGivesNoMaterialsAndStaysStored)
{
    // The broken records below are variations of this list. The last case has the very same text
    // stored as a string, so there the stored type alone causes the refusal.
    const QByteArray valid = R"([{"name":"Slate","watts":10,"marksLight":true,"presets":[]}])";
    struct Case {
        const char* what;
        Defaults::Value stored;
    };
    const Case cases[] = {
        {"not JSON", QByteArray("not json")},
        {"an object, not a list", QByteArray(R"({"name":"Slate","watts":10,"marksLight":true,"presets":[]})")},
        {"a record without marksLight", QByteArray(R"([{"name":"Slate","watts":10,"presets":[]}])")},
        {"a record without presets", QByteArray(R"([{"name":"Slate","watts":10,"marksLight":true}])")},
        {"watts as text", QByteArray(R"([{"name":"Slate","watts":"10","marksLight":true,"presets":[]}])")},
        {"a preset missing its mode",
         QByteArray(R"([{"name":"Slate","watts":10,"marksLight":true,"presets":[{"material":"Slate","powerPercent":1,)"
                    R"("speed":1,"passes":1,"verified":true}]}])")},
        {"a valid list stored as text rather than data", QString::fromUtf8(valid)},
    };
    for (const Case& c : cases) {
        MemoryDefaults defaults;
        defaults.setValue("myMaterials", c.stored);
        // Forgets the write made by the setup, so that a count of zero speaks for the load alone.
        defaults.clearWrites();
        EXPECT_TRUE(loadSavedMaterials(defaults).empty()) << c.what;
        EXPECT_EQ(defaults.value("myMaterials"), c.stored) << c.what;
        EXPECT_EQ(defaults.writes("myMaterials"), 0) << c.what;
    }

    MemoryDefaults defaults;
    EXPECT_TRUE(loadSavedMaterials(defaults).empty()) << "nothing stored";
    defaults.setBytes("myMaterials", valid);
    EXPECT_EQ(loadSavedMaterials(defaults).size(), 1u) << "the valid list itself reads";
}

TEST(SavedMaterial, AListThatCannotBeEncodedLeavesTheStoredOne)
{
    MemoryDefaults defaults;
    saveSavedMaterials(defaults, sampleList());
    const auto stored = defaults.value("myMaterials");

    std::vector<SavedMaterial> broken = sampleList();
    // JSON has no form for infinity or NaN, so the whole list is refused although its other
    // records are fine.
    broken[1].watts = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(saveSavedMaterials(defaults, broken));
    // Starts again from a good list, so that the NaN inside a nested preset is the sole reason for
    // the second refusal.
    broken = sampleList();
    broken[0].presets[0].speed = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(saveSavedMaterials(defaults, broken));

    EXPECT_EQ(defaults.value("myMaterials"), stored);
}

TEST(SavedMaterial, EqualAndHashedOverAllFourFields)
{
    const SavedMaterial base = sampleList()[0];
    SavedMaterial otherName = base, otherWatts = base, otherMarks = base, otherPresets = base;
    otherName.name = "slate";
    otherWatts.watts = 10;
    otherMarks.marksLight = false;
    otherPresets.presets.pop_back();
    // The repeated base collapses into one element and the four variants, each changed in one
    // field, stay apart: 1 + 4 = 5. A field left out of the equality would merge its variant with
    // the base and give 4.
    const QSet<SavedMaterial> all{base, base, otherName, otherWatts, otherMarks, otherPresets};
    EXPECT_EQ(all.size(), 5);
}

} // namespace
} // namespace kc
