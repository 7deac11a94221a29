// What a design burns, the frame traced around it, and the test run with the laser off.
#include "LaserCore/gcode/GCodeGenerator.h"

#include "LaserCore/base/Rounding.h"
#include "LaserCore/gcode/GCodeWords.h"

#include <algorithm>
#include <cmath>

namespace kc {

namespace {

// A frame stored with a negative width or height covers x + width … x (y + height … y); the
// union of rectangles needs their minimum corner first.
Rect standardised(const Rect& r)
{
    return Rect(std::min(r.minX(), r.maxX()), std::min(r.minY(), r.maxY()), std::abs(r.width), std::abs(r.height));
}

} // namespace

std::optional<Rect> GCodeGenerator::burnedBounds(const JobItem& item, const Layer& layer,
                                                 ImageRasterCache* pictures) const
{
    // Pictures on Fill and Image layers count only where they burn dark pixels.
    const ImageContent* picture = std::get_if<ImageContent>(&item.content);
    if (picture && (layer.mode == LayerMode::fill || layer.mode == LayerMode::image))
        return pictureBurnBounds(picture->data, picture->adjustments, item, layer, pictures);
    return item.bounds();
}

std::optional<Rect> GCodeGenerator::burnedBounds(const Document& document) const
{
    return burnedBounds(document, nullptr);
}

std::optional<Rect> GCodeGenerator::burnedBounds(const Document& document, ImageRasterCache* pictures) const
{
    std::optional<Document> withoutHidden;
    const Document& burnable = burnableOf(document, withoutHidden);
    std::optional<Rect> result;
    for (const JobItem& item : burnable.items) {
        const Layer* layer = burnable.findLayer(item.layerID);
        if (layer == nullptr || !layer->enabled)
            continue;
        if (const std::optional<Rect> burned = burnedBounds(item, *layer, pictures))
            result = result ? result->united(standardised(*burned)) : standardised(*burned);
    }
    return result;
}

GCodeLines GCodeGenerator::frame(const Document& document, std::optional<double> lowPowerPercent,
                                 std::optional<double> feed) const
{
    const std::optional<Rect> bounds = burnedBounds(document);
    if (!bounds)
        return {};
    const Rect& r = *bounds;

    constexpr double framingTravelFeed = 3000; // mm/min
    GCodeEmitter emitter(profile.maxSpindle, framingTravelFeed);
    emitter.add("G21");
    emitter.add("G90");
    emitter.add("M5 S0");
    emitter.travel({r.minX(), r.minY()});
    // Anticlockwise from the front-left corner back to it.
    const Point2 corners[] = {{r.maxX(), r.minY()}, {r.maxX(), r.maxY()}, {r.minX(), r.maxY()}, {r.minX(), r.minY()}};

    if (lowPowerPercent && *lowPowerPercent > 0) {
        // The faint beam never exceeds 3 %, and constant power keeps it equally faint in corners.
        // maxSpindle × p ÷ 100 in that order: dividing first moves halves such as 3.5 below them.
        const double faint =
            *lowPowerPercent > 3 ? profile.maxSpindle * 0.03 : profile.maxSpindle * *lowPowerPercent / 100;
        const int s = saturatingRound<int>(faint);
        emitter.add("M3 S" + std::to_string(s));
        for (const Point2& corner : corners)
            emitter.cut(corner, s, feed.value_or(framingTravelFeed));
        emitter.add("M5 S0");
    } else if (!feed) {
        for (const Point2& corner : corners)
            emitter.travel(corner);
    } else {
        for (const Point2& corner : corners)
            emitter.cut(corner, 0, *feed);
    }
    return emitter.takeLines();
}

GCodeLines GCodeGenerator::laserOff(const GCodeLines& lines)
{
    GCodeLines result;
    result.reserve(lines.size(), lines.byteCount());
    std::string rewritten;
    for (std::string_view line : lines) {
        if (line.starts_with(';')) {
            result.append(line);
            continue;
        }
        rewritten.clear();
        for (std::string_view word : GCodeWords::split(line)) {
            if (!rewritten.empty())
                rewritten.push_back(' ');
            if (word == "M3" || word == "M4")
                rewritten += "M5";
            else if (word.starts_with('S') && GCodeWords::readNumber(word.substr(1)))
                rewritten += "S0";
            else
                rewritten += word;
        }
        // The words above are how this system writes; the controller also reads "m3", "M03",
        // "M3S800" or "S 800". Whatever it would still read as firing is rewritten its way.
        if (GCodeWords::controllerCouldFire(rewritten))
            rewritten = GCodeWords::withLaserDisabled(rewritten);
        result.append(rewritten);
    }
    return result;
}

} // namespace kc
