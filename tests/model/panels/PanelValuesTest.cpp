// The side panels' logic without a window: the whole-number field's reading, the layer row's
// values, the object list's rows and the machine panel's progress texts.
#include "app/model/machine/MachineProgress.h"
#include "app/model/panels/LabeledValueText.h"
#include "app/model/panels/LayerRowValues.h"
#include "app/model/panels/ObjectListRows.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

namespace kc {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();

// The text isn't parsed as typed: characters other than 0-9 and the point are dropped first, then
// the rest is read, rounded and brought into the range.
TEST(LabeledValueText, ReadsWholeNumbersOutOfWhateverWasTyped)
{
    struct Case {
        QString text;
        std::optional<double> value;
    };
    const LabeledValueText::Range percent{0, 100};
    // Dropping characters gives "1e3" as 13, "-5" as 5 and "1,5" as 15. The point does count:
    // "7.5" rounds to 8 and "1.2" to 1. Two points, a lone point or no digits give no value, and
    // digits of other scripts don't count as digits.
    const Case cases[] = {
        {"75%", 75},   {"7.5", 8},   {"2.5", 3},    {"0.4", 0},     {"-5", 5},     {"1e3", 13},
        {"1,5", 15},   {"250", 100}, {"abc", {}},   {"", {}},       {"1.2.3", {}}, {"1.2", 1},
        {"80.0", 80},  {"٣", {}},    {"5.", 5},     {".5", 1},      {".", {}},     {" 4 2 ", 42},
        {"½", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LabeledValueText::parsedValue(c.text, percent), c.value) << c.text.toStdString();

    // A number outside the range is moved to the nearer bound instead of being refused, unlike
    // text without a number, which gives nothing.
    const LabeledValueText::Range speed{100, 6000};
    EXPECT_EQ(LabeledValueText::parsedValue("1", speed), 100);
    EXPECT_EQ(LabeledValueText::parsedValue("9000", speed), 6000);
    // Crossed bounds (a machine slower than the field's floor) still give the machine's limit.
    EXPECT_EQ(LabeledValueText::parsedValue("500", LabeledValueText::Range{100, 50}), 50);
}

TEST(LabeledValueText, ShowsWholeNumbersAndNothingForValuesThatHaveNone)
{
    struct Case {
        double value;
        QString text;
    };
    // Rounds halves away from zero, so 55.5 shows 56 and -2.5 shows -3. Negative zero must not
    // show as "-0". Infinities, NaN and numbers too large for an integer give an empty text.
    const Case cases[] = {
        {55.5, "56"}, {-2.5, "-3"}, {1200, "1200"}, {0, "0"}, {-0.0, "0"},
        {inf, ""},    {-inf, ""},   {nan, ""},      {1e300, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LabeledValueText::shownText(c.value), c.text) << c.value;
}

TEST(LayerRowValues, DetailLevelMatchesWithinHalfAThousandthOfAMillimetre)
{
    using D = Layer::Detail;
    struct Case {
        double interval;
        std::optional<D> level;
    };
    // The levels lie at 0.07, 0.1 and 0.15 mm. 0.1004 is 0.0004 away from normal and still
    // matches, while 0.1006 is 0.0006 away and counts as custom. NaN matches no level.
    const Case cases[] = {
        {0.1, D::normal}, {0.1004, D::normal}, {0.1006, {}},  {0.15, D::fast},    {0.1494, {}},
        {0.1503, D::fast}, {0.07, D::fine},    {0.0847, {}},  {0.0254, {}},       {nan, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LayerRowValues::detailLevel(c.interval), c.level) << c.interval;
}

TEST(LayerRowValues, LinesPerInchAndTheCustomInterval)
{
    struct Shown {
        double interval;
        long long lpi;
    };
    // Lines per inch are 25.4 / interval, rounded: 25.4 / 0.15 is 169.3 and gives 169. The
    // interval is taken as at least 0.01 mm, so 0.005, zero and NaN all give 2540 and nothing is
    // divided by zero.
    for (const Shown& c : {Shown{0.1, 254}, Shown{0.15, 169}, Shown{0.07, 363}, Shown{0.1006, 252},
                           Shown{0.005, 2540}, Shown{0, 2540}, Shown{nan, 2540}})
        EXPECT_EQ(LayerRowValues::linesPerInch(c.interval), c.lpi) << c.interval;
    EXPECT_EQ(LayerRowValues::customCaption(0.1006), QStringLiteral("Custom: 252 lines per inch"));

    struct Applied {
        double lpi;
        std::optional<double> interval;
    };
    // The other direction, rounded to four decimals: 25.4 / 170 is 0.14941 and gives 0.1494. The
    // line count is first held between 50 and 1000, hence 0.508 for 40, 0 and -5, and 0.0254 for
    // 1200. Infinities and NaN are refused, not moved to a bound.
    for (const Applied& c : {Applied{170, 0.1494}, Applied{169, 0.1503}, Applied{254, 0.1}, Applied{363, 0.07},
                             Applied{300, 0.0847}, Applied{1200, 0.0254}, Applied{40, 0.508}, Applied{0, 0.508},
                             Applied{-5, 0.508}, Applied{inf, {}}, Applied{-inf, {}}, Applied{nan, {}}})
        EXPECT_EQ(LayerRowValues::customLineInterval(c.lpi), c.interval) << c.lpi;
    // A level's own line count must lead back to that level. 25.4 / 363 is 0.06997, which the four
    // decimals turn into 0.07, so the row shows fine and not a custom value.
    EXPECT_EQ(LayerRowValues::detailLevel(*LayerRowValues::customLineInterval(254)), Layer::Detail::normal);
    EXPECT_EQ(LayerRowValues::detailLevel(*LayerRowValues::customLineInterval(363)), Layer::Detail::fine);

    // The preview has three decimals and doesn't apply the limit of 50 lines: 40 shows 25.4 / 40 =
    // 0.635, although customLineInterval gives 0.508 for it. Zero is counted as one line, which
    // avoids a division by zero.
    EXPECT_EQ(LayerRowValues::customPreview(300), QStringLiteral("= 0.085 mm apart"));
    EXPECT_EQ(LayerRowValues::customPreview(40), QStringLiteral("= 0.635 mm apart"));
    EXPECT_EQ(LayerRowValues::customPreview(0), QStringLiteral("= 25.400 mm apart"));
}

TEST(LayerRowValues, NamesKindsAndTitles)
{
    Layer layer;
    for (const auto& [mode, name, caption] : {std::tuple{LayerMode::line, "Cut / score", "Line"},
                                              std::tuple{LayerMode::fill, "Engrave", "Fill"},
                                              std::tuple{LayerMode::image, "Photo", "Image"}}) {
        layer.mode = mode;
        // One layer is used for all modes. Its name must be empty, as the mode's default name is
        // shown just when the layer has none of its own.
        layer.name.clear();
        EXPECT_EQ(LayerRowValues::displayName(layer), QString::fromUtf8(name));
        EXPECT_EQ(LayerRowValues::modeCaption(mode), QString::fromUtf8(caption));
    }
    struct Guide {
        LayerMode mode;
        QString name;
        bool guide;
    };
    // A guide is a line layer named exactly "Guide": another case, a trailing space or another
    // mode makes it an ordinary layer.
    for (const Guide& c : {Guide{LayerMode::line, "Guide", true}, Guide{LayerMode::line, "guide", false},
                           Guide{LayerMode::line, "Guide ", false}, Guide{LayerMode::fill, "Guide", false}}) {
        layer.mode = c.mode;
        layer.name = c.name;
        EXPECT_EQ(LayerRowValues::isGuide(layer), c.guide) << c.name.toStdString();
    }
    // A name of blanks falls back to the mode's default name, so a layer can't end up with a blank
    // one.
    EXPECT_EQ(LayerRowValues::committedName("   ", LayerMode::fill), QStringLiteral("Engrave"));
    EXPECT_EQ(LayerRowValues::committedName("  Top  ", LayerMode::fill), QStringLiteral("Top"));
    // The trimming takes off spaces, tabs and no-break spaces but leaves a line break, so
    // QString::trimmed() would not give this result.
    EXPECT_EQ(LayerRowValues::committedName(QStringLiteral("\u00a0\tTop\n"), LayerMode::fill), QStringLiteral("Top\n"));

    MaterialPreset preset;
    preset.material = QStringLiteral("Basswood");
    preset.powerPercent = 40.9;
    preset.speed = 1200.7;
    // Power and speed are cut, not rounded: 40.9 reads 40 and 1200.7 reads 1200.
    EXPECT_EQ(LayerRowValues::presetTitle(preset), QStringLiteral("Basswood — 40% @ 1200"));

    // The range starts at 100 and ends at the machine's top speed. For a machine limited to 80 the
    // bounds cross and the upper one wins, so both 50 and 5 give 80.
    EXPECT_EQ(LabeledValueText::parsedValue("9000", LayerRowValues::speedRange(6000)), 6000);
    EXPECT_EQ(LabeledValueText::parsedValue("50", LayerRowValues::speedRange(6000)), 100);
    EXPECT_EQ(LabeledValueText::parsedValue("50", LayerRowValues::speedRange(80)), 80);
    EXPECT_EQ(LabeledValueText::parsedValue("5", LayerRowValues::speedRange(80)), 80);
}

// Items A, B (group g), C, D (group g).
struct ListFixture {
    ListFixture()
    {
        for (const char* name : {"A", "B", "C", "D"}) {
            JobItem item;
            item.id = QUuid::createUuid();
            item.name = QString::fromLatin1(name);
            // Sizes with a fraction, so that the size texts show whether they cut or round.
            item.width = 49.9;
            item.height = 20.2;
            design.items.push_back(item);
        }
        // C stands between the two members, so the tests also cover a group whose items aren't
        // next to each other in the document.
        design.items[1].groupID = group;
        design.items[3].groupID = group;
    }
    // Turns the rows into short names that can be compared at once: "g" for a group row, and two
    // leading spaces for an indented item.
    std::vector<QString> rowNames(const QSet<QUuid>& open) const
    {
        std::vector<QString> names;
        for (const ObjectListRows::Row& row : ObjectListRows::rows(design, open)) {
            if (row.kind == ObjectListRows::Row::Kind::group)
                names.push_back(QStringLiteral("g"));
            else
                names.push_back((row.indented ? QStringLiteral("  ") : QString()) + design.items[row.item].name);
        }
        return names;
    }
    Document design;
    // Member initialisers run before the constructor's body, so the id exists when B and D receive
    // it.
    QUuid group = QUuid::createUuid();
};

TEST(ObjectListRows, GroupsStandAtTheirFirstMemberAndListTheirMembersWhenOpen)
{
    ListFixture list;
    // The group row takes B's place, and D, which comes after C in the document, gets no row of
    // its own. When open, both members follow the group row directly, which moves D ahead of C.
    EXPECT_EQ(list.rowNames({}), (std::vector<QString>{"A", "g", "C"}));
    EXPECT_EQ(list.rowNames({list.group}), (std::vector<QString>{"A", "g", "  B", "  D", "C"}));
    EXPECT_TRUE(ObjectListRows::rows(Document(), {}).empty());

    const std::vector<ObjectListRows::Row> rows = ObjectListRows::rows(list.design, {});
    // The prefix keeps group ids apart from item ids, which are the bare UUID in upper case.
    EXPECT_EQ(rows[1].id(), QStringLiteral("group-") + list.group.toString(QUuid::WithoutBraces).toUpper());
    EXPECT_EQ(rows[0].id(), list.design.items[0].id.toString(QUuid::WithoutBraces).toUpper());
}

TEST(ObjectListRows, HiddenSelectedSizesAndToggles)
{
    ListFixture list;
    // Must be a copy: the vector returned by rows() is gone at the end of the statement. The same
    // row is used below while the items change, so the answers have to come from the document
    // passed in.
    const ObjectListRows::Row group = ObjectListRows::rows(list.design, {})[1];
    EXPECT_FALSE(ObjectListRows::allHidden(list.design, group));
    // One hidden member out of two is not enough.
    list.design.items[1].hidden = true;
    EXPECT_FALSE(ObjectListRows::allHidden(list.design, group));
    list.design.items[3].hidden = true;
    EXPECT_TRUE(ObjectListRows::allHidden(list.design, group));

    // Both measures are cut to whole millimetres, so 120.99 reads 120.
    EXPECT_EQ(ObjectListRows::sizeText(49.9, 20.2), QStringLiteral("49×20 mm"));
    EXPECT_EQ(ObjectListRows::sizeText(120.99, 45), QStringLiteral("120×45 mm"));
    // The group's size is that of the box round its members: from B's left edge at 0 to D's right
    // edge at 100 + 49.9 = 149.9, shown as 149.
    list.design.items[3].x = 100;
    EXPECT_EQ(ObjectListRows::groupSizeText(list.design, group), QStringLiteral("149×20 mm"));

    // The sets hold indexes into the document's items. Other selected items don't matter, but both
    // 1 and 3 must be there.
    EXPECT_FALSE(ObjectListRows::allSelected(group, {1}));
    EXPECT_FALSE(ObjectListRows::allSelected(group, {0, 2, 3}));
    EXPECT_TRUE(ObjectListRows::allSelected(group, {1, 3}));
    EXPECT_TRUE(ObjectListRows::allSelected(group, {0, 1, 2, 3}));
    // A row without contents counts as not selected, although "all of none" would be true in a
    // plain loop.
    EXPECT_FALSE(ObjectListRows::allSelected(ObjectListRows::Row{}, {0, 1}));

    const QUuid a = list.design.items[0].id;
    const QUuid b = list.design.items[1].id;
    const QUuid d = list.design.items[3].id;
    struct Case {
        ItemIDs selected;
        QUuid clicked;
        ItemIDs after;
        std::optional<QUuid> primary;
    };
    // A click on a selected item takes it out and leaves no primary item. A click on an unselected
    // one adds it to the others and makes it the primary.
    for (const Case& c : {Case{{a}, a, {}, std::nullopt}, Case{{b, d}, a, {a, b, d}, a}, Case{{}, a, {a}, a}}) {
        const ObjectListRows::Toggle toggle = ObjectListRows::toggled(c.selected, c.clicked);
        EXPECT_EQ(toggle.ids, c.after);
        EXPECT_EQ(toggle.primary, c.primary);
    }
}

TEST(MachineProgress, PercentAndTimeLeft)
{
    using namespace std::chrono;
    // The present time is passed in as start plus the elapsed time, so the test doesn't have to
    // wait.
    const Clock::TimePoint start{};
    struct Case {
        JobState job;
        std::optional<Clock::TimePoint> started;
        Clock::Duration elapsed;
        std::optional<QString> percent;
        std::optional<QString> timeLeft;
    };
    // The time left is elapsed × (1 - f) / f, shown when f is above 0.02 and the start is known.
    // For 201 of 10000 after 10 s that is 10 × 0.9799 / 0.0201, about 488 s or 8 min 8 s. At 5 of
    // 4 it would be negative and is held at 0. A total of zero gives no progress, which avoids a
    // division by zero.
    const Case cases[] = {
        {JobState::running(1, 3), start, seconds(0), "33%", "· about 0 s left"},
        {JobState::running(2, 100), start, seconds(10), "2%", std::nullopt},       // f exactly 0.02
        {JobState::running(201, 10000), start, seconds(10), "2%", "· about 8 min 8 s left"},
        {JobState::running(1, 3), std::nullopt, seconds(10), "33%", std::nullopt},
        {JobState::running(0, 0), start, seconds(10), std::nullopt, std::nullopt},
        {JobState::running(5, 4), start, seconds(10), "125%", "· about 0 s left"},
        {JobState::running(20, 100), start, seconds(50), "20%", "· about 3 min 20 s left"},
        {JobState::paused(), start, seconds(10), std::nullopt, std::nullopt},
        {JobState::framing(), start, seconds(10), std::nullopt, std::nullopt},
        {JobState::idle(), start, seconds(10), std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto shown = MachineProgress::progress(c.job, c.started, start + c.elapsed);
        // Stops the test on a mismatch, because the expected percent is dereferenced below
        // whenever progress is shown.
        ASSERT_EQ(shown.has_value(), c.percent.has_value()) << c.job.sent << "/" << c.job.total;
        if (!shown)
            continue;
        EXPECT_EQ(shown->percent, *c.percent);
        EXPECT_EQ(shown->timeLeft, c.timeLeft) << c.job.sent << "/" << c.job.total;
    }
    // The fraction stays unrounded, unlike the percent text.
    EXPECT_NEAR(MachineProgress::progress(JobState::running(1, 3), start, start)->fraction, 1.0 / 3, 1e-12);

    GrblStatus status;
    status.stateText = QStringLiteral("Idle");
    status.machineX = 12;
    status.machineY = 40.45;
    // Coordinates have one decimal, also for whole numbers: 12 reads 12.0.
    EXPECT_EQ(MachineProgress::statusLine(status), QStringLiteral("Idle  ·  X 12.0  Y 40.5"));
}

} // namespace
} // namespace kc
