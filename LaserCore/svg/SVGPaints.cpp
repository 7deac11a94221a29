#include "LaserCore/svg/SVGPaints.h"

#include "LaserCore/geometry/Rect.h"
#include "LaserCore/svg/SVGDashes.h"
#include "LaserCore/svg/SVGValues.h"
#include "LaserCore/vector/ClipperAdapter.h"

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

// The area one filled element covers: its outlines, each subpath closed, under its fill rule.
struct FilledElement {
    std::vector<Polyline> outlines;
    bool evenOdd = false;
    Rect bounds = Rect::nullRect();
};

struct Group {
    std::string key;
    std::vector<Polyline> paths;          // cut groups
    std::vector<FilledElement> elements;  // engrave groups
};

Group& groupFor(std::vector<Group>& groups, std::string key)
{
    for (Group& group : groups)
        if (group.key == key)
            return group;
    groups.push_back(Group{std::move(key), {}, {}});
    return groups.back();
}

// Areas below this (mm²) are taken as none: a line, or points along one line.
constexpr double leastArea = 1e-6;

// A filled subpath is closed whether or not the file closes it; its last point goes when it
// repeats the first, as closing a subpath does. Nothing when fewer than three points remain.
std::optional<Polyline> closedForFill(Polyline outline)
{
    if (!outline.closed) {
        if (outline.points.size() > 2) {
            const Point2 first = outline.points.front();
            const Point2 last = outline.points.back();
            if (std::fabs(first.x - last.x) <= 1e-6 && std::fabs(first.y - last.y) <= 1e-6)
                outline.points.pop_back();
        }
        outline.closed = true;
    }
    if (outline.points.size() < 3)
        return std::nullopt;
    return outline;
}

// Whether some closed subpath covers area under the element's rule, measured by what its fill
// covers: the signed areas of the loops of a figure eight or a bow-tie, wound opposite ways,
// cancel, yet both loops are filled.
bool coversAreaWhenFilled(const std::vector<Polyline>& outlines, bool evenOdd, ClipperAdapter::SweepBudget& budget)
{
    const ClipperAdapter::FillRule rule = evenOdd ? ClipperAdapter::FillRule::evenOdd : ClipperAdapter::FillRule::nonZero;
    double area = 0;
    for (const Polyline& outline : outlines) {
        if (outline.points.size() < 3)
            continue;
        try {
            area += ClipperAdapter::filledArea(outline, rule, budget);
        } catch (const ClipperAdapter::Failure&) {
            continue; // beyond the clipper's range: taken by its signed area alone, as it was
        }
        if (area > leastArea)
            return true;
    }
    return false;
}

// The element's subpaths, moved out and closed for filling, when they enclose some area;
// otherwise nothing, and the outlines stay where they were.
std::optional<FilledElement> filledElement(std::vector<Polyline>& outlines, bool evenOdd,
                                           ClipperAdapter::SweepBudget& budget)
{
    double area = 0;
    for (const Polyline& outline : outlines)
        if (outline.points.size() >= 3)
            area += std::fabs(outline.signedArea()); // a repeated end point adds nothing
    if (!(area > leastArea) && !coversAreaWhenFilled(outlines, evenOdd, budget))
        return std::nullopt;

    FilledElement element;
    element.evenOdd = evenOdd;
    for (Polyline& outline : outlines) {
        std::optional<Polyline> closed = closedForFill(std::move(outline));
        if (!closed)
            continue;
        for (const Point2& point : closed->points)
            element.bounds = element.bounds.united(point);
        element.outlines.push_back(std::move(*closed));
    }
    return element;
}

// Whether the element's outlines wind at most once round every point, all the same way, so that
// they fill alike under any rule and beside other such elements of the same direction: one
// outline that never meets itself. Returns its direction (+1 anticlockwise, -1 clockwise), or 0.
int plainDirection(const FilledElement& element)
{
    if (element.outlines.size() != 1 || !ClipperAdapter::isSimpleOutline(element.outlines.front()))
        return 0;
    return element.outlines.front().signedArea() > 0 ? 1 : -1;
}

// Elements whose bounds meet, joined into sets (each element names the first of its set). Past
// a budget of comparisons every element joins one set, which is always safe.
std::vector<std::size_t> overlappingSets(const std::vector<FilledElement>& elements)
{
    const std::size_t count = elements.size();
    std::vector<std::size_t> parent(count);
    for (std::size_t i = 0; i < count; ++i)
        parent[i] = i;
    const auto root = [&](std::size_t i) {
        while (parent[i] != i)
            i = parent[i] = parent[parent[i]];
        return i;
    };
    const auto join = [&](std::size_t a, std::size_t b) {
        a = root(a);
        b = root(b);
        if (a != b)
            parent[std::max(a, b)] = std::min(a, b);
    };

    std::vector<std::size_t> byLeft(count);
    for (std::size_t i = 0; i < count; ++i)
        byLeft[i] = i;
    std::sort(byLeft.begin(), byLeft.end(),
              [&](std::size_t a, std::size_t b) { return elements[a].bounds.x < elements[b].bounds.x; });
    // Drawings of many shapes side by side meet dozens of neighbours' bounds per shape.
    const std::size_t budget = 256 * count + 4096;
    std::size_t comparisons = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const Rect& box = elements[byLeft[k]].bounds;
        for (std::size_t m = k + 1; m < count; ++m) {
            const Rect& other = elements[byLeft[m]].bounds;
            if (other.x > box.x + box.width)
                break;
            if (++comparisons > budget) {
                for (std::size_t i = 0; i < count; ++i)
                    parent[i] = 0;
                return parent;
            }
            if (other.y <= box.y + box.height && box.y <= other.y + other.height)
                join(byLeft[k], byLeft[m]);
        }
    }
    for (std::size_t i = 0; i < count; ++i)
        parent[i] = root(i);
    return parent;
}

// The outlines of an engrave group that fill, under the non-zero rule the hatch uses, exactly
// what the elements fill each under its own rule: an element never cuts a hole into another.
// Elements apart from all others, or overlapping only others wound the same way without
// crossing themselves, keep their outlines as drawn; the others are united.
std::vector<Polyline> filledOutlines(std::vector<FilledElement>& elements, ClipperAdapter::SweepBudget& budget,
                                     std::uint64_t& unitedPoints)
{
    const std::vector<std::size_t> sets = overlappingSets(elements);
    const std::size_t count = elements.size();
    // Per set: whether it can stay as drawn.
    std::vector<int> direction(count, 2); // 2: not looked at yet
    std::vector<char> plain(count, 1);
    std::vector<std::size_t> members(count, 0);
    for (std::size_t i = 0; i < count; ++i)
        ++members[sets[i]];
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t set = sets[i];
        if (!plain[set])
            continue;
        const FilledElement& element = elements[i];
        if (members[set] == 1 && !element.evenOdd)
            continue; // alone, its own outlines fill under its own rule
        const int own = plainDirection(element);
        if (own == 0 || (direction[set] != 2 && direction[set] != own))
            plain[set] = 0;
        else
            direction[set] = own;
    }

    std::vector<Polyline> result;
    std::vector<ClipperAdapter::FilledShape> shapes;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t set = sets[i];
        if (plain[set]) {
            result.insert(result.end(), std::make_move_iterator(elements[i].outlines.begin()),
                          std::make_move_iterator(elements[i].outlines.end()));
            continue;
        }
        if (set != i)
            continue; // united with the first of its set
        shapes.clear();
        for (std::size_t j = i; j < count; ++j)
            if (sets[j] == set)
                shapes.push_back({&elements[j].outlines, elements[j].evenOdd ? ClipperAdapter::FillRule::evenOdd
                                                                             : ClipperAdapter::FillRule::nonZero});
        std::vector<Polyline> united;
        try {
            united = ClipperAdapter::uniteFilledShapes(shapes, budget);
            // The united outlines are new: counted as they are made, so a colour of many separate
            // unions is refused at the union that passes the budget, not once all are done.
            for (const Polyline& outline : united)
                unitedPoints += outline.points.size();
            if (unitedPoints > budget.points())
                throw ClipperAdapter::TooMuchWork();
        } catch (const ClipperAdapter::Failure&) {
            // Beyond the clipper's range: keep what was drawn rather than lose it.
            for (std::size_t j = i; j < count; ++j)
                if (sets[j] == set)
                    united.insert(united.end(), elements[j].outlines.begin(), elements[j].outlines.end());
        }
        result.insert(result.end(), std::make_move_iterator(united.begin()), std::make_move_iterator(united.end()));
    }
    return result;
}

Part makePart(Group& group, bool engrave, ClipperAdapter::SweepBudget& budget, std::uint64_t& unitedPoints)
{
    std::vector<Polyline> outlines = engrave ? filledOutlines(group.elements, budget, unitedPoints) : std::move(group.paths);
    return Part{uniqueOutlines(std::move(outlines), [&budget] { budget.throwIfStopped(); }), engrave,
                QString::fromStdString(group.key),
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

std::vector<Part> takeParts(std::vector<SVGWalker::PaintedOutlines>& painted, std::stop_token stop,
                            int* solidDashedStrokes)
{
    ClipperAdapter::SweepBudget budget(
        ClipperAdapter::SweepBudget::Limits{maxSweepWork, maxCrossings, maxCrossingsPerSweep, maxPoints}, std::move(stop));
    try {
        return takeParts(painted, budget, solidDashedStrokes);
    } catch (const ClipperAdapter::TooMuchWork&) {
        throw ImportError::tooComplex();
    }
}

std::vector<Part> takeParts(std::vector<SVGWalker::PaintedOutlines>& painted, ClipperAdapter::SweepBudget& budget,
                            int* solidDashedStrokes)
{
    std::vector<Group> engraveGroups;
    std::vector<Group> cutGroups;
    std::size_t dashPoints = maxPoints;
    std::size_t entries = 0;
    for (SVGWalker::PaintedOutlines& entry : painted) {
        if (++entries % 1024 == 0)
            budget.throwIfStopped();
        const bool drawable = std::any_of(entry.paths.begin(), entry.paths.end(),
                                          [](const Polyline& outline) { return outline.points.size() >= 2; });
        if (!drawable)
            continue;

        // A shape without any fill setting is filled black.
        const std::optional<Color> fill = parseColor(entry.paint.fill ? std::string_view(*entry.paint.fill) : "black");
        const std::optional<Color> stroke =
            parseColor(entry.paint.stroke ? std::optional<std::string_view>(*entry.paint.stroke) : std::nullopt);
        if (fill && (fill->red < 245 || fill->green < 245 || fill->blue < 245)) {
            if (std::optional<FilledElement> element = filledElement(entry.paths, entry.evenOdd, budget)) {
                groupFor(engraveGroups, colorKey(*fill)).elements.push_back(std::move(*element));
                continue;
            }
            // Filled but enclosing no area (a line): its stroke is what the file shows.
        } else if (fill && !stroke) {
            continue; // white on white: nothing to burn
        }
        if (entry.dashes) {
            // A dashed stroke is cut as its dashes; dashes of length 0 leave nothing to cut. One
            // whose dashes don't fit in what is left of the budget is cut solid.
            std::optional<std::vector<Polyline>> dashes =
                SVGDashes::dashed(entry.paths, *entry.dashes, dashPoints, [&budget] { budget.throwIfStopped(); });
            if (dashes) {
                entry.paths = std::move(*dashes);
                if (entry.paths.empty())
                    continue;
            } else if (solidDashedStrokes) {
                ++*solidDashedStrokes;
            }
        }
        Group& group = groupFor(cutGroups, stroke ? colorKey(*stroke) : colorKey(black));
        // A stroke may have become millions of dashes: the stop is looked at while they move.
        std::size_t moved = 0;
        for (Polyline& outline : entry.paths) {
            if (++moved % 65'536 == 0)
                budget.throwIfStopped();
            if (outline.points.size() >= 2)
                group.paths.push_back(std::move(outline));
        }
    }

    std::stable_sort(engraveGroups.begin(), engraveGroups.end(), [](const Group& a, const Group& b) {
        return luminance(std::string_view(a.key)) < luminance(std::string_view(b.key));
    });
    std::vector<Part> result;
    result.reserve(engraveGroups.size() + cutGroups.size());
    // No more points are placed than the budget allows, however many the unions made.
    std::uint64_t points = 0;
    const auto counted = [&](Part part) {
        for (const Polyline& outline : part.paths)
            points += outline.points.size();
        if (points > budget.points())
            throw ClipperAdapter::TooMuchWork();
        return part;
    };
    std::uint64_t unitedPoints = 0;
    for (Group& group : engraveGroups)
        result.push_back(counted(makePart(group, true, budget, unitedPoints)));
    budget.throwIfStopped();
    for (Group& group : cutGroups)
        result.push_back(counted(makePart(group, false, budget, unitedPoints)));
    return result;
}

} // namespace kc::SVGImporter
