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

// The texts of an outline's points side by side in one buffer.
class PointTexts {
public:
    explicit PointTexts(const std::vector<Point2>& points)
    {
        buffer_.reserve(points.size() * 14);
        starts_.reserve(points.size() + 1);
        for (const Point2& point : points) {
            starts_.push_back(buffer_.size());
            appendHundredths(buffer_, point.x);
            buffer_.push_back(',');
            appendHundredths(buffer_, point.y);
        }
        starts_.push_back(buffer_.size());
    }

    std::size_t count() const { return starts_.size() - 1; }
    std::size_t totalSize() const { return buffer_.size(); }
    std::string_view operator[](std::size_t i) const
    {
        return std::string_view(buffer_).substr(starts_[i], starts_[i + 1] - starts_[i]);
    }

private:
    std::string buffer_;
    std::vector<std::size_t> starts_;
};

// One order of the point texts: forwards or backwards, from a given start, round the outline.
struct Reading {
    const PointTexts& texts;
    bool backwards = false;
    std::size_t start = 0;

    std::string_view at(std::size_t k) const
    {
        const std::size_t n = texts.count();
        const std::size_t i = (start + k) % n;
        return texts[backwards ? n - 1 - i : i];
    }

    // The smallest text, the first of equal ones in this reading's direction.
    static Reading fromSmallest(const PointTexts& texts, bool backwards)
    {
        // Candidates are compared in the unrotated reading, so the start being looked for
        // never moves the texts it is compared with.
        const Reading unrotated{texts, backwards, 0};
        std::size_t smallest = 0;
        for (std::size_t k = 1; k < texts.count(); ++k)
            if (unrotated.at(k) < unrotated.at(smallest))
                smallest = k;
        return Reading{texts, backwards, smallest};
    }
};

// Whether the texts of `a` joined by ";" come before those of `b` (both hold the same number of
// texts), without joining them.
bool joinedBefore(const Reading& a, const Reading& b)
{
    const std::size_t n = a.texts.count();
    for (std::size_t k = 0; k < n; ++k) {
        const std::string_view x = a.at(k);
        const std::string_view y = b.at(k);
        if (x == y)
            continue;
        const std::size_t common = std::min(x.size(), y.size());
        for (std::size_t i = 0; i < common; ++i)
            if (x[i] != y[i])
                return static_cast<unsigned char>(x[i]) < static_cast<unsigned char>(y[i]);
        // One text is the start of the other: the shorter one's joined text goes on with ";", or
        // ends after the last text.
        const bool last = k + 1 == n;
        if (x.size() < y.size())
            return last || ';' < y[common];
        return !last && x[common] < ';';
    }
    return false;
}

std::string joined(const Reading& reading)
{
    std::string text;
    text.reserve(reading.texts.totalSize() + reading.texts.count() + 1);
    for (std::size_t k = 0; k < reading.texts.count(); ++k) {
        if (k > 0)
            text.push_back(';');
        text += reading.at(k);
    }
    return text;
}

void moveBy(std::vector<Polyline>& outlines, double dx, double dy)
{
    for (Polyline& outline : outlines)
        for (Point2& point : outline.points)
            point = Point2(point.x - dx, point.y - dy);
}

QString userText(const char* text) { return QString::fromUtf8(text); }

} // namespace

ImportError ImportError::invalidXML(const QString& description)
{
    return ImportError(Kind::invalidXML, description, 0, userText("The file isn't valid SVG/XML: ") + description);
}

ImportError ImportError::notSVG(const QString& rootName)
{
    return ImportError(Kind::notSVG, rootName, 0,
                       userText("The file isn't an SVG (root element is <") + rootName + userText(">)."));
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
    const PointTexts texts(outline.points);
    std::string key;
    if (texts.count() > 0) {
        // A closed outline starts at its smallest text; an open one keeps its ends.
        const Reading forwards = outline.closed ? Reading::fromSmallest(texts, false) : Reading{texts, false, 0};
        const Reading backwards = outline.closed ? Reading::fromSmallest(texts, true) : Reading{texts, true, 0};
        key = joined(joinedBefore(backwards, forwards) ? backwards : forwards);
    }
    key.push_back(outline.closed ? 'c' : 'o');
    return key;
}

std::vector<Polyline> uniqueOutlines(const std::vector<Polyline>& outlines)
{
    return uniqueOutlines(std::vector<Polyline>(outlines));
}

std::vector<Polyline> uniqueOutlines(std::vector<Polyline>&& outlines)
{
    return uniqueOutlines(std::move(outlines), {});
}

std::vector<Polyline> uniqueOutlines(std::vector<Polyline>&& outlines, const std::function<void()>& checkStop)
{
    // Millions of dashes take seconds to key: a stop is looked at every so many points.
    constexpr std::size_t pointsBetweenStopChecks = 16'384;
    std::size_t pointsSinceCheck = 0;
    std::unordered_set<std::string> seen;
    std::vector<Polyline> result;
    for (Polyline& outline : outlines) {
        pointsSinceCheck += outline.points.size() + 1;
        if (pointsSinceCheck >= pointsBetweenStopChecks && checkStop) {
            pointsSinceCheck = 0;
            checkStop();
        }
        if (seen.insert(outlineKey(outline)).second)
            result.push_back(std::move(outline));
    }
    return result;
}

Result importSVG(const QByteArray& bytes, std::stop_token stop)
{
    const auto throwIfStopped = [&stop] {
        if (stop.stop_requested())
            throw Cancelled();
    };
    std::vector<SVGWalker::PaintedOutlines> painted;
    int skippedText = 0;
    int clippedElements = 0;
    {
        const SVGTree tree = SVGTreeParser::parse(bytes, maxElements, stop);
        if (tree.root().name != "svg")
            throw ImportError::notSVG(QString::fromStdString(tree.root().name));
        throwIfStopped();
        SVGWalker walker(tree);
        walker.walkRoot(stop);
        painted = walker.takePainted();
        skippedText = walker.skippedText();
        clippedElements = walker.clippedElements();
    }

    throwIfStopped();
    int solidDashedStrokes = 0;
    std::vector<Part> found = takeParts(painted, stop, &solidDashedStrokes);
    if (found.empty()) {
        // Everything was white on white: cut the drawing's outlines in black rather than nothing.
        std::vector<Polyline> outlines;
        for (SVGWalker::PaintedOutlines& entry : painted)
            for (Polyline& outline : entry.paths)
                if (outline.points.size() >= 2)
                    outlines.push_back(std::move(outline));
        outlines = uniqueOutlines(std::move(outlines), throwIfStopped);
        if (!outlines.empty())
            found.push_back(Part{std::move(outlines), false, QStringLiteral("#000000"), QStringLiteral("black")});
    }
    painted = {};
    throwIfStopped();

    // Shapes::bounds of the parts' outlines in part order, without gathering them first.
    Rect bounds = Rect::nullRect();
    for (const Part& part : found)
        for (const Polyline& outline : part.paths)
            for (const Point2& point : outline.points)
                bounds = bounds.united(point);
    if (bounds.isNull())
        throw ImportError::noGeometry(skippedText);

    Result result;
    result.widthMM = bounds.width;
    result.heightMM = bounds.height;
    result.skippedText = skippedText;
    result.clippedElements = clippedElements;
    result.solidDashedStrokes = solidDashedStrokes;
    std::vector<Polyline> all;
    for (Part& part : found) {
        moveBy(part.paths, bounds.x, bounds.y);
        all.insert(all.end(), part.paths.begin(), part.paths.end());
    }
    result.paths = uniqueOutlines(std::move(all), throwIfStopped);
    result.parts = std::move(found);
    return result;
}

} // namespace kc::SVGImporter
