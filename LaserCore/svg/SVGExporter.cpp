/*
 * Turns a document into SVG text in millimetres, with the page the size of the bed and y flipped
 * to run downwards. exportSVG drives everything: it settles the layer colours first, then writes a
 * group for each layer that has something to show, sending pictures through imageElement and other
 * items through pathData. Nothing is kept between calls except the constant palette. Coordinates
 * pass through number and layer names through escapedName, so the markup depends on those two for
 * its form.
 */
#include "LaserCore/svg/SVGExporter.h"

#include "LaserCore/base/Base64.h"
#include "LaserCore/base/NumberText.h"
#include "LaserCore/gcode/GCodeGenerator.h"
#include "LaserCore/imaging/PictureDecoder.h"

#include <QBuffer>
#include <QImageWriter>

#include <cmath>
#include <vector>

namespace kc::SVGExporter {

namespace {

// The first layer of a mode takes this palette entry. The return after the switch covers a value
// outside the three modes, which is treated as fill.
int firstColorIndex(LayerMode mode)
{
    switch (mode) {
    case LayerMode::fill: return 0;
    case LayerMode::line: return 1;
    case LayerMode::image: return 2;
    }
    return 0;
}

QByteArray utf8(const std::string& text) { return QByteArray::fromStdString(text); }

// A point with its y measured down the page.
QByteArray pagePoint(Point2 point, double bedHeight)
{
    // With a bed 400 high, the bed point (10, 30) becomes "10,370".
    return utf8(number(point.x)) + ',' + utf8(number(bedHeight - point.y));
}

// XML 1.0 carries tab, line feed, carriage return and everything from U+0020 except the
// surrogates and U+FFFE/U+FFFF; a name read from a file may hold anything else.
bool xmlCarries(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// Writes editable outlines as true curves instead of flattened points. Nodes and handles alike go
// through the item's transform while still in bed coordinates, and only then does pagePoint flip
// them; swapping the two would turn rotations the wrong way.
QByteArray bezierData(const std::vector<VectorPath>& paths, const JobItem& item, double bedHeight)
{
    const bool mapped = item.isTransformed();
    const auto place = [&](Point2 point) { return mapped ? item.transform(point) : point; };
    QByteArray data;
    for (const VectorPath& path : paths) {
        if (path.nodes.size() < 2)
            continue;
        data += 'M' + pagePoint(place(path.nodes.front().p), bedHeight);
        const std::size_t count = path.nodes.size();
        // A closed path has one more segment, from the last node back to the first: four nodes
        // give four segments closed and three open. The modulo below makes that wrap.
        const std::size_t segments = path.closed ? count : count - 1;
        for (std::size_t i = 0; i < segments; ++i) {
            const VectorNode& start = path.nodes[i];
            const VectorNode& end = path.nodes[(i + 1) % count];
            // One handle is enough to make a cubic; the missing one falls back to its own node.
            // Only a segment with neither handle is written as a straight line.
            if (!start.hOut && !end.hIn) {
                data += " L" + pagePoint(place(end.p), bedHeight);
            } else {
                data += " C" + pagePoint(place(start.hOut.value_or(start.p)), bedHeight) + ' ' +
                        pagePoint(place(end.hIn.value_or(end.p)), bedHeight) + ' ' +
                        pagePoint(place(end.p), bedHeight);
            }
        }
        if (path.closed)
            data += " Z";
        // Parts subpaths from each other; exportSVG trims the one left over at the end.
        data += ' ';
    }
    return data;
}

// No transform is applied here, so the points must already lie where they belong on the bed. The
// closing edge is left to "Z" rather than repeating the first point.
QByteArray polylineData(const std::vector<Polyline>& outlines, double bedHeight)
{
    QByteArray data;
    for (const Polyline& outline : outlines) {
        if (outline.points.size() < 2)
            continue;
        data += 'M' + pagePoint(outline.points.front(), bedHeight);
        for (std::size_t i = 1; i < outline.points.size(); ++i)
            data += " L" + pagePoint(outline.points[i], bedHeight);
        if (outline.closed)
            data += " Z";
        data += ' ';
    }
    return data;
}

// Prefers the editable outline, which keeps curves as curves. Items without nodes or pen, and
// those whose outline comes back empty-handed, fall back to the polylines GCodeGenerator yields.
QByteArray pathData(const JobItem& item, double bedHeight)
{
    if (item.nodes || item.pen) {
        if (std::optional<std::vector<VectorPath>> paths = item.editableOutline())
            return bezierData(*paths, item, bedHeight);
    }
    return polylineData(GCodeGenerator::paths(item), bedHeight);
}

QByteArray trimmedSpacesAndTabs(const QByteArray& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && (text[start] == ' ' || text[start] == '\t'))
        ++start;
    while (end > start && (text[end - 1] == ' ' || text[end - 1] == '\t'))
        --end;
    return text.mid(start, end - start);
}

// The value goes in unescaped, so free text has to pass escapedName beforehand.
QByteArray attribute(const char* name, const QByteArray& value) { return QByteArray(" ") + name + "=\"" + value + '"'; }

} // namespace

// Order matters: firstColorIndex points into the first three entries, and layerColors hands out
// the rest from the front.
const std::array<QString, 20>& palette()
{
    static const std::array<QString, 20> colors{
        QStringLiteral("#FF9400"), QStringLiteral("#007AFF"), QStringLiteral("#B052DE"), QStringLiteral("#33C759"),
        QStringLiteral("#FFCC00"), QStringLiteral("#FF3B30"), QStringLiteral("#33BFE6"), QStringLiteral("#FF5499"),
        QStringLiteral("#A3855E"), QStringLiteral("#00998C"), QStringLiteral("#99D933"), QStringLiteral("#D933D9"),
        QStringLiteral("#CCA640"), QStringLiteral("#5957D6"), QStringLiteral("#66E6BF"), QStringLiteral("#992633"),
        QStringLiteral("#8C8C26"), QStringLiteral("#80BFFF"), QStringLiteral("#FF8066"), QStringLiteral("#B399FF"),
    };
    return colors;
}

// Works in two passes, so that a later layer that is the first of its mode still finds its colour
// free. For layers line, line, fill, the first pass gives entry 1 to the first line layer and
// entry 0 to the fill; the second line layer then gets entry 2.
QHash<QUuid, QString> layerColors(const Document& document)
{
    const auto& colors = palette();
    constexpr std::size_t size = std::tuple_size_v<std::array<QString, 20>>;
    std::array<bool, size> used{};
    std::size_t usedCount = 0;
    std::vector<bool> colored(document.layers.size(), false);
    std::array<bool, 3> modeSeen{};
    QHash<QUuid, QString> result;
    for (std::size_t i = 0; i < document.layers.size(); ++i) {
        const Layer& layer = document.layers[i];
        const int index = firstColorIndex(layer.mode);
        if (modeSeen[static_cast<std::size_t>(index)])
            continue;
        modeSeen[static_cast<std::size_t>(index)] = true;
        result.insert(layer.id, colors[static_cast<std::size_t>(index)]);
        colored[i] = true;
        if (!used[static_cast<std::size_t>(index)]) {
            used[static_cast<std::size_t>(index)] = true;
            ++usedCount;
        }
    }
    std::size_t cursor = 0;
    for (std::size_t i = 0; i < document.layers.size(); ++i) {
        if (colored[i])
            continue;
        // Without this guard the search would never end once all colours are taken. From then on
        // the cursor simply advances, and colours repeat in palette order.
        if (usedCount < size) {
            while (used[cursor % size])
                ++cursor;
        }
        const std::size_t index = cursor % size;
        if (!used[index]) {
            used[index] = true;
            ++usedCount;
        }
        result.insert(document.layers[i].id, colors[index]);
        cursor += 1;
    }
    return result;
}

// Rounds to thousandths, so 12.3456 becomes 12.346, while 5.0004 becomes 5 and is written without
// decimals. Infinities and NaN become "0", since SVG has no way to write them.
std::string number(double value)
{
    if (!std::isfinite(value))
        return "0";
    const double scaled = value * 1000;
    // Beyond about 1e305 the scaling overflows; such values have no fraction to round anyway.
    const double rounded = std::isfinite(scaled) ? std::round(scaled) / 1000 : value;
    if (rounded == std::trunc(rounded))
        return NumberText::fixed(rounded, 0);
    return NumberText::fixed(rounded, 3);
}

// PNG and JPEG are recognised by their leading bytes and embedded unchanged, without being
// decoded. Any other format is decoded and written again as PNG; nothing is returned if either
// step fails.
std::optional<EmbeddedImage> embeddedImage(const QByteArray& data)
{
    if (data.startsWith("\x89PNG"))
        return EmbeddedImage{data, "image/png"};
    if (data.startsWith("\xFF\xD8\xFF"))
        return EmbeddedImage{data, "image/jpeg"};
    // Unscaled: the decoder's own memory budget still refuses pictures too large to hold.
    std::optional<QImage> image = PictureDecoder::decodeUpright(data, 0);
    if (!image || image->isNull())
        return std::nullopt;
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly))
        return std::nullopt;
    QImageWriter writer(&buffer, "png");
    if (!writer.write(*image))
        return std::nullopt;
    return EmbeddedImage{png, "image/png"};
}

std::optional<QByteArray> imageElement(const JobItem& item, double bedHeight)
{
    const auto* picture = std::get_if<ImageContent>(&item.content);
    if (!picture)
        return std::nullopt;
    std::optional<EmbeddedImage> embedded = embeddedImage(picture->data);
    if (!embedded)
        return std::nullopt;
    // Three probe points give the matrix: the picture's top left corner, one unit to its right and
    // one unit down the page. After the flip, their differences are the matrix columns.
    // Untransformed at x 10, y 20, height 30 on a bed 400 high, the corner is (10, 50), on the
    // page (10, 350), giving matrix(1 0 0 1 10 350).
    Point2 p0(item.x, item.y + item.height);
    Point2 p1(p0.x + 1, p0.y);
    Point2 p2(p0.x, p0.y - 1);
    if (item.isTransformed()) {
        p0 = item.transform(p0);
        p1 = item.transform(p1);
        p2 = item.transform(p2);
    }
    for (Point2* point : {&p0, &p1, &p2})
        point->y = bedHeight - point->y;
    const QByteArray matrix = "matrix(" + utf8(number(p1.x - p0.x)) + ' ' + utf8(number(p1.y - p0.y)) + ' ' +
                              utf8(number(p2.x - p0.x)) + ' ' + utf8(number(p2.y - p0.y)) + ' ' +
                              utf8(number(p0.x)) + ' ' + utf8(number(p0.y)) + ')';
    // Turning off the aspect ratio makes the picture fill the item's box exactly, even when its
    // pixels have other proportions.
    return QByteArray("<image") + attribute("x", "0") + attribute("y", "0") + attribute("width", utf8(number(item.width))) +
           attribute("height", utf8(number(item.height))) + attribute("preserveAspectRatio", "none") +
           attribute("transform", matrix) +
           attribute("xlink:href", "data:" + embedded->type + ";base64," + Base64::encode(embedded->bytes)) + "/>";
}

QString escapedName(const QString& name)
{
    QString carried;
    carried.reserve(name.size());
    // Goes by code points, so a surrogate pair is judged as the one character it encodes.
    for (char32_t c : name.toUcs4()) {
        if (xmlCarries(c))
            carried += QString::fromUcs4(&c, 1);
    }
    // The ampersand has to come first, or those in the entities added below would be escaped
    // again.
    carried.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    carried.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    carried.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    carried.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    return carried;
}

QByteArray exportSVG(const Document& document, double bedWidth, double bedHeight, const MachineProfile& /*profile*/,
                     const std::optional<QSet<QUuid>>& only)
{
    // Colours come from all layers, even those left out by `only`, so a partial export matches the
    // full one.
    const QHash<QUuid, QString> colors = layerColors(document);
    QByteArray text;
    text += "<?xml" + attribute("version", "1.0") + attribute("encoding", "UTF-8") + "?>\n";
    text += "<svg" + attribute("xmlns", "http://www.w3.org/2000/svg") + attribute("xmlns:xlink", "http://www.w3.org/1999/xlink") +
            attribute("version", "1.1") + attribute("width", utf8(number(bedWidth)) + "mm") +
            attribute("height", utf8(number(bedHeight)) + "mm") +
            attribute("viewBox", "0 0 " + utf8(number(bedWidth)) + ' ' + utf8(number(bedHeight))) + ">\n";
    text += "<!-- Made with Kestrelcut. 1 unit = 1 mm. -->\n";
    for (const Layer& layer : document.layers) {
        std::vector<const JobItem*> collected;
        for (const JobItem& item : document.items) {
            // Without `only` every visible item qualifies; an empty set lets none through.
            if (item.layerID == layer.id && !item.hidden && (!only || only->contains(item.id)))
                collected.push_back(&item);
        }
        if (collected.empty())
            continue;
        const QByteArray color = colors.value(layer.id, QStringLiteral("#000000")).toUtf8();
        // Even-odd filling leaves an outline nested in another as a hole. Image layers share the
        // stroked style for any paths they hold.
        const QByteArray paint = layer.mode == LayerMode::fill
                                     ? attribute("fill", color) + attribute("fill-rule", "evenodd") + attribute("stroke", "none")
                                     : attribute("fill", "none") + attribute("stroke", color) + attribute("stroke-width", "0.1");
        text += "<g" + attribute("id", escapedName(layer.name).toUtf8()) + ">\n";
        for (const JobItem* item : collected) {
            // A picture that cannot be embedded is left out and the export carries on.
            if (item->isImage()) {
                if (std::optional<QByteArray> element = imageElement(*item, bedHeight))
                    text += *element + '\n';
                continue;
            }
            const QByteArray data = trimmedSpacesAndTabs(pathData(*item, bedHeight));
            if (data.isEmpty())
                continue;
            text += "<path" + paint + attribute("d", data) + "/>\n";
        }
        text += "</g>\n";
    }
    text += "</svg>\n";
    return text;
}

} // namespace kc::SVGExporter
