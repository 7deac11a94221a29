#pragma once

#include <QString>

namespace kc {

// A number of seconds as the console says it: "59 s", "2 min 5 s", "60 min 0 s" (no hours).
// Whole seconds, halves away from zero; a number that is not finite or beyond a 64-bit count is
// held at the nearest count that is (not-a-number gives "0 s").
QString formatDuration(double seconds);

} // namespace kc
