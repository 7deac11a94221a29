#include "app/model/panels/LabeledValueText.h"

#include "LaserCore/base/NumberText.h"
#include "LaserCore/base/Rounding.h"

#include <QList>

#include <algorithm>
#include <cmath>

namespace kc::LabeledValueText {

std::optional<double> parsedValue(const QString& text, Range range)
{
    std::string kept;
    kept.reserve(std::size_t(text.size()));
    // By code point, so that number characters outside the basic plane are kept too, and then
    // refused by the reading below like any digit of another script.
    for (const char32_t c : text.toUcs4()) {
        if (c == U'.') {
            kept.push_back('.');
        } else if (QChar::isDigit(c) || QChar::isNumber(c)) {
            if (c >= U'0' && c <= U'9')
                kept.push_back(char(c));
            else
                return std::nullopt;
        }
    }
    if (kept.empty() || std::count(kept.begin(), kept.end(), '.') > 1 || kept == ".")
        return std::nullopt;
    // "5." and ".5" read as decimals do; the reader wants a digit on both sides.
    if (kept.front() == '.')
        kept.insert(kept.begin(), '0');
    if (kept.back() == '.')
        kept.pop_back();
    const std::optional<double> read = NumberText::parseDouble(kept);
    if (!read || !std::isfinite(*read))
        return std::nullopt;
    const double rounded = roundHalfAwayFromZero(*read);
    // Lower bound first, then upper: a range whose bounds cross still gives a value (its upper
    // bound) instead of leaving the result undefined.
    return std::min(std::max(rounded, range.lower), range.upper);
}

QString shownText(double value)
{
    const std::optional<std::int64_t> whole = checkedRound<std::int64_t>(value);
    if (!whole)
        return QString();
    return NumberText::toQString(NumberText::integer(*whole));
}

} // namespace kc::LabeledValueText
