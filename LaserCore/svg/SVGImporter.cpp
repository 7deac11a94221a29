#include "LaserCore/svg/SVGImporter.h"

#include "LaserCore/base/NumberText.h"
#include "LaserCore/base/Rounding.h"
#include "LaserCore/document/Shapes.h"
#include "LaserCore/svg/SVGPaints.h"
#include "LaserCore/svg/SVGTreeParser.h"
#include "LaserCore/svg/SVGWalker.h"

#include <algorithm>
#include <charconv>
#include <unordered_set>

namespace kc::SVGImporter {

namespace {

// A coordinate in hundredths of a millimetre, halves away from zero, as decimal text.
void appendHundredths(std::string& text, double millimetres)
{
    const double hundredths = millimetres * 100;
    if (const std::optional<std::int64_t> whole = checkedRound<std::int64_t>(hundredths)) {
        char buffer[24];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, *whole).ptr;
        text.append(buffer, end);
    } else {
        text += NumberText::fixed(roundHalfAwayFromZero(hundredths), 0);
    }
}

// The point texts rotated to start at the smallest text (the first of equal ones), joined by ";".
std::string joinedFromSmallest(const std::vector<std::string>& texts, bool rotate)
{
    std::size_t start = 0;
    if (rotate)
        start = std::size_t(std::min_element(texts.begin(), texts.end()) - texts.begin());
    std::string joined;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i > 0)
            joined.push_back(';');
        joined += texts[(start + i) % texts.size()];
    }
    return joined;
}

std::vector<Polyline> moved(std::vector<Polyline> outlines, double dx, double dy)
{
    for (Polyline& outline : outlines)
        for (Point2& point : outline.points)
            point = Point2(point.x - dx, point.y - dy);
    return outlines;
}

QString userText(const char* text) { return QString::fromUtf8(text); }

} // namespace

ImportError ImportError::invalidXML(const QString& description)
{
    return ImportError(Kind::invalidXML, description, 0, userText("The file isn\u2019t valid SVG/XML: ") + description);
}

ImportError ImportError::notSVG(const QString& rootName)
{
    return ImportError(Kind::notSVG, rootName, 0,
                       userText("The file isn\u2019t an SVG (root element is <") + rootName + userText(">)."));
}

ImportError ImportError::noGeometry(int skippedText)
{
    if (skippedText >= 1)
        return ImportError(Kind::noGeometry, {}, skippedText,
                           userText("The SVG has no importable shapes \u2014 it contains ") + QString::number(skippedText)
                               + userText(" text element(s). Convert text to paths/outlines in your design app first."));
    return ImportError(Kind::noGeometry, {}, skippedText,
                       userText("The SVG has no importable shapes (paths, rectangles, circles, lines or polygons)."));
}

ImportError ImportError::tooComplex()
{
    return ImportError(Kind::tooComplex, {}, 0,
                       userText("The SVG is too complex to import. Simplify it in your design app and export again."));
}

std::string outlineKey(const Polyline& outline)
{
    std::vector<std::string> texts;
    texts.reserve(outline.points.size());
    for (const Point2& point : outline.points) {
        std::string text;
        appendHundredths(text, point.x);
        text.push_back(',');
        appendHundredths(text, point.y);
        texts.push_back(std::move(text));
    }
    std::string forward = joinedFromSmallest(texts, outline.closed);
    std::reverse(texts.begin(), texts.end());
    std::string backward = joinedFromSmallest(texts, outline.closed);
    std::string key = backward < forward ? std::move(backward) : std::move(forward);
    key.push_back(outline.closed ? 'c' : 'o');
    return key;
}

std::vector<Polyline> uniqueOutlines(const std::vector<Polyline>& outlines)
{
    std::unordered_set<std::string> seen;
    std::vector<Polyline> result;
    for (const Polyline& outline : outlines)
        if (seen.insert(outlineKey(outline)).second)
            result.push_back(outline);
    return result;
}

Result importSVG(const QByteArray& bytes)
{
    const SVGTree tree = SVGTreeParser::parse(bytes, maxElements);
    if (tree.root().name != "svg")
        throw ImportError::notSVG(QString::fromStdString(tree.root().name));

    SVGWalker walker(tree);
    walker.walkRoot();
    std::vector<Part> found = parts(walker.painted());

    if (found.empty()) {
        // Everything was white on white: cut the drawing's outlines in black rather than nothing.
        std::vector<Polyline> outlines;
        for (Polyline& outline : walker.output())
            if (outline.points.size() >= 2)
                outlines.push_back(std::move(outline));
        outlines = uniqueOutlines(outlines);
        if (!outlines.empty())
            found.push_back(Part{std::move(outlines), false, QStringLiteral("#000000"), QStringLiteral("black")});
    }
    walker.takePainted();

    std::vector<Polyline> all;
    for (const Part& part : found)
        all.insert(all.end(), part.paths.begin(), part.paths.end());
    if (all.empty())
        throw ImportError::noGeometry(walker.skippedText());

    const Rect bounds = Shapes::bounds(all);
    Result result;
    result.widthMM = bounds.width;
    result.heightMM = bounds.height;
    result.skippedText = walker.skippedText();
    for (Part& part : found)
        part.paths = moved(std::move(part.paths), bounds.x, bounds.y);
    result.paths = uniqueOutlines(moved(std::move(all), bounds.x, bounds.y));
    result.parts = std::move(found);
    return result;
}

} // namespace kc::SVGImporter
