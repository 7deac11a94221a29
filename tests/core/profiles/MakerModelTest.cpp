#include "LaserCore/profiles/MachineCatalogue.h"
#include "LaserCore/profiles/MakerModel.h"
#include "LaserCore/profiles/ModulePresets.h"

#include "PresetLookup.h"

#include <gtest/gtest.h>

#include <set>

using namespace kc;
using MakerModel = MachineProfile::MakerModel;

namespace {

constexpr auto line = LayerMode::line;
constexpr auto fill = LayerMode::fill;

const MakerModel& model(const char* id)
{
    for (const MakerModel& m : MachineCatalogue::makerModels()) {
        if (m.id == QString::fromUtf8(id))
            return m;
    }
    ADD_FAILURE() << "no catalogue model " << id;
    static const MakerModel none;
    return none;
}

std::vector<MaterialPreset> unverifiedV3(double watts)
{
    std::vector<MaterialPreset> list = ModulePresets::v3Materials(watts);
    for (MaterialPreset& preset : list)
        preset.verified = false;
    return list;
}

} // namespace

TEST(MakerModelLine, ReadsTheExampleLines)
{
    struct Case { const char* line; double watts; MaterialPreset preset; };
    const Case cases[] = {
        {"0|Basswood|fill|60|5000|1|0.1", 0, {"Basswood", fill, 60, 5000, 1, false, 0.1}},
        {"0|Basswood|line|60|5000|1|", 0, {"Basswood", line, 60, 5000, 1, false, std::nullopt}},
        {"2.5|Kraft paper|fill|80|3000|1|0.1", 2.5, {"Kraft paper", fill, 80, 3000, 1, false, 0.1}},
        {"3.5|Kraft paper|fill|60|7000|1|0.1", 3.5, {"Kraft paper", fill, 60, 7000, 1, false, 0.1}},
        {"0|Kraft paper, 0.2 mm|line|100|3000|1|", 0, {"Kraft paper, 0.2 mm", line, 100, 3000, 1, false, std::nullopt}},
        {"10|Basswood|fill|35|3000|1|", 10, {"Basswood", fill, 35, 3000, 1, false, std::nullopt}},
        {"7.0|Basswood|fill|35|3000|1|", 7, {"Basswood", fill, 35, 3000, 1, false, std::nullopt}},
        {"7|Basswood|fill|35|3000|1|abc", 7, {"Basswood", fill, 35, 3000, 1, false, std::nullopt}},
        {"7|T-shirt fabric (dark color)|image|20|6000|-2|0.08", 7,
         {"T-shirt fabric (dark color)", LayerMode::image, 20, 6000, -2, false, 0.08}},
        {"7| Basswood |fill|35|3000|+2|", 7, {" Basswood ", fill, 35, 3000, 2, false, std::nullopt}},
    };
    for (const Case& c : cases) {
        const std::optional<MaterialPreset> preset = MakerModel::parseLine(QString::fromUtf8(c.line), c.watts);
        ASSERT_TRUE(preset) << c.line;
        EXPECT_EQ(*preset, c.preset) << c.line;
    }
}

TEST(MakerModelLine, SkipsBadLines)
{
    const char* bad[] = {
        "7|Basswood|fill|35|3000|1",         // six fields
        "7|Basswood|fill|35|3000|1||",       // eight fields
        "7|Basswood|engrave|35|3000|1|",     // no such mode
        "7|Basswood|Fill|35|3000|1|",        // mode names are lower case
        "7|Basswood|fill|35|fast|1|",        // letters for the speed
        "7|Basswood|fill|high|3000|1|",      // letters for the power
        "7|Basswood|fill|35|3000|1.5|",      // a fraction of a pass
        "7|Basswood|fill|35|3000||",         // no passes
        " 7|Basswood|fill|35|3000|1|",       // a space before the watts
        "7 |Basswood|fill|35|3000|1|",
        "12|Basswood|fill|35|3000|1|",       // another module
        "|Basswood|fill|35|3000|1|",
        "7|Basswood|fill|nan|3000|1|",
        "7|Basswood|fill|35|inf|1|",
        "7|Basswood|fill|35|3000|99999999999|",
    };
    for (const char* line : bad)
        EXPECT_FALSE(MakerModel::parseLine(QString::fromUtf8(line), 7)) << line;
}

TEST(MakerModelLine, ABadLineLeavesTheOthersInOrder)
{
    MakerModel m;
    m.modules = {7};
    m.table = QStringLiteral("7|A|fill|1|100|1|0.1\n\n7|B|fill|1|100\n7|C|line|2|200|1|\n"
                             "7|D|fill|1|1e2|x|\n12|E|fill|1|100|1|\n7|F|image|3|300|1|0.05");
    const std::vector<MaterialPreset> presets = m.presets(7);
    ASSERT_EQ(presets.size(), 3u);
    EXPECT_EQ(presets[0].material, QStringLiteral("A"));
    EXPECT_EQ(presets[1].material, QStringLiteral("C"));
    EXPECT_EQ(presets[2].material, QStringLiteral("F"));
    EXPECT_EQ(m.presets(12).size(), 1u);
}

TEST(MakerModelMaterials, UnstatedModuleGivesExactlyTheTable)
{
    const MakerModel& plus = model("atomstack-a5-pro-plus");
    const std::vector<MaterialPreset> table = plus.presets(0);
    ASSERT_FALSE(table.empty());
    for (double watts : {0.0, 5.0, 40.0})
        EXPECT_EQ(plus.materials(watts), table) << "asked for " << watts << " W";
}

TEST(MakerModelMaterials, ChoosesTheNearestModule)
{
    struct Case { const char* id; double asked; double module; };
    const Case cases[] = {
        {"acmer-k1", 5, 7},      // |ln(7/5)| is below |ln(3.5/5)|
        {"acmer-k1", 10, 12},
        {"acmer-k1", 1, 2.5},
        {"acmer-s1", 3, 3.5},
        {"longer-ray5", 10, 10},
        {"acmer-x1-ultra", 3, 120}, // one module: always that one
    };
    for (const Case& c : cases) {
        const MakerModel& m = model(c.id);
        std::vector<MaterialPreset> expected = unverifiedV3(c.module);
        for (const MaterialPreset& preset : m.presets(c.module))
            ModulePresets::upsert(expected, preset);
        EXPECT_EQ(m.materials(c.asked), expected) << c.id << " asked for " << c.asked << " W";
        EXPECT_EQ(m.materials(c.asked), m.materials(c.module)) << c.id;
    }
}

TEST(MakerModelMaterials, EmptyModuleListGivesTheTableForZero)
{
    MakerModel m;
    m.table = QStringLiteral("0|A|fill|1|100|1|\n7|B|fill|1|100|1|");
    const std::vector<MaterialPreset> list = m.materials(7);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].material, QStringLiteral("A"));
}

// Every shipped table must be read in full: a line that is skipped is a setting the owner never
// sees.
TEST(MakerModelCatalogue, EveryTableParsesFullyAndCoversEveryModule)
{
    ASSERT_EQ(MachineCatalogue::makerModels().size(), 39u);
    for (const MakerModel& m : MachineCatalogue::makerModels()) {
        const QList<QStringView> lines = QStringView(m.table).split(u'\n', Qt::SkipEmptyParts);
        std::size_t parsed = 0;
        for (double module : m.modules) {
            const std::size_t count = m.presets(module).size();
            EXPECT_GT(count, 0u) << m.id.toStdString() << " has no lines for " << module << " W";
            parsed += count;
        }
        EXPECT_EQ(parsed, static_cast<std::size_t>(lines.size()))
            << m.id.toStdString() << ": some lines do not read or are for a module it does not have";

        std::set<std::pair<double, QString>> seen;
        for (double module : m.modules) {
            for (const MaterialPreset& preset : m.presets(module)) {
                EXPECT_TRUE(seen.insert({module, preset.id()}).second)
                    << m.id.toStdString() << " lists " << preset.id().toStdString() << " twice for " << module << " W";
                EXPECT_GT(preset.powerPercent, 0) << m.id.toStdString() << " " << preset.id().toStdString();
                EXPECT_LE(preset.powerPercent, 100) << m.id.toStdString() << " " << preset.id().toStdString();
                EXPECT_GE(preset.speed, 1) << m.id.toStdString() << " " << preset.id().toStdString();
                EXPECT_GE(preset.passes, 1) << m.id.toStdString() << " " << preset.id().toStdString();
                if (preset.mode == line) {
                    EXPECT_FALSE(preset.lineInterval) << m.id.toStdString() << " " << preset.id().toStdString();
                }
            }
        }
    }
}

TEST(MakerModelCatalogue, ModelsThatShareATableShareItsText)
{
    const std::pair<const char*, const char*> shared[] = {
        {"atomstack-a30-pro", "atomstack-x30-pro"},
        {"atomstack-a40-pro", "atomstack-a40-max"},
        {"atomstack-a40-pro", "atomstack-x40-max"},
        {"atomstack-a5-m50-pro", "atomstack-p7-m40"},
    };
    for (const auto& [a, b] : shared)
        EXPECT_EQ(model(a).table, model(b).table) << a << " and " << b;
}
