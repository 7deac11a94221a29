#include "LaserCore/svg/SVGPaints.h"

#include "LaserCore/svg/SVGValues.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace kc::SVGImporter {

namespace {

std::string lowerCase(std::string_view text)
{
    std::string result(text);
    for (char& byte : result)
        if (byte >= 'A' && byte <= 'Z')
            byte = char(byte - 'A' + 'a');
    return result;
}

constexpr Color black{0, 0, 0};

std::optional<Color> hexColor(std::string_view digits)
{
    std::string six;
    if (digits.size() == 3 || digits.size() == 4) {
        for (int i = 0; i < 3; ++i)
            six.append(2, digits[std::size_t(i)]);
    } else if (digits.size() >= 6) {
        six = digits.substr(0, 6);
    } else {
        return std::nullopt;
    }
    unsigned value = 0;
    const auto [end, error] = std::from_chars(six.data(), six.data() + six.size(), value, 16);
    if (error != std::errc{} || end != six.data() + six.size())
        return std::nullopt;
    return Color{int((value >> 16) & 0xff), int((value >> 8) & 0xff), int(value & 0xff)};
}

Color rgbColor(std::string_view text)
{
    const bool percent = text.find('%') != std::string_view::npos;
    const std::size_t open = text.find('(');
    if (open == std::string_view::npos)
        return black;
    std::string_view inner = text.substr(open + 1);
    inner = inner.substr(0, inner.find(')'));
    // A percentage sign ends a number as the grammar reads it, so the signs go before reading.
    std::string plain;
    std::copy_if(inner.begin(), inner.end(), std::back_inserter(plain), [](char byte) { return byte != '%'; });
    const std::vector<double> values = numbers(plain);
    if (values.size() < 3)
        return black;
    return Color{channel(values[0], percent), channel(values[1], percent), channel(values[2], percent)};
}

// The twelve part colour names in their order of preference.
const std::array<std::pair<const char*, Color>, 12>& partColors()
{
    static const std::array<std::pair<const char*, Color>, 12> colors{{
        {"black", {0, 0, 0}},
        {"grey", {128, 128, 128}},
        {"red", {255, 0, 0}},
        {"green", {0, 128, 0}},
        {"blue", {0, 0, 255}},
        {"yellow", {255, 255, 0}},
        {"orange", {255, 165, 0}},
        {"purple", {128, 0, 128}},
        {"brown", {165, 42, 42}},
        {"pink", {255, 192, 203}},
        {"cyan", {0, 255, 255}},
        {"white", {255, 255, 255}},
    }};
    return colors;
}

struct Group {
    std::string key;
    std::vector<Polyline> paths;
};

Group& groupFor(std::vector<Group>& groups, std::string key)
{
    for (Group& group : groups)
        if (group.key == key)
            return group;
    groups.push_back(Group{std::move(key), {}});
    return groups.back();
}

Part makePart(Group& group, bool engrave)
{
    return Part{uniqueOutlines(std::move(group.paths)), engrave, QString::fromStdString(group.key),
                colorName(std::string_view(group.key))};
}

} // namespace

const std::vector<std::pair<std::string_view, Color>>& namedColors()
{
    static const std::vector<std::pair<std::string_view, Color>> colors{
        {"black", {0, 0, 0}},         {"white", {255, 255, 255}},   {"red", {255, 0, 0}},
        {"lime", {0, 255, 0}},        {"green", {0, 128, 0}},       {"blue", {0, 0, 255}},
        {"yellow", {255, 255, 0}},    {"orange", {255, 165, 0}},    {"purple", {128, 0, 128}},
        {"gray", {128, 128, 128}},    {"grey", {128, 128, 128}},    {"silver", {192, 192, 192}},
        {"maroon", {128, 0, 0}},      {"navy", {0, 0, 128}},        {"aqua", {0, 255, 255}},
        {"cyan", {0, 255, 255}},      {"fuchsia", {255, 0, 255}},   {"magenta", {255, 0, 255}},
        {"brown", {165, 42, 42}},     {"pink", {255, 192, 203}},    {"teal", {0, 128, 128}},
        {"olive", {128, 128, 0}},     {"darkgray", {169, 169, 169}}, {"darkgrey", {169, 169, 169}},
        {"lightgray", {211, 211, 211}}, {"lightgrey", {211, 211, 211}},
    };
    return colors;
}

std::optional<Color> parseColor(std::optional<std::string_view> text)
{
    if (!text)
        return std::nullopt;
    const std::string value = lowerCase(trimmed(*text, " \t"));
    if (value.empty() || value == "none" || value == "transparent")
        return std::nullopt;
    if (value.starts_with("url(") || value == "currentcolor" || value == "inherit")
        return black;
    for (const auto& [name, color] : namedColors())
        if (value == name)
            return color;
    if (value.front() == '#')
        return hexColor(std::string_view(value).substr(1)).value_or(black);
    if (value.starts_with("rgb"))
        return rgbColor(value);
    return black;
}

int channel(double value, bool percent)
{
    // A percentage is taken of 255 directly: 50 % is 127.5, which rounds up to 128 (multiplying
    // by 2.55 would land a rounding step below the half).
    if (percent)
        value = value * 255 / 100;
    if (value >= 255)
        return 255;
    if (!(value > 0))
        return 0;
    const double whole = std::floor(value);
    return int(whole) + (value - whole >= 0.5 ? 1 : 0);
}

double luminance(std::optional<std::string_view> text)
{
    const std::optional<Color> color = parseColor(text);
    if (!color)
        return 1;
    return (0.299 * color->red + 0.587 * color->green + 0.114 * color->blue) / 255;
}

QString colorName(std::optional<std::string_view> text)
{
    const std::optional<Color> color = parseColor(text);
    if (!color)
        return QStringLiteral("black");
    const char* nearest = nullptr;
    int nearestDistance = 0;
    for (const auto& [name, candidate] : partColors()) {
        const int dr = candidate.red - color->red;
        const int dg = candidate.green - color->green;
        const int db = candidate.blue - color->blue;
        const int distance = dr * dr + dg * dg + db * db;
        if (!nearest || distance < nearestDistance) {
            nearest = name;
            nearestDistance = distance;
        }
    }
    return QString::fromLatin1(nearest);
}

std::string colorKey(const Color& color)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string key = "#";
    for (int channel : {color.red, color.green, color.blue}) {
        key.push_back(digits[(channel >> 4) & 0xf]);
        key.push_back(digits[channel & 0xf]);
    }
    return key;
}

std::vector<Part> parts(const std::vector<SVGWalker::PaintedOutlines>& painted)
{
    std::vector<SVGWalker::PaintedOutlines> copy = painted;
    return takeParts(copy);
}

std::vector<Part> takeParts(std::vector<SVGWalker::PaintedOutlines>& painted)
{
    std::vector<Group> engraveGroups;
    std::vector<Group> cutGroups;
    for (SVGWalker::PaintedOutlines& entry : painted) {
        const bool drawable = std::any_of(entry.paths.begin(), entry.paths.end(),
                                          [](const Polyline& outline) { return outline.points.size() >= 2; });
        if (!drawable)
            continue;

        // A shape without any fill setting is filled black.
        const std::optional<Color> fill = parseColor(entry.paint.fill ? std::string_view(*entry.paint.fill) : "black");
        const std::optional<Color> stroke =
            parseColor(entry.paint.stroke ? std::optional<std::string_view>(*entry.paint.stroke) : std::nullopt);
        Group* group = nullptr;
        if (fill && (fill->red < 245 || fill->green < 245 || fill->blue < 245))
            group = &groupFor(engraveGroups, colorKey(*fill));
        else if (fill && !stroke)
            continue; // white on white: nothing to burn
        else
            group = &groupFor(cutGroups, stroke ? colorKey(*stroke) : colorKey(black));
        for (Polyline& outline : entry.paths)
            if (outline.points.size() >= 2)
                group->paths.push_back(std::move(outline));
    }

    std::stable_sort(engraveGroups.begin(), engraveGroups.end(), [](const Group& a, const Group& b) {
        return luminance(std::string_view(a.key)) < luminance(std::string_view(b.key));
    });
    std::vector<Part> result;
    result.reserve(engraveGroups.size() + cutGroups.size());
    for (Group& group : engraveGroups)
        result.push_back(makePart(group, true));
    for (Group& group : cutGroups)
        result.push_back(makePart(group, false));
    return result;
}

} // namespace kc::SVGImporter
