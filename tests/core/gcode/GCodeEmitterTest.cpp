#include "LaserCore/gcode/FormatNumber.h"
#include "LaserCore/gcode/GCodeEmitter.h"

#include "GCodeFixtures.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <charconv>
#include <cmath>
#include <limits>
#include <random>
#include <string>

using namespace kc;
using kc::fixtures::lines;

TEST(FormatNumber, RoundsToThousandthsAndDropsTrailingZeros)
{
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {12, "12"},       {12.5, "12.5"},     {0.1235, "0.124"}, {2.0004, "2"},      {-3.25, "-3.25"},
        {0.00049, "0"},   {1500, "1500"},     {-0.0, "0"},       {-0.0004, "0"},     {-0.0005, "-0.001"},
        {0.0005, "0.001"}, {100.1, "100.1"},  {-7, "-7"},        {1234567.125, "1234567.125"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatNumber(c.value), c.text) << "value " << c.value;
}

// The reference form: the rounded value printed with three decimals, trailing zeros dropped.
static std::string threeDecimals(double value)
{
    const double rounded = std::round(value * 1000) / 1000;
    if (rounded == std::trunc(rounded)) {
        if (rounded == 0)
            return "0";
        char buffer[400];
        const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, rounded, std::chars_format::fixed, 0);
        return std::string(buffer, end);
    }
    char buffer[400];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, rounded, std::chars_format::fixed, 3);
    while (end[-1] == '0')
        --end;
    return std::string(buffer, end);
}

TEST(FormatNumber, MatchesThreeDecimalsAcrossMagnitudes)
{
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> unit(-1, 1);
    for (int i = 0; i < 20000; ++i) {
        const double value = unit(random) * std::pow(10.0, i % 16 - 3);
        ASSERT_EQ(formatNumber(value), threeDecimals(value)) << "value " << value;
    }
    for (double value : {-0.5, 0.9995, -999.9996, 1e12 + 0.125, 4.5e12 + 0.001, 1e13, -2e15, 9.5e15})
        EXPECT_EQ(formatNumber(value), threeDecimals(value)) << "value " << value;
}

TEST(FormatNumber, ANumberGCodeCannotCarryIsAnErrorNotText)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    for (const double value : {nan, -nan, inf, -inf, 1.7e308, -1.7976931348623157e308, 1e306}) {
        EXPECT_FALSE(isWritableNumber(value)) << value;
        EXPECT_THROW(formatNumber(value), UnwritableNumber) << value;
    }
    EXPECT_TRUE(isWritableNumber(1e300));
    EXPECT_EQ(formatNumber(1e300).find_first_of("eEnN"), std::string::npos) << "fixed notation, however long";
}

TEST(FormatNumber, IgnoresTheLocale)
{
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = previous ? previous : "C";
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr)
        std::setlocale(LC_NUMERIC, "fr_FR.UTF-8");
    EXPECT_EQ(formatNumber(12.5), "12.5");
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(GCodeEmitter, PowerBecomesSClampedAndRoundedHalfAway)
{
    const GCodeEmitter emitter(1000, 6000);
    EXPECT_EQ(emitter.sValue(80), 800);
    EXPECT_EQ(emitter.sValue(33.33), 333);
    EXPECT_EQ(emitter.sValue(150), 1000);
    EXPECT_EQ(emitter.sValue(120), 1000);
    EXPECT_EQ(emitter.sValue(-5), 0);
    EXPECT_EQ(emitter.sValue(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(GCodeEmitter(255, 6000).sValue(50), 128) << "127.5 rounds away from zero";
}

TEST(GCodeEmitter, WritesOnlyTheWordsThatChange)
{
    GCodeEmitter emitter(1000, 6000);
    emitter.travel({10, 5});
    emitter.cut({30, 5}, 800, 1500);
    emitter.cut({30, 15}, 800, 1500);
    emitter.cut({30, 15}, 800, 1500); // already there: nothing
    emitter.cut({10, 15}, 500, 1500);
    emitter.cut({10, 5}, 500, 1000);
    emitter.add("M4 S0");             // forgets the power, keeps the feed
    emitter.cut({20, 5}, 500, 1000);
    emitter.travel({20, 5});          // already there: nothing
    emitter.travel({0, 5});
    emitter.cut({0, 0}, 500, 1000);
    EXPECT_EQ(lines(emitter.lines()),
              fixtures::slashed("G0 X10 Y5 / G1 X30 S800 F1500 / Y15 / X10 S500 / Y5 F1000 / M4 S0 / X20 S500 / "
                               "G0 X0 / G1 Y0"));
    EXPECT_EQ(emitter.position(), Point2(0, 0));
    EXPECT_EQ(emitter.feed(), 1000);
    EXPECT_EQ(emitter.power(), 500);
    EXPECT_EQ(emitter.motion(), GCodeEmitter::Motion::linear);
}

TEST(GCodeEmitter, ATinyCutKeepsOnlyTheWordsThatChanged)
{
    GCodeEmitter emitter(1000, 6000);
    emitter.cut({0.0001, 0}, 100, 600); // "G1" written, no axis word changes
    emitter.cut({0.0002, 0}, 200, 600); // motion omitted: begins with a space
    emitter.cut({0.0003, 0}, 200, 600); // nothing changed: an empty line
    EXPECT_EQ(lines(emitter.lines()), (std::vector<std::string>{"G1 S100 F600", " S200", ""}));
}

TEST(GCodeEmitter, RefusesAMoveItCannotWriteAndKeepsItsState)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    GCodeEmitter emitter(1000, 6000);
    emitter.travel({10, 5});
    EXPECT_THROW(emitter.travel({nan, 10}), UnwritableNumber);
    EXPECT_THROW(emitter.cut({20, nan}, 500, 1000), UnwritableNumber);
    EXPECT_THROW(emitter.cut({20, 5}, 500, 1.7e308), UnwritableNumber);
    EXPECT_THROW(emitter.cut({std::numeric_limits<double>::infinity(), 5}, 500, 1000), UnwritableNumber);
    emitter.cut({20, 5}, 500, 1000);
    EXPECT_EQ(lines(emitter.lines()), fixtures::slashed("G0 X10 Y5 / G1 X20 S500 F1000"));
}

TEST(GCodeEmitter, EstimatesTravelAtTheRapidFeedAndCutsAtTheirFeed)
{
    GCodeEmitter emitter(1000, 6000);
    emitter.travel({30, 40});          // 50 mm at 6000 mm/min: 0.5 s
    emitter.cut({30, 10}, 100, 1800);  // 30 mm at 1800 mm/min: 1 s
    EXPECT_DOUBLE_EQ(emitter.seconds(), 1.5);
}

TEST(GCodeEmitter, CommentsLoseEveryControlCharacter)
{
    GCodeEmitter emitter(1000, 6000);
    emitter.comment(QStringLiteral("Layer: Cut\nM3 S1000\r\x0b\x7f") + QChar(0x85) + QChar(0x2028) + QStringLiteral("G1 X5"));
    ASSERT_EQ(emitter.lines().size(), 1u);
    EXPECT_EQ(emitter.lines()[0], "; Layer: CutM3 S1000G1 X5");
    EXPECT_FALSE(emitter.power().has_value()) << "a comment is not a laser command";
}

TEST(GCodeEmitter, CommentsArePlainAscii)
{
    struct Case {
        QString text;
        const char* line;
    };
    const Case cases[] = {
        {QStringLiteral("Cut \u2014 Line 80% @ 1500 mm/min \u00D7 2"), "; Cut - Line 80% @ 1500 mm/min x 2"},
        {QStringLiteral("\u00DCber \u00DAvod"), "; Uber Uvod"},
        {QStringLiteral("Cafe\u0301 na\u00EFve \u0130"), "; Cafe naive I"},
        {QStringLiteral("Logo\u2122"), "; Logo?"},
        {QStringLiteral("\u201CHi\u201D \u2018there\u2019 \u00ABok\u00BB 5\u20132 \u22121"),
         "; \"Hi\" 'there' \"ok\" 5-2 -1"},
        {QStringLiteral("Rocket \U0001F680\uFE0F"), "; Rocket ?"},
        {QStringLiteral("Family \U0001F468\u200D\U0001F469\u200D\U0001F467 flag \U0001F1E9\U0001F1EA"),
         "; Family ? flag ?"},
        {QStringLiteral("Stra\u00DFe \u4E2D\u6587 \uD55C"), "; Stra?e ?? ?"},
        {QStringLiteral("\u0301Mark \u200Einvisible\u00AD\uFEFF"), "; ?Mark invisible"},
    };
    for (const Case& c : cases) {
        GCodeEmitter emitter(1000, 6000);
        emitter.comment(c.text);
        ASSERT_EQ(emitter.lines().size(), 1u);
        EXPECT_EQ(emitter.lines()[0], c.line) << c.text.toStdString();
    }
}

TEST(GCodeEmitter, AddedLinesArePlainAsciiToo)
{
    GCodeEmitter emitter(1000, 6000);
    emitter.add("; Paused after \xC3\x9C" "ber \xE2\x80\x94 resume");
    emitter.add("M4 S0");
    EXPECT_EQ(lines(emitter.lines()), (std::vector<std::string>{"; Paused after Uber - resume", "M4 S0"}));
}

TEST(FormatNumber, ThousandthsRoundHalvesAwayFromZeroAtEveryMagnitude)
{
    std::vector<double> values = {0.0005, -0.0005, 0.0004999999999999999, 2.0005, -2.0005, 1e12 + 0.0005,
                                  3.999e12 + 0.0005, 4.0e12 + 0.0005, 4.5e12, -4.5e12 - 0.0005, 9e15, -0.0,
                                  std::nextafter(0.0005, 1.0), std::nextafter(-0.0005, -1.0)};
    std::mt19937_64 random(5);
    std::uniform_int_distribution<long long> whole(-5'000'000'000'000'000, 5'000'000'000'000'000);
    for (int i = 0; i < 5000; ++i)
        values.push_back((static_cast<double>(whole(random) >> (i % 50)) + 0.5) / 1000);
    for (const double value : values)
        EXPECT_EQ(thousandths(value), std::round(value * 1000)) << "value " << value;
}

// Raster lines stop at places whose words are worked out once; cutting to them writes exactly
// what cutting to the same points does.
TEST(GCodeEmitter, CutsToStopsWriteWhatCutsToTheSamePointsWrite)
{
    struct Case {
        const char* name;
        bool alongY;
        double start;
        double step;
        std::vector<std::pair<int, int>> cuts; // stop, S
    };
    const Case cases[] = {
        {"along X, rightwards", false, 10, 0.07, {{2, 0}, {5, 600}, {6, 0}, {9, 600}, {9, 600}, {12, 0}}},
        {"along X, leftwards", false, 310, -0.069995, {{0, 0}, {1, 300}, {4, 300}, {7, 0}}},
        {"along Y, a step below the format's resolution", true, 5, 0.0002, {{0, 0}, {1, 100}, {2, 200}, {4, 200}}},
        {"along Y, downwards", true, 400.0005, -0.1, {{3, 0}, {3, 0}, {8, 1000}, {0, 0}}},
    };
    for (const Case& c : cases) {
        GCodeEmitter byPoints(1000, 6000);
        GCodeEmitter byStops(1000, 6000);
        const GCodeEmitter::Stops stops(c.alongY, c.start, c.step, 12);
        const double across = 20.0004;
        for (GCodeEmitter* emitter : {&byPoints, &byStops}) {
            emitter->add("M4 S0");
            emitter->travel(c.alongY ? Point2{across, c.start} : Point2{c.start, across});
        }
        for (const auto& [k, s] : c.cuts) {
            const double value = c.start + k * c.step;
            byPoints.cut(c.alongY ? Point2{across, value} : Point2{value, across}, s, 3000);
            byStops.cutTo(stops, k, s, 3000);
            EXPECT_EQ(stops.value(k), value) << c.name;
        }
        EXPECT_EQ(byStops.lines(), byPoints.lines()) << c.name << "\n" << byStops.lines().text().toStdString();
        EXPECT_EQ(byStops.seconds(), byPoints.seconds()) << c.name;
        EXPECT_EQ(byStops.position(), byPoints.position()) << c.name;
        EXPECT_EQ(byStops.power(), byPoints.power()) << c.name;
        EXPECT_EQ(byStops.motion(), byPoints.motion()) << c.name;
        // Later moves go on from the same place, printed the same way.
        byPoints.cut({1, 1}, 0, 3000);
        byStops.cut({1, 1}, 0, 3000);
        EXPECT_EQ(byStops.lines(), byPoints.lines()) << c.name;
    }
}
