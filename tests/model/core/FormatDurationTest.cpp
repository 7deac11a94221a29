/*
 * Runs formatDuration over one table of inputs and compares the text exactly. Halves round away
 * from zero, so 59.5 becomes 60 and carries into "1 min 0 s", while -1.5 becomes "-2 s". Negative
 * times stay in seconds.
 */
#include "app/model/core/FormatDuration.h"

#include <gtest/gtest.h>

#include <limits>

namespace kc {
namespace {

TEST(FormatDuration, WholeSecondsThenMinutesAndSecondsWithoutHours)
{
    constexpr double infinity = std::numeric_limits<double>::infinity();
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {0, "0 s"},
        {59.4, "59 s"},
        {59.5, "1 min 0 s"},
        {125, "2 min 5 s"},
        {3600, "60 min 0 s"},
        {2.5, "3 s"},
        {-0.4, "0 s"},
        {-1.5, "-2 s"},
        {-125, "-125 s"},
        {std::numeric_limits<double>::quiet_NaN(), "0 s"},
        // Held at the largest count: 9223372036854775807 s.
        {infinity, "153722867280912930 min 7 s"},
        {1e300, "153722867280912930 min 7 s"},
        {-infinity, "-9223372036854775808 s"},
    };
    // The trace names the failing input, since the loop reports the same source line for each
    // case.
    for (const auto& item : cases) {
        SCOPED_TRACE(item.seconds);
        EXPECT_EQ(formatDuration(item.seconds), QString::fromLatin1(item.text));
    }
}

} // namespace
} // namespace kc
