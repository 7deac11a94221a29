#include "LaserCore/document/DesignValues.h"

#include "LaserCore/base/NumberText.h"

#include <cmath>
#include <cstdint>

namespace kc::DesignValues {

using JsonFields::Path;
using JsonFields::ReadError;

namespace {

// Whole numbers in digits ("1000000000"), others in their shortest form ("1e+308", "0.01").
QString number(double value)
{
    if (value == std::trunc(value) && std::abs(value) < 1e15)
        return NumberText::toQString(NumberText::integer(std::int64_t(value)));
    return NumberText::toQString(NumberText::shortest(value));
}

// "The power of 1000000000 % is outside 0 to 100 %."
QString outside(double value, const Range& range, const char* what)
{
    const QString unit = QString::fromLatin1(range.unit);
    return QStringLiteral("%1 of %2%3 is outside %4 to %5%3.")
        .arg(QLatin1String(what), number(value), unit, number(range.minimum), number(range.maximum));
}

bool within(double value, const Range& range) { return value >= range.minimum && value <= range.maximum; }

// Every value that reading checks, with the same ranges and words, handed to `check(value, range,
// what, path)` until it returns false.
template <typename Check>
bool forEachValue(const Document& document, Check check)
{
    const Path top;
    const Path layers = top.key(u"layers");
    for (std::size_t index = 0; index < document.layers.size(); ++index) {
        const Layer& layer = document.layers[index];
        const Path at = layers.index(qsizetype(index));
        if (!check(layer.powerPercent, power, "The power", at.key(u"powerPercent"))
            || !check(layer.speed, speed, "The speed", at.key(u"speed"))
            || !check(layer.passes, passes, "The number of passes", at.key(u"passes"))
            || !check(layer.lineInterval, lineInterval, "The line interval", at.key(u"lineInterval"))
            || !check(layer.minPowerPercent, power, "The lowest power", at.key(u"minPowerPercent")))
            return false;
    }
    const Path items = top.key(u"items");
    for (std::size_t index = 0; index < document.items.size(); ++index) {
        const JobItem& item = document.items[index];
        const Path at = items.index(qsizetype(index));
        if (!check(item.x, coordinate, "The position", at.key(u"x"))
            || !check(item.y, coordinate, "The position", at.key(u"y"))
            || !check(item.width, coordinate, "The width", at.key(u"width"))
            || !check(item.height, coordinate, "The height", at.key(u"height")))
            return false;
        if (item.sheet && !check(*item.sheet, sheet, "The sheet", at.key(u"sheet")))
            return false;
        if (item.cornerRadius && !check(*item.cornerRadius, coordinate, "The corner radius", at.key(u"cornerRadius")))
            return false;
    }
    if (document.sheetCount && !check(*document.sheetCount, sheet, "The number of sheets", top.key(u"sheetCount")))
        return false;
    return true;
}

} // namespace

double checked(double value, const Range& range, const char* what, const Path& at)
{
    if (!within(value, range))
        throw ReadError(ReadError::Kind::dataCorrupted, at, outside(value, range, what));
    return value;
}

std::optional<QString> firstRefused(const Document& document)
{
    std::optional<QString> refused;
    forEachValue(document, [&](double value, const Range& range, const char* what, const Path& at) {
        // A number that is not finite has no JSON form: writing refuses it as such, at its place.
        if (within(value, range) || !std::isfinite(value))
            return true;
        refused = outside(value, range, what) + QStringLiteral(" The problem is at %1.").arg(at.text());
        return false;
    });
    return refused;
}

} // namespace kc::DesignValues
