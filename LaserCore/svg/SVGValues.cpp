#include "LaserCore/svg/SVGValues.h"

#include "LaserCore/svg/SVGScanner.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <utility>

namespace kc::SVGImporter {

namespace {

bool isAsciiLetter(char byte) { return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z'); }

bool equalsIgnoringCase(std::string_view text, std::string_view lowerCase)
{
    if (text.size() != lowerCase.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char byte = text[i];
        if (byte >= 'A' && byte <= 'Z')
            byte = char(byte - 'A' + 'a');
        if (byte != lowerCase[i])
            return false;
    }
    return true;
}

double radians(double degrees) { return degrees * std::numbers::pi / 180; }

// The matrix of one transform entry; nothing when the name is unknown or has too few numbers.
std::optional<SVGMatrix> entryMatrix(std::string_view name, const std::vector<double>& n)
{
    if (name == "matrix") {
        if (n.size() != 6)
            return std::nullopt;
        return SVGMatrix{n[0], n[1], n[2], n[3], n[4], n[5]};
    }
    if (name == "translate" && !n.empty())
        return SVGMatrix::translate(n[0], n.size() > 1 ? n[1] : 0);
    if (name == "scale" && !n.empty())
        return SVGMatrix::scale(n[0], n.size() > 1 ? n[1] : n[0]);
    if (name == "rotate" && !n.empty()) {
        const double cosine = std::cos(radians(n[0]));
        const double sine = std::sin(radians(n[0]));
        if (n.size() < 3)
            return SVGMatrix{cosine, sine, -sine, cosine, 0, 0};
        const double cx = n[1];
        const double cy = n[2];
        return SVGMatrix{cosine, sine, -sine, cosine, cx - cx * cosine + cy * sine, cy - cx * sine - cy * cosine};
    }
    if (name == "skewX" && !n.empty())
        return SVGMatrix{1, 0, std::tan(radians(n[0])), 1, 0, 0};
    if (name == "skewY" && !n.empty())
        return SVGMatrix{1, std::tan(radians(n[0])), 0, 1, 0, 0};
    return std::nullopt;
}

} // namespace

std::string_view trimmed(std::string_view text, std::string_view bytes)
{
    const std::size_t first = text.find_first_not_of(bytes);
    if (first == std::string_view::npos)
        return {};
    const std::size_t last = text.find_last_not_of(bytes);
    return text.substr(first, last - first + 1);
}

std::vector<double> numbers(std::string_view text)
{
    std::vector<double> result;
    SVGScanner scanner(text);
    while (const std::optional<double> value = scanner.number())
        result.push_back(*value);
    return result;
}

std::optional<ViewBox> viewBox(std::string_view text)
{
    const std::vector<double> n = numbers(text);
    if (n.size() != 4 || !(n[2] > 0) || !(n[3] > 0))
        return std::nullopt;
    return ViewBox{n[0], n[1], n[2], n[3]};
}

std::optional<NumberAndUnit> numberAndUnit(std::string_view text)
{
    SVGScanner scanner(trimmed(text, whiteSpace));
    const std::optional<double> number = scanner.number();
    if (!number)
        return std::nullopt;
    return NumberAndUnit{*number, trimmed(scanner.text().substr(scanner.position()))};
}

std::optional<double> millimetresPerUnit(std::string_view unit)
{
    static const std::array<std::pair<std::string_view, double>, 10> table{{
        {"", millimetresPerPixel},
        {"px", millimetresPerPixel},
        {"mm", 1},
        {"cm", 10},
        {"q", 0.25},
        {"in", 25.4},
        {"pt", 0.35277777777777775},
        {"pc", 4.233333333333333},
        {"em", 4.233333333333333},
        {"ex", 2.1166666666666667},
    }};
    for (const auto& [name, millimetres] : table)
        if (equalsIgnoringCase(unit, name))
            return millimetres;
    return std::nullopt;
}

std::optional<double> userLength(std::string_view text, double reference)
{
    const std::optional<NumberAndUnit> length = numberAndUnit(text);
    if (!length)
        return std::nullopt;
    if (length->unit == "%")
        return length->number / 100 * reference;
    if (const std::optional<double> millimetres = millimetresPerUnit(length->unit)) {
        // A pixel stays exact instead of going to millimetres and back.
        if (*millimetres == millimetresPerPixel)
            return length->number;
        return length->number * *millimetres / millimetresPerPixel;
    }
    return length->number;
}

std::optional<double> userLength(std::string_view text, double reference, double fontSize)
{
    const std::optional<NumberAndUnit> length = numberAndUnit(text);
    if (length && equalsIgnoringCase(length->unit, "em"))
        return length->number * fontSize;
    if (length && equalsIgnoringCase(length->unit, "ex"))
        return length->number * fontSize / 2;
    return userLength(text, reference);
}

std::optional<FontSize> fontSize(std::string_view text)
{
    text = trimmed(text, whiteSpace);
    // CSS's absolute size keywords in pixels, and the factor of the relative ones.
    static const std::array<std::pair<std::string_view, double>, 8> keywords{{
        {"xx-small", 9},
        {"x-small", 10},
        {"small", 13},
        {"medium", 16},
        {"large", 18},
        {"x-large", 24},
        {"xx-large", 32},
        {"xxx-large", 48},
    }};
    for (const auto& [name, pixels] : keywords)
        if (equalsIgnoringCase(text, name))
            return FontSize{pixels, false};
    if (equalsIgnoringCase(text, "larger"))
        return FontSize{1.2, true};
    if (equalsIgnoringCase(text, "smaller"))
        return FontSize{1 / 1.2, true};

    const std::optional<NumberAndUnit> length = numberAndUnit(text);
    if (!length || !(length->number >= 0) || !std::isfinite(length->number))
        return std::nullopt;
    if (length->unit == "%")
        return FontSize{length->number / 100, true};
    if (equalsIgnoringCase(length->unit, "em"))
        return FontSize{length->number, true};
    if (equalsIgnoringCase(length->unit, "ex"))
        return FontSize{length->number / 2, true};
    const std::optional<double> millimetres = millimetresPerUnit(length->unit);
    if (!millimetres)
        return std::nullopt;
    return FontSize{*millimetres == millimetresPerPixel ? length->number : length->number * *millimetres / millimetresPerPixel,
                    false};
}

std::vector<std::string_view> tokens(std::string_view text)
{
    std::vector<std::string_view> result;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == ' ' || text[i] == ',') {
            if (i > start)
                result.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return result;
}

SVGMatrix transformMatrix(std::string_view text)
{
    SVGMatrix result;
    SVGScanner scanner(text);
    std::vector<double> arguments;
    while (true) {
        scanner.skipSeparators();
        if (scanner.atEnd())
            break;
        const std::size_t nameStart = scanner.position();
        while (isAsciiLetter(scanner.peek()))
            scanner.advance();
        const std::string_view name = text.substr(nameStart, scanner.position() - nameStart);
        if (name.empty())
            break;
        scanner.skipSeparators();
        if (scanner.peek() != '(')
            break;
        scanner.advance();
        arguments.clear();
        bool closed = false;
        while (true) {
            scanner.skipSeparators();
            if (scanner.peek() == ')') {
                scanner.advance();
                closed = true;
                break;
            }
            const std::optional<double> value = scanner.number();
            if (!value)
                break;
            arguments.push_back(*value);
        }
        if (!closed)
            break;
        if (const std::optional<SVGMatrix> entry = entryMatrix(name, arguments))
            result = result.concatenating(*entry);
    }
    return result;
}

SVGMatrix viewBoxMatrix(const ViewBox& box, std::string_view preserveAspectRatio, double width, double height)
{
    std::vector<std::string_view> words;
    for (std::string_view token : tokens(preserveAspectRatio))
        if (token != "defer")
            words.push_back(token);
    const std::string_view alignment = words.empty() ? std::string_view("xMidYMid") : words[0];
    const bool slice = words.size() > 1 && words[1] == "slice";

    const double sx = width / box.width;
    const double sy = height / box.height;
    if (alignment == "none")
        return {sx, 0, 0, sy, -box.x * sx, -box.y * sy};

    const double s = slice ? std::max(sx, sy) : std::min(sx, sy);
    const double dx = width - box.width * s;
    const double dy = height - box.height * s;
    auto offset = [](std::string_view alignment, std::string_view mid, std::string_view max, double space) {
        if (alignment.find(max) != std::string_view::npos)
            return space;
        if (alignment.find(mid) != std::string_view::npos)
            return space / 2;
        return 0.0;
    };
    const double offsetX = offset(alignment, "xMid", "xMax", dx);
    const double offsetY = offset(alignment, "YMid", "YMax", dy);
    return {s, 0, 0, s, offsetX - box.x * s, offsetY - box.y * s};
}

} // namespace kc::SVGImporter
