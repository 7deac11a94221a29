/*
 * Checks how a defaults store reads values back by type. A reader asked for another type than the
 * stored one does not convert: the optional readers return nullopt and the plain ones 0 or false,
 * just as for a missing key.
 */
#include "tests/support/MemoryDefaults.h"

#include <gtest/gtest.h>

#include <limits>

namespace kc {
namespace {

using test::MemoryDefaults;

TEST(DefaultsReads, ValuesKeepTheirTypes)
{
    MemoryDefaults defaults;
    defaults.setString("text", "0.25");
    defaults.setDouble("one", 1);
    defaults.setBool("yes", true);

    EXPECT_EQ(defaults.numberObject("text"), std::nullopt) << "text is not a number";
    // The text "0.25" is not parsed as a number, so the plain reader falls back to 0.
    EXPECT_EQ(defaults.doubleValue("text"), 0.0);
    EXPECT_EQ(defaults.boolObject("one"), std::nullopt) << "a number is not a Bool";
    EXPECT_FALSE(defaults.boolValue("one"));
    EXPECT_EQ(defaults.numberObject("yes"), std::nullopt);
    EXPECT_EQ(defaults.string("text"), QString("0.25"));
    EXPECT_EQ(defaults.string("missing"), std::nullopt);
    EXPECT_FALSE(defaults.boolValue("missing"));
    EXPECT_EQ(defaults.doubleValue("missing"), 0.0);
}

TEST(DefaultsReads, IntegerObjectsConvertOnlyWholeNumbers)
{
    struct Case {
        double stored;
        std::optional<qint64> read;
    };
    // 2.5 has a fraction. 1e300 is whole but far above the largest qint64, about 9.2e18, so it
    // gives nullopt instead of an overflowing conversion.
    const Case cases[] = {
        {3.0, 3}, {-2.0, -2}, {2.5, std::nullopt}, {1e300, std::nullopt}, {0.0, 0},
    };
    for (const Case& c : cases) {
        MemoryDefaults defaults;
        defaults.setDouble("n", c.stored);
        EXPECT_EQ(defaults.integerObject("n"), c.read) << "stored " << c.stored;
    }
}

TEST(DefaultsReads, NonFiniteNumbersAreNotStored)
{
    MemoryDefaults defaults;
    // Stored first to show that the NaN and the infinity written next leave the old value in place
    // and do not remove it.
    defaults.setDouble("n", 2);
    defaults.setDouble("n", std::numeric_limits<double>::quiet_NaN());
    defaults.setDouble("n", std::numeric_limits<double>::infinity());
    EXPECT_EQ(defaults.numberObject("n"), 2.0);
}

} // namespace
} // namespace kc
