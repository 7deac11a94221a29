#include "LaserCore/document/TextOutlines.h"

#include "LaserCore/geometry/CurvePath.h"
#include "LaserCore/document/FontResolver.h"
#include "LaserCore/document/Shapes.h"
#include "LaserCore/vector/ClipperAdapter.h"

#include <QGlyphRun>
#include <QPainterPath>
#include <QRawFont>
#include <QTextLayout>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace kc::Shapes {

namespace {

constexpr double glyphFlatteningStep = 0.2;
constexpr double linePitchFactor = 1.1;
constexpr double minimumBarThickness = 0.04; // of the size

// Glyphs are laid out once at a large pixel size and scaled, which keeps Qt's 1/64-pixel
// rounding of positions far below anything visible. Qt measures a line in 32-bit fixed point
// (at most about 33 million pixels), so very long lines are laid out smaller to stay within it.
constexpr int largestReferencePixelSize = 2048;
constexpr double widestLineInPixels = 8'000'000; // with room for glyphs up to four ems wide

int referencePixelSize(const QStringList& lines)
{
    qsizetype longest = 1;
    for (const QString& line : lines)
        longest = std::max(longest, line.size());
    const double fitting = widestLineInPixels / (4.0 * static_cast<double>(longest));
    return static_cast<int>(std::clamp(fitting, 1.0, static_cast<double>(largestReferencePixelSize)));
}

// The named font's metrics, in the unit of the size, Y up.
struct FontMetrics {
    double ascent = 0;
    double descent = 0;
    double leading = 0;
    double underlineCentre = 0; // negative: below the baseline
    double underlineThickness = 0;
    double xHeight = 0;

    static FontMetrics of(const QFont& font, double scale)
    {
        const QRawFont raw = QRawFont::fromFont(font);
        FontMetrics metrics;
        metrics.ascent = raw.ascent() * scale;
        metrics.descent = raw.descent() * scale;
        metrics.leading = raw.leading() * scale;
        metrics.underlineThickness = raw.lineThickness() * scale;
        // Qt gives the distance from the baseline down to the top of the underline.
        metrics.underlineCentre = -(raw.underlinePosition() + raw.lineThickness() / 2) * scale;
        metrics.xHeight = raw.xHeight() * scale;
        return metrics;
    }
};

struct LaidLine {
    QPainterPath glyphs; // in the unit of the size, Y up, baseline at y = 0, starting at x = 0
    double width = 0;
};

// One line of text as the text engine lays it out with the font as its only attribute; each
// glyph comes from the font of its run, which is a fallback font for characters the named
// font lacks. The engine breaks at a Unicode line separator even without wrapping; such pieces
// are kept on the one baseline, one after the other.
LaidLine layLine(const QString& text, const QFont& font, double scale)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setUseDesignMetrics(true);
    layout.setTextOption(option);
    layout.beginLayout();
    std::vector<QTextLine> pieces;
    for (QTextLine piece = layout.createLine(); piece.isValid(); piece = layout.createLine()) {
        piece.setLineWidth(0);
        pieces.push_back(piece);
    }
    layout.endLayout();

    LaidLine laid;
    const QRawFont namedFont = QRawFont::fromFont(font);
    double advance = 0;
    for (const QTextLine& piece : pieces) {
        const double baseline = piece.y() + piece.ascent();
        // Qt's Y runs down: flip about the baseline while scaling to the unit of the size.
        const QTransform toOutline(scale, 0, 0, -scale, (advance - piece.x()) * scale, baseline * scale);
        for (const QGlyphRun& run : piece.glyphRuns()) {
            const QRawFont runFont = run.rawFont().isValid() ? run.rawFont() : namedFont;
            const QList<quint32> indexes = run.glyphIndexes();
            const QList<QPointF> positions = run.positions();
            const qsizetype count = std::min(indexes.size(), positions.size());
            for (qsizetype i = 0; i < count; ++i) {
                const QPainterPath glyph = runFont.pathForGlyph(indexes[i]);
                if (glyph.isEmpty())
                    continue;
                laid.glyphs.addPath(toOutline.map(glyph.translated(positions[i])));
            }
        }
        advance += piece.horizontalAdvance();
    }
    laid.width = advance * scale;
    return laid;
}

Polyline bar(double left, double right, double centreY, double thickness)
{
    const double bottom = centreY - thickness / 2;
    const double top = bottom + thickness;
    return Polyline{{{left, bottom}, {right, bottom}, {right, top}, {left, top}}, true};
}

bool inside(const Rect& box, Point2 point)
{
    return !box.isNull() && point.x >= box.minX() && point.x <= box.maxX() && point.y >= box.minY()
        && point.y <= box.maxY();
}

// Outer outlines anticlockwise, holes clockwise: an outline's depth is the number of other
// closed outlines around its first point, and odd depths are holes.
std::vector<Polyline> orientedByNesting(std::vector<Polyline> outlines)
{
    std::vector<Rect> boxes;
    boxes.reserve(outlines.size());
    for (const Polyline& outline : outlines)
        boxes.push_back(bounds({outline}));

    std::vector<bool> reverse(outlines.size(), false);
    for (std::size_t i = 0; i < outlines.size(); ++i) {
        const Polyline& outline = outlines[i];
        if (!outline.closed || outline.points.empty())
            continue;
        const Point2 first = outline.points.front();
        int depth = 0;
        for (std::size_t j = 0; j < outlines.size(); ++j) {
            const Polyline& other = outlines[j];
            if (j == i || !other.closed || other.points.size() <= 2 || other.points == outline.points)
                continue;
            // The box test only skips outlines that cannot wind around the point.
            if (inside(boxes[j], first) && other.windingNumber(first) != 0)
                ++depth;
        }
        const bool anticlockwise = outline.signedArea() > 0;
        const bool hole = depth % 2 == 1;
        reverse[i] = anticlockwise == hole;
    }
    for (std::size_t i = 0; i < outlines.size(); ++i) {
        if (reverse[i])
            std::reverse(outlines[i].points.begin(), outlines[i].points.end());
    }
    return outlines;
}

// A bound on the pieces of one resampled segment, so that a stray far-away point cannot ask
// for an unbounded number of points.
constexpr double maximumPiecesPerSegment = 65536;

int piecesFor(double length, double step)
{
    const double pieces = std::ceil(length / step);
    if (!(pieces >= 1)) // also a zero step or a length that is not a number
        return 1;
    return static_cast<int>(std::min(pieces, maximumPiecesPerSegment));
}

// Points no more than `step` apart along every outline, corners kept; closed flags stay.
std::vector<Polyline> resampled(const std::vector<Polyline>& outlines, double step)
{
    std::vector<Polyline> result;
    result.reserve(outlines.size());
    for (const Polyline& outline : outlines) {
        std::vector<Point2> walk = outline.points;
        if (outline.closed && walk.size() > 1)
            walk.push_back(walk.front());
        Polyline dense;
        dense.closed = outline.closed;
        for (std::size_t k = 0; k + 1 < walk.size(); ++k) {
            const Point2 a = walk[k];
            const Point2 b = walk[k + 1];
            const int n = piecesFor(distance(a, b), step);
            for (int piece = 0; piece < n; ++piece)
                dense.points.push_back(a + (b - a) * (static_cast<double>(piece) / n));
        }
        if (!outline.closed && !walk.empty())
            dense.points.push_back(walk.back());
        result.push_back(std::move(dense));
    }
    return result;
}

template <typename Mapping>
std::vector<Polyline> mapped(std::vector<Polyline> outlines, Mapping mapping)
{
    for (Polyline& outline : outlines) {
        for (Point2& point : outline.points)
            point = mapping(point);
    }
    return outlines;
}

// A polyline walked by arc length, extended straight beyond both ends.
class ArcLengthWalk {
public:
    ArcLengthWalk(std::vector<Point2> points, bool wraps) : points_(std::move(points)), wraps_(wraps)
    {
        lengths_.reserve(points_.size());
        lengths_.push_back(0);
        for (std::size_t k = 1; k < points_.size(); ++k)
            lengths_.push_back(lengths_.back() + distance(points_[k - 1], points_[k]));
    }

    double total() const { return lengths_.back(); }
    const std::vector<double>& lengths() const { return lengths_; }

    Point2 at(double s) const
    {
        const double L = total();
        const std::size_t n = points_.size();
        if (wraps_) {
            s = std::fmod(s, L);
            if (s < 0)
                s += L;
        }
        if (s <= 0) {
            const double first = lengths_[1];
            if (!(first > 0))
                return points_[0]; // a first segment without length has no direction to extend
            return points_[0] + (points_[1] - points_[0]) * (s / first);
        }
        if (s >= L) {
            const double last = L - lengths_[n - 2];
            if (!(last > 0))
                return points_[n - 1];
            return points_[n - 2] + (points_[n - 1] - points_[n - 2]) * (1 + (s - L) / last);
        }
        const auto above = std::upper_bound(lengths_.begin(), lengths_.end(), s);
        const std::size_t k = std::min<std::size_t>(static_cast<std::size_t>(above - lengths_.begin()) - 1, n - 2);
        const double span = lengths_[k + 1] - lengths_[k];
        const double t = span > 0 ? (s - lengths_[k]) / span : 0;
        return points_[k] + (points_[k + 1] - points_[k]) * t;
    }

private:
    std::vector<Point2> points_;
    std::vector<double> lengths_;
    bool wraps_;
};

// Arc length of the point of the walk nearest to `target`; the first segment wins a tie.
double arcLengthNearest(const std::vector<Point2>& points, const std::vector<double>& lengths, Point2 target)
{
    double best = std::numeric_limits<double>::infinity();
    double bestLength = 0;
    for (std::size_t k = 0; k + 1 < points.size(); ++k) {
        const Point2 a = points[k];
        const Point2 d = points[k + 1] - a;
        const double squared = d.x * d.x + d.y * d.y;
        double t = squared > 0 ? ((target.x - a.x) * d.x + (target.y - a.y) * d.y) / squared : 0;
        t = std::clamp(t, 0.0, 1.0);
        const double gap = distance(a + d * t, target);
        if (gap < best) {
            best = gap;
            bestLength = lengths[k] + t * (lengths[k + 1] - lengths[k]);
        }
    }
    return bestLength;
}

double baselineFactor(int side)
{
    if (side > 0)
        return 0.08; // standing just clear of the line
    if (side == 0)
        return -0.5; // centred on the line
    return -1.08;    // hanging under the line
}

} // namespace

std::vector<Polyline> onBaseline(const QString& text, const QString& fontName, double size, const TextStyle& style)
{
    if (!(size > 0) || !std::isfinite(size))
        return {};
    const QStringList lines = text.split(QLatin1Char('\n'));
    const int pixelSize = referencePixelSize(lines);
    const double scale = size / pixelSize;
    const QFont font = FontResolver::font(FontResolver::resolve(fontName), pixelSize);
    const FontMetrics metrics = FontMetrics::of(font, scale);
    const double thickness = std::max(metrics.underlineThickness, minimumBarThickness * size);

    std::vector<LaidLine> laid;
    laid.reserve(static_cast<std::size_t>(lines.size()));
    double widest = 0;
    for (const QString& line : lines) {
        laid.push_back(layLine(line, font, scale));
        widest = std::max(widest, laid.back().width);
    }

    const double pitch = (metrics.ascent + metrics.descent + metrics.leading) * linePitchFactor;
    QPainterPath glyphs;
    std::vector<Polyline> bars;
    for (std::size_t i = 0; i < laid.size(); ++i) {
        const double dx = LineAlignments::offset(style.alignment, laid[i].width, widest);
        const double dy = -static_cast<double>(i) * pitch;
        glyphs.addPath(laid[i].glyphs.translated(dx, dy));
        if (style.underline)
            bars.push_back(bar(dx, dx + laid[i].width, dy + metrics.underlineCentre, thickness));
        if (style.strikethrough)
            bars.push_back(bar(dx, dx + laid[i].width, dy + metrics.xHeight / 2, thickness));
    }

    laid.clear(); // the glyphs are all in `glyphs` now
    std::vector<Polyline> outlines = flatten(CurvePath::fromPainterPath(glyphs), glyphFlatteningStep);
    if (!style.hasBars())
        return outlines;
    using namespace ClipperAdapter;
    return orientedByNesting(combine(Operation::unite, outlines, FillRule::nonZero, bars, FillRule::nonZero));
}

std::vector<Polyline> text(const QString& text, const QString& fontName, double size, const TextStyle& style)
{
    return normalised(onBaseline(text, fontName, size, style));
}

std::vector<Polyline> curved(const std::vector<Polyline>& outlines, double degrees)
{
    const Rect b = bounds(outlines);
    const double W = b.width;
    const double H = b.height;
    if (degrees == 0 || !std::isfinite(degrees) || b.isNull() || !(W > 0))
        return outlines;

    double angle = std::min(std::fabs(degrees), 360.0) * std::numbers::pi / 180;
    if (degrees < 0)
        angle = std::min(angle, W / (1.25 * H)); // the inner radius stays at least a quarter of the height
    const double R = W / angle;
    const bool arch = degrees > 0;
    const Point2 centre(W / 2, arch ? -R : R);

    const std::vector<Polyline> bent = mapped(resampled(outlines, W / 400), [&](Point2 p) {
        const double theta = (p.x - b.minX() - W / 2) / R;
        const double r = arch ? R + (p.y - b.minY()) : R - (p.y - b.minY());
        const double phi = arch ? std::numbers::pi / 2 - theta : theta - std::numbers::pi / 2;
        return Point2(centre.x + r * std::cos(phi), centre.y + r * std::sin(phi));
    });
    return normalised(bent);
}

std::vector<Polyline> along(const std::vector<Polyline>& outlines, const Polyline& path, double align, int side,
                            double capHeight, std::optional<bool> reversed)
{
    if (path.points.size() < 2)
        return outlines;

    std::vector<Point2> points = path.points;
    if (path.closed) {
        if (path.signedArea() > 0)
            std::reverse(points.begin(), points.end()); // text always runs clockwise round a shape
        if (points.back() != points.front())
            points.push_back(points.front());
    } else {
        const bool reverse = reversed.has_value() ? *reversed : points.front().x > points.back().x;
        if (reverse)
            std::reverse(points.begin(), points.end());
    }

    const ArcLengthWalk walk(points, path.closed);
    const double L = walk.total();
    if (!(L > 0))
        return outlines;

    double textEnd = 0;
    bool anyPoint = false;
    for (const Polyline& outline : outlines) {
        for (const Point2& point : outline.points) {
            textEnd = anyPoint ? std::max(textEnd, point.x) : point.x;
            anyPoint = true;
        }
    }

    double start = 0;
    if (path.closed) {
        const Rect box = bounds({Polyline{points, false}});
        const double topCentre = arcLengthNearest(points, walk.lengths(), Point2(box.midX(), box.maxY()));
        start = topCentre - textEnd / 2 + (align - 0.5) * L;
    } else {
        start = align * (L - textEnd);
    }

    const double offset = baselineFactor(side) * capHeight;
    const double halfSpan = std::max(0.01, 0.3 * capHeight);
    const double step = std::max(0.005, capHeight / 25);
    return mapped(resampled(outlines, step), [&](Point2 p) {
        const double s = p.x + start;
        const Point2 onPath = walk.at(s);
        const Point2 d = walk.at(s + halfSpan) - walk.at(s - halfSpan);
        const double length = std::max(std::hypot(d.x, d.y), 0.000000001);
        const double lift = (p.y + offset) / length;
        return Point2(onPath.x - d.y * lift, onPath.y + d.x * lift);
    });
}

std::vector<Polyline> textAlongPath(const QString& text, const QString& fontName, const TextStyle& style)
{
    if (!style.onPath)
        return {};
    const TextPath& onPath = *style.onPath;
    QString line = text;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (line.isEmpty())
        line = QStringLiteral(" ");

    TextStyle straight = style;
    straight.onPath.reset();
    straight.curve = 0;
    const std::vector<Polyline> outlines = onBaseline(line, fontName, onPath.fontSize, straight);

    TextStyle plain;
    plain.alignment = style.alignment;
    const double capHeight = bounds(onBaseline(QStringLiteral("H"), fontName, onPath.fontSize, plain)).height;

    return along(outlines, onPath.path, onPath.align, onPath.side, capHeight, onPath.reversed);
}

std::vector<Polyline> styledText(const QString& text, const QString& fontName, double size, const TextStyle& style)
{
    if (style.onPath)
        return normalised(textAlongPath(text, fontName, style));
    // A long text's outlines take gigabytes: they are moved to the origin where they lie, and
    // straight text is not copied again.
    std::vector<Polyline> straight = onBaseline(text, fontName, size, style);
    const Rect b = bounds(straight);
    if (!b.isNull()) {
        for (Polyline& outline : straight) {
            for (Point2& p : outline.points)
                p = Point2(p.x - b.minX(), p.y - b.minY());
        }
    }
    if (style.curve == 0)
        return straight;
    return curved(straight, style.curve);
}

} // namespace kc::Shapes
