#include "LaserCore/machine/MotionClock.h"

#include "LaserCore/base/NumberText.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

namespace kc {

namespace {

constexpr double longestWait = 1e9; // s, about 30 years

std::optional<double> wordValue(std::string_view text)
{
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    const auto value = NumberText::parseDouble(text);
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    return value;
}

} // namespace

void MotionClock::advance(std::string_view line, Clock::TimePoint now)
{
    lastMoveSeconds = 0;
    std::string upper(line);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }

    std::optional<double> targetX;
    std::optional<double> targetY;
    std::string_view rest(upper);
    while (!rest.empty()) {
        const std::size_t space = rest.find(' ');
        const std::string_view word = rest.substr(0, space);
        rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
        if (word.empty())
            continue;
        const auto value = wordValue(word.substr(1));
        if (!value)
            continue;
        switch (word.front()) {
        case 'G':
            if (*value == 0)
                rapid = true;
            else if (*value == 1 || *value == 2 || *value == 3)
                rapid = false;
            break;
        case 'X': targetX = *value; break;
        case 'Y': targetY = *value; break;
        case 'F':
            if (*value > 0)
                feed = *value;
            break;
        default: break;
        }
    }

    // An offset ("G92 …") or a jog or setting ("$…") moves nothing this clock can follow.
    const bool notAMove = line.starts_with("G92") || line.starts_with("$");
    if ((!targetX && !targetY) || notAMove)
        return;
    const double toX = targetX.value_or(x);
    const double toY = targetY.value_or(y);
    const double distance = std::hypot(toX - x, toY - y);
    x = toX;
    y = toY;
    const double seconds = distance / (rapid ? rapidFeed : feed) * 60;
    // A move from a hostile file can be endless; the clock stops at the longest wait a time point
    // can hold without overflowing, however many such lines follow.
    lastMoveSeconds = std::min(seconds, longestWait);
    busyUntil = std::min(std::max(busyUntil, now) + Clock::fromSeconds(seconds), now + Clock::fromSeconds(longestWait));
}

double MotionClock::timeoutFor(std::string_view line, Clock::TimePoint now, double marginSeconds)
{
    const double ahead = Clock::toSeconds(busyUntil - now);
    advance(line, now);
    return std::max(ahead, 0.0) + marginSeconds + lastMoveSeconds;
}

} // namespace kc
