#include "LaserCore/svg/SVGPathBuilder.h"

#include "LaserCore/base/Rounding.h"
#include "LaserCore/svg/SVGImporter.h"
#include "LaserCore/svg/SVGScanner.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

namespace kc {

namespace {

constexpr double pieceLength = 0.1;  // mm
constexpr int maxPieces = 4000;
// Beyond this a difference of two coordinates, or a coordinate times 100, could overflow.
constexpr double largestCoordinate = 1e300;

bool isUsable(double coordinate) { return std::abs(coordinate) <= largestCoordinate; } // false for NaN

// A piece count between `least` and maxPieces; a length that is not a number takes the least,
// an endless one the most.
int pieceCount(double pieces, int least)
{
    if (!(pieces >= least))
        return least;
    return checkedTruncate<int>(std::ceil(std::min(pieces, double(maxPieces)))).value_or(maxPieces);
}

bool isCommand(char byte)
{
    return std::string_view("MmLlHhVvCcSsQqTtAaZz").find(byte) != std::string_view::npos && byte != '\0';
}

bool startsNumber(char byte) { return (byte >= '0' && byte <= '9') || byte == '+' || byte == '-' || byte == '.'; }

int numberCount(char command)
{
    switch (command) {
    case 'M': case 'm': case 'L': case 'l': case 'T': case 't': return 2;
    case 'H': case 'h': case 'V': case 'v': return 1;
    case 'C': case 'c': return 6;
    case 'S': case 's': case 'Q': case 'q': return 4;
    default: return 0;
    }
}

// An arc flag: exactly one character, "0" or "1", after optional separators.
std::optional<bool> readFlag(SVGScanner& scanner)
{
    scanner.skipSeparators();
    const char byte = scanner.peek();
    if (byte != '0' && byte != '1')
        return std::nullopt;
    scanner.advance();
    return byte == '1';
}

} // namespace

SVGPathBuilder::SVGPathBuilder(const SVGMatrix& matrix, std::size_t pointBudget)
    : matrix_(matrix), pointBudget_(pointBudget)
{
}

void SVGPathBuilder::addPoint(double x, double y)
{
    const Point2 point = matrix_.apply(x, y);
    if (!isUsable(point.x) || !isUsable(point.y))
        return;
    if (!points_.empty()) {
        const Point2& last = points_.back();
        if (std::abs(last.x - point.x) <= 1e-9 && std::abs(last.y - point.y) <= 1e-9)
            return;
    }
    if (pointCount_ >= pointBudget_)
        throw SVGImporter::ImportError::tooComplex();
    points_.push_back(point);
    ++pointCount_;
}

void SVGPathBuilder::openSubpathIfNeeded()
{
    if (isOpen_)
        return;
    points_.clear();
    isOpen_ = true;
    addPoint(currentX_, currentY_);
    startX_ = currentX_;
    startY_ = currentY_;
}

void SVGPathBuilder::finishSubpath(bool closed)
{
    if (!isOpen_)
        return;
    isOpen_ = false;
    std::vector<Point2> points = std::move(points_);
    points_.clear();
    if (points.size() < 2)
        return;
    if (closed && points.size() > 2) {
        const Point2& first = points.front();
        const Point2& last = points.back();
        if (std::abs(first.x - last.x) <= 1e-6 && std::abs(first.y - last.y) <= 1e-6)
            points.pop_back();
        if (points.size() < 2)
            return;
    }
    const bool staysClosed = closed && points.size() > 2;
    // Flattened curves grow the list by doubling; the outline keeps only what it holds.
    points.shrink_to_fit();
    finished_.push_back(Polyline{std::move(points), staysClosed});
}

void SVGPathBuilder::moveTo(double x, double y)
{
    finishSubpath(false);
    currentX_ = startX_ = x;
    currentY_ = startY_ = y;
    points_.clear();
    isOpen_ = true;
    addPoint(x, y);
}

void SVGPathBuilder::lineTo(double x, double y)
{
    openSubpathIfNeeded();
    addPoint(x, y);
    currentX_ = x;
    currentY_ = y;
}

void SVGPathBuilder::closeSubpath()
{
    if (!isOpen_)
        return;
    currentX_ = startX_;
    currentY_ = startY_;
    finishSubpath(true);
}

void SVGPathBuilder::cubicTo(double x1, double y1, double x2, double y2, double x, double y)
{
    openSubpathIfNeeded();
    const double x0 = currentX_;
    const double y0 = currentY_;
    const Point2 p0 = matrix_.apply(x0, y0);
    const Point2 p1 = matrix_.apply(x1, y1);
    const Point2 p2 = matrix_.apply(x2, y2);
    const Point2 p3 = matrix_.apply(x, y);
    const double length = distance(p0, p1) + distance(p1, p2) + distance(p2, p3);
    const int n = pieceCount(length / pieceLength, 1);
    for (int i = 1; i <= n; ++i) {
        const double t = double(i) / n;
        const double u = 1 - t;
        const double w0 = u * u * u;
        const double w1 = 3 * u * u * t;
        const double w2 = 3 * u * t * t;
        const double w3 = t * t * t;
        addPoint(w0 * x0 + w1 * x1 + w2 * x2 + w3 * x,
                 w0 * y0 + w1 * y1 + w2 * y2 + w3 * y);
    }
    currentX_ = x;
    currentY_ = y;
}

void SVGPathBuilder::quadTo(double qx, double qy, double x, double y)
{
    const double x0 = currentX_;
    const double y0 = currentY_;
    cubicTo(x0 + 2.0 / 3.0 * (qx - x0), y0 + 2.0 / 3.0 * (qy - y0),
            x + 2.0 / 3.0 * (qx - x), y + 2.0 / 3.0 * (qy - y), x, y);
}

void SVGPathBuilder::arcTo(bool large, bool sweep, double rx, double ry, double rotation, double x, double y)
{
    openSubpathIfNeeded();
    const double x1 = currentX_;
    const double y1 = currentY_;
    if (std::abs(x - x1) <= 1e-12 && std::abs(y - y1) <= 1e-12) {
        currentX_ = x;
        currentY_ = y;
        return;
    }
    if (std::abs(rx) < 1e-12 || std::abs(ry) < 1e-12) {
        lineTo(x, y);
        return;
    }

    // Endpoint to centre parameterisation of an elliptical arc.
    rx = std::abs(rx);
    ry = std::abs(ry);
    const double phi = rotation * std::numbers::pi / 180;
    const double cosPhi = std::cos(phi);
    const double sinPhi = std::sin(phi);
    const double dx = (x1 - x) / 2;
    const double dy = (y1 - y) / 2;
    const double x1p = cosPhi * dx + sinPhi * dy;
    const double y1p = -sinPhi * dx + cosPhi * dy;
    const double lambda = x1p * x1p / (rx * rx) + y1p * y1p / (ry * ry);
    if (lambda > 1) {
        rx *= std::sqrt(lambda);
        ry *= std::sqrt(lambda);
    }
    const double divisor = rx * rx * y1p * y1p + ry * ry * x1p * x1p;
    double coefficient = 0;
    if (divisor > 0)
        coefficient = std::sqrt(std::max(0.0, rx * rx * ry * ry - rx * rx * y1p * y1p - ry * ry * x1p * x1p) / divisor);
    if (large == sweep)
        coefficient = -coefficient;
    const double cxp = coefficient * rx * y1p / ry;
    const double cyp = -coefficient * ry * x1p / rx;
    const double cx = cosPhi * cxp - sinPhi * cyp + (x1 + x) / 2;
    const double cy = sinPhi * cxp + cosPhi * cyp + (y1 + y) / 2;

    const double ux = (x1p - cxp) / rx;
    const double uy = (y1p - cyp) / ry;
    const double vx = (-x1p - cxp) / rx;
    const double vy = (-y1p - cyp) / ry;
    const double theta1 = std::atan2(uy, ux);
    double delta = std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
    if (sweep && delta < 0)
        delta += 2 * std::numbers::pi;
    else if (!sweep && delta > 0)
        delta -= 2 * std::numbers::pi;

    const int n = pieceCount(std::max(rx, ry) * std::abs(delta) * matrix_.largestScale() / pieceLength, 2);
    for (int k = 1; k < n; ++k) {
        const double theta = theta1 + k * delta / n;
        const double cosTheta = std::cos(theta);
        const double sinTheta = std::sin(theta);
        addPoint(cx + rx * cosTheta * cosPhi - ry * sinTheta * sinPhi,
                 cy + rx * cosTheta * sinPhi + ry * sinTheta * cosPhi);
    }
    addPoint(x, y);
    currentX_ = x;
    currentY_ = y;
}

void SVGPathBuilder::appendPathData(std::string_view data)
{
    SVGScanner scanner(data);
    char command = 0;
    // The second control of a preceding cubic and the control of a preceding quadratic, in
    // absolute user units, for the smooth forms S and T.
    std::optional<Point2> cubicControl;
    std::optional<Point2> quadControl;
    double numbers[7];

    while (true) {
        scanner.skipSeparators();
        if (scanner.atEnd())
            return;
        const char byte = scanner.peek();
        if (isCommand(byte)) {
            command = byte;
            scanner.advance();
        } else if (command == 0 || !startsNumber(byte)) {
            return;
        }

        const bool relative = command >= 'a' && command <= 'z';
        const double ox = relative ? currentX_ : 0;
        const double oy = relative ? currentY_ : 0;
        const char upper = relative ? char(command - 'a' + 'A') : command;

        if (upper == 'Z') {
            closeSubpath();
            command = 0;
            cubicControl.reset();
            quadControl.reset();
            continue;
        }
        if (upper == 'A') {
            std::optional<double> rx = scanner.number();
            std::optional<double> ry = rx ? scanner.number() : std::nullopt;
            std::optional<double> angle = ry ? scanner.number() : std::nullopt;
            std::optional<bool> large = angle ? readFlag(scanner) : std::nullopt;
            std::optional<bool> sweep = large ? readFlag(scanner) : std::nullopt;
            std::optional<double> x = sweep ? scanner.number() : std::nullopt;
            std::optional<double> y = x ? scanner.number() : std::nullopt;
            if (!y)
                return;
            arcTo(*large, *sweep, *rx, *ry, *angle, ox + *x, oy + *y);
            cubicControl.reset();
            quadControl.reset();
            continue;
        }

        const int count = numberCount(upper);
        for (int i = 0; i < count; ++i) {
            const std::optional<double> value = scanner.number();
            if (!value)
                return;
            numbers[i] = *value;
        }
        std::optional<Point2> nextCubic;
        std::optional<Point2> nextQuad;
        switch (upper) {
        case 'M':
            moveTo(ox + numbers[0], oy + numbers[1]);
            command = relative ? 'l' : 'L';
            break;
        case 'L':
            lineTo(ox + numbers[0], oy + numbers[1]);
            break;
        case 'H':
            lineTo(ox + numbers[0], currentY_);
            break;
        case 'V':
            lineTo(currentX_, oy + numbers[0]);
            break;
        case 'C':
            nextCubic = Point2(ox + numbers[2], oy + numbers[3]);
            cubicTo(ox + numbers[0], oy + numbers[1], nextCubic->x, nextCubic->y, ox + numbers[4], oy + numbers[5]);
            break;
        case 'S': {
            const Point2 first = cubicControl ? Point2(2 * currentX_ - cubicControl->x, 2 * currentY_ - cubicControl->y)
                                              : Point2(currentX_, currentY_);
            nextCubic = Point2(ox + numbers[0], oy + numbers[1]);
            cubicTo(first.x, first.y, nextCubic->x, nextCubic->y, ox + numbers[2], oy + numbers[3]);
            break;
        }
        case 'Q':
            nextQuad = Point2(ox + numbers[0], oy + numbers[1]);
            quadTo(nextQuad->x, nextQuad->y, ox + numbers[2], oy + numbers[3]);
            break;
        case 'T':
            nextQuad = quadControl ? Point2(2 * currentX_ - quadControl->x, 2 * currentY_ - quadControl->y)
                                   : Point2(currentX_, currentY_);
            quadTo(nextQuad->x, nextQuad->y, ox + numbers[0], oy + numbers[1]);
            break;
        default:
            return;
        }
        cubicControl = nextCubic;
        quadControl = nextQuad;
    }
}

std::vector<Polyline> SVGPathBuilder::takeOutlines(bool keepOpenSubpath)
{
    if (keepOpenSubpath && isOpen_ && points_.size() >= 2) {
        points_.shrink_to_fit();
        finished_.push_back(Polyline{std::move(points_), false});
    }
    points_.clear();
    isOpen_ = false;
    return std::move(finished_);
}

} // namespace kc
