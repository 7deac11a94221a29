/*
 * Fills in default-constructed layers, items and documents, setting only the fields passed in. The
 * shape, image and text makers wrap their content and hand it to item(), where the identifier,
 * layer link and frame are set. An item points to its layer by identifier, so the layer has to be
 * made first, and that same layer or a copy of it has to go into the document.
 */
#include "LaserCore/designs/DesignParts.h"

#include "LaserCore/base/NumberText.h"
#include "LaserCore/base/Rounding.h"
#include "LaserCore/base/UuidText.h"

#include <QBuffer>
#include <QImageWriter>

#include <cstdint>
#include <optional>

namespace kc::DesignParts {

QString labelFont() { return QStringLiteral("Helvetica-Bold"); }

Layer layer(const QString& name, LayerMode mode, double powerPercent, double speed, double lineInterval)
{
    Layer result;
    result.id = UuidText::random();
    result.name = name;
    result.mode = mode;
    result.powerPercent = powerPercent;
    result.speed = speed;
    result.lineInterval = lineInterval;
    return result;
}

JobItem item(const QString& name, const Layer& layer, ItemContent content, const Rect& frame)
{
    JobItem result;
    result.id = UuidText::random();
    result.name = name;
    result.layerID = layer.id;
    result.content = std::move(content);
    result.x = frame.x;
    result.y = frame.y;
    result.width = frame.width;
    result.height = frame.height;
    return result;
}

JobItem shapeItem(const QString& name, const Layer& layer, std::vector<Polyline> paths, const Rect& frame)
{
    return item(name, layer, ShapeContent{std::move(paths)}, frame);
}

JobItem imageItem(const QString& name, const Layer& layer, QByteArray data, const ImageAdjustments& adjustments,
                  const Rect& frame)
{
    return item(name, layer, ImageContent{std::move(data), adjustments}, frame);
}

JobItem textItem(const QString& name, const Layer& layer, const QString& text, const Rect& frame)
{
    return item(name, layer, TextContent{text, labelFont()}, frame);
}

Document document(std::vector<Layer> layers, std::vector<JobItem> items)
{
    Document result;
    result.layers = std::move(layers);
    result.items = std::move(items);
    return result;
}

QString wholeNumber(double value)
{
    const std::optional<std::int64_t> whole = checkedTruncate<std::int64_t>(value);
    Q_ASSERT_X(whole.has_value(), "DesignParts::wholeNumber", "a finite number within the 64-bit range");
    // With assertions compiled out, this branch still yields a text for the number instead of
    // dereferencing an empty optional.
    if (!whole)
        return NumberText::toQString(NumberText::shortest(value));
    return NumberText::toQString(NumberText::integer(*whole));
}

QByteArray encodedPNG(const GrayBitmap& bitmap)
{
    const QImage image = bitmap.image();
    if (image.isNull())
        return {};
    QByteArray bytes;
    // The buffer writes straight into bytes, so bytes has to be declared first and outlive it.
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly))
        return {};
    QImageWriter writer(&buffer, "png");
    // A failed write can leave part of a file behind, so an empty array is returned rather than
    // bytes.
    if (!writer.write(image))
        return {};
    return bytes;
}

} // namespace kc::DesignParts
