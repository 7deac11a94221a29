/*
 * Checks the order, the brand grouping and the row texts of the list of built-in lasers. Ordering
 * and formatting are tried on small made-up profiles, where every expected string can be written
 * out, and then on the real catalogue, where the tests check rules instead of full contents. Some
 * details are looked up by profile id, so the id a test chooses decides whether the profile's own
 * values or the catalogue's are shown.
 */
#include "app/model/lasers/BuiltInLasers.h"

#include "LaserCore/profiles/MachineCatalogue.h"
#include "LaserCore/profiles/MakerModel.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kc {
namespace {

using namespace BuiltInLasers;

// No brand is set here: it is derived from the display name, so "Quorvane Q1" belongs to Quorvane
// and "Solo" is its own brand. Without watts and with a focus gap of 0, the row shows only the
// bed.
MachineProfile profile(const QString& id, const QString& displayName, double width = 300, double height = 200,
                       std::optional<double> watts = std::nullopt, double focusGap = 0)
{
    MachineProfile made;
    made.id = id;
    made.displayName = displayName;
    made.workWidth = width;
    made.workHeight = height;
    made.laserWatts = watts;
    made.focusGapMM = focusGap;
    return made;
}

QStringList ids(const std::vector<MachineProfile>& profiles)
{
    QStringList result;
    for (const MachineProfile& p : profiles)
        result.append(p.id);
    return result;
}

TEST(BuiltInLasers, SortsByBrandRankKeepingTheCatalogueOrderWithinARank)
{
    // Brands are interleaved on purpose. Ranked ones move to the front, while z1, acmer-lower,
    // solo and z2 share the last rank and keep this order.
    const std::vector<MachineProfile> catalogue{
        profile("z1", "Zeta One"),     profile("l1", "Longer Ray"),   profile("acmer-lower", "Acmer S9"),
        profile("q1", "Quorvane Q1"),  profile("a1", "ACMER P1"),     profile("solo", "Solo"),
        profile("at1", "Atomstack A1"), profile("q2", "Quorvane Q2"), profile("z2", "Zeta Two"),
        profile("a2", "ACMER P2"),
    };
    const std::vector<MachineProfile> list = builtInLaserList(catalogue);
    EXPECT_EQ(ids(list), (QStringList{"q1", "q2", "a1", "a2", "at1", "l1", "z1", "acmer-lower", "solo", "z2"}));

    QStringList groups;
    // Grouping also joins profiles that are not neighbours: z2 stands after solo in the list but
    // goes into the Zeta group, at the place of z1.
    for (const BrandGroup& group : brandGroups(list))
        groups.append(group.brand + ":" + ids(group.profiles).join(","));
    EXPECT_EQ(groups, (QStringList{"Quorvane:q1,q2", "ACMER:a1,a2", "Atomstack:at1", "Longer:l1", "Zeta:z1,z2",
                                   "Acmer:acmer-lower", "Solo:solo"}))
        << "unranked brands keep the order of their first profile; \"Acmer\" is not ACMER";
}

TEST(BuiltInLasers, BrandRanksAreExact)
{
    EXPECT_EQ(brandRank("Quorvane"), 0);
    EXPECT_EQ(brandRank("ACMER"), 1);
    EXPECT_EQ(brandRank("Atomstack"), 2);
    EXPECT_EQ(brandRank("Longer"), 3);
    // Every brand outside the ranked four gets rank 4, and a difference in case is enough to fall
    // there.
    EXPECT_EQ(brandRank("Acmer"), 4);
    EXPECT_EQ(brandRank("longer"), 4);
}

TEST(BuiltInLasers, RealCatalogueIsSortedStablyByRank)
{
    const std::vector<MachineProfile>& pickable = MachineCatalogue::pickable();
    const std::vector<MachineProfile> list = builtInLaserList();
    ASSERT_EQ(list.size(), pickable.size());
    for (std::size_t i = 1; i < list.size(); ++i) {
        const int before = brandRank(list[i - 1].brand());
        const int after = brandRank(list[i].brand());
        ASSERT_LE(before, after) << i;
        if (before == after) {
            // Looks a profile up by equality, so the strict comparison below holds only if the
            // catalogue has no two equal profiles: both would be found at the first one's
            // position.
            const auto position = [&](const MachineProfile& p) {
                return std::find(pickable.begin(), pickable.end(), p) - pickable.begin();
            };
            EXPECT_LT(position(list[i - 1]), position(list[i])) << "ties keep the catalogue order";
        }
    }
    EXPECT_EQ(list.front().brand(), "Quorvane");
}

TEST(BuiltInLasers, RowTitleRenamesOnlyTheV3)
{
    const MachineProfile& v3 = MachineCatalogue::quorvaneV3();
    EXPECT_EQ(builtInRowTitle(v3), "Quorvane V3 / V3-E");
    EXPECT_NE(v3.displayName, "Quorvane V3 / V3-E") << "the pick menu keeps the display name";
    EXPECT_EQ(builtInRowTitle(MachineCatalogue::acmerS2()), MachineCatalogue::acmerS2().displayName);
}

TEST(BuiltInLasers, RowDetailsOfSyntheticProfiles)
{
    struct Case {
        const char* what;
        MachineProfile profile;
        QString details;
    };
    // The x- ids keep these rows on the profile's own values. Numbers are rounded to a tenth and a
    // trailing zero is dropped: 400.04 becomes 400, 400.05 becomes 400.1, and a focus of 2.25
    // becomes 2.3. A laserWatts value of 1064 is shown as 1W IR, not as a wattage.
    const Case cases[] = {
        {"bed, module, focus", profile("x-1", "X One", 400, 410, 10, 3), "400 × 410 mm bed · 10W laser · focus 3 mm"},
        {"400.04 and 400.05", profile("x-2", "X Two", 400.04, 400.05), "400 × 400.1 mm bed"},
        {"infrared wattage", profile("x-3", "X Three", 100, 100, 1064), "100 × 100 mm bed · 1W IR laser"},
        {"focus rounded to a tenth", profile("x-4", "X Four", 100, 100, std::nullopt, 2.25), "100 × 100 mm bed · focus 2.3 mm"},
        {"no focus for 0", profile("x-5", "X Five", 100.5, 100), "100.5 × 100 mm bed"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(builtInRowDetails(c.profile), c.details) << c.what;
}

TEST(BuiltInLasers, RowDetailsFromTheCatalogue)
{
    // Module choices come by id: the ACMER S2 offers four.
    MachineProfile s2 = profile("acmer-s2", "ACMER S2", 400, 410, 12, 3);
    // The list found for the id takes the place of the profile's own 12 W.
    EXPECT_EQ(builtInRowDetails(s2), "400 × 410 mm bed · 4W, 7W, 12W, 20W modules · focus 3 mm");

    // The V3's choices hold the infrared module, labelled as such.
    const QString v3 = builtInRowDetails(MachineCatalogue::quorvaneV3());
    EXPECT_TRUE(v3.contains("1W IR")) << v3.toStdString();
    EXPECT_TRUE(v3.contains(" modules")) << v3.toStdString();

    // A maker model whose bed is not published has no bed part.
    const auto& models = MachineCatalogue::makerModels();
    const auto unpublished = std::find_if(models.begin(), models.end(),
                                          [](const MachineProfile::MakerModel& m) { return !m.bed; });
    ASSERT_NE(unpublished, models.end());
    // The helper still fills in its default bed of 300 by 200, so the missing bed part shows that
    // the maker model's unpublished bed wins over the profile's numbers.
    EXPECT_FALSE(builtInRowDetails(profile(unpublished->id, "Some Laser")).contains("bed"));
    // Only a model without module choices can have an empty row, and which model is found first
    // depends on the catalogue.
    if (!MachineCatalogue::laserWattsChoices(unpublished->id)) {
        EXPECT_EQ(builtInRowDetails(profile(unpublished->id, "Some Laser")), "") << "no part at all";
    }
}

} // namespace
} // namespace kc
