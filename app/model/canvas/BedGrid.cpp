#include "app/model/canvas/BedGrid.h"

#include <cmath>

namespace kc::BedGrid {

namespace {

constexpr double labelSpacing = 50;
// Beyond this many lines or labels an edge is absurdly long for a laser bed (a work area read
// from a broken profile); drawing stops there rather than looping for ever.
constexpr int mostMarks = 100000;

std::vector<Label> labels(double from, double length)
{
    std::vector<Label> made;
    for (int index = 0; index < mostMarks; ++index) {
        const double at = from + index * labelSpacing;
        if (!(at <= length))
            break;
        made.push_back({at, QString::number(qint64(std::trunc(at)))});
    }
    return made;
}

} // namespace

double step(double scale)
{
    if (scale > 12)
        return 1;
    if (scale > 5)
        return 5;
    return 10;
}

std::vector<double> lines(double length, double step)
{
    std::vector<double> made;
    for (int index = 1; index < mostMarks; ++index) {
        const double at = index * step;
        if (!(at < length))
            break;
        made.push_back(at);
    }
    return made;
}

std::vector<Label> frontLabels(double workWidth)
{
    return labels(0, workWidth);
}

std::vector<Label> leftLabels(double workHeight)
{
    return labels(labelSpacing, workHeight);
}

} // namespace kc::BedGrid
