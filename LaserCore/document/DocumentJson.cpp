#include "LaserCore/document/DocumentJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSet>

namespace kc::DocumentJson {

using namespace JsonFields;

namespace {

// --- Structure limits ---------------------------------------------------------------------------

struct Structure {
    qsizetype containers = 0;
    qsizetype values = 0;
};

// Counts objects, arrays and values without parsing: every value but the first follows a comma
// or a colon outside of strings. Stops counting once a limit is passed.
Structure measure(const QByteArray& text, const Limits& limits)
{
    Structure structure{0, 1};
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
        case '"': inString = true; break;
        case '{':
        case '[': ++structure.containers; break;
        case ',':
        case ':': ++structure.values; break;
        default: break;
        }
        if (structure.containers > limits.maximumContainers || structure.values > limits.maximumValues)
            break;
    }
    return structure;
}

void checkStructure(const QByteArray& text, const Limits& limits)
{
    const Structure structure = measure(text, limits);
    if (structure.containers > limits.maximumContainers || structure.values > limits.maximumValues)
        throw ReadError(ReadError::Kind::dataCorrupted, Path(),
                        QStringLiteral("The design holds too many objects or values to be opened."));
}

// --- Enumerations -------------------------------------------------------------------------------

template <typename Enum, typename FromRaw>
Enum readRawValue(const QJsonValue& value, const Path& at, FromRaw fromRawValue, const char* what)
{
    const QString raw = readString(value, at);
    if (const auto parsed = fromRawValue(raw))
        return *parsed;
    throw ReadError(ReadError::Kind::dataCorrupted, at,
                    QStringLiteral("\u201C%1\u201D is not a known %2.").arg(raw.left(60), QLatin1String(what)));
}

LineAlignment readAlignmentLeniently(const ObjectReader& reader)
{
    // Text whose alignment cannot be read is centred rather than refused.
    const QJsonValue value = reader.object().value(u"alignment");
    if (!value.isString())
        return LineAlignment::center;
    return LineAlignments::fromRawValue(value.toString()).value_or(LineAlignment::center);
}

// --- Keys written only while they differ from their default ------------------------------------

void putIfTrue(QJsonObject& object, QStringView key, bool value)
{
    if (value)
        object.insert(key, true);
}

void putIfNotZero(QJsonObject& object, QStringView key, double value, const Path& at)
{
    if (value != 0) // also true for NaN, which the writer then refuses
        object.insert(key, writeNumber(value, at.key(key)));
}

// --- Item content -------------------------------------------------------------------------------

QJsonObject contentCase(const ShapeContent& shape, const Path& at)
{
    QJsonObject inner;
    const Path paths = at.key(u"paths");
    inner.insert(u"paths", writeList(shape.paths, paths, [](const Polyline& p, const Path& where) {
        return toJson(p, where);
    }));
    return inner;
}

QJsonObject contentCase(const ImageContent& image, const Path& at)
{
    QJsonObject inner;
    inner.insert(u"adjustments", toJson(image.adjustments, at.key(u"adjustments")));
    inner.insert(u"data", writeBase64(image.data));
    return inner;
}

QJsonObject contentCase(const TextContent& text, const Path&)
{
    QJsonObject inner;
    inner.insert(u"_0", text.text);
    inner.insert(u"fontName", text.fontName);
    return inner;
}

QStringView caseKey(const ShapeContent&) { return u"shape"; }
QStringView caseKey(const ImageContent&) { return u"image"; }
QStringView caseKey(const TextContent&) { return u"text"; }

ItemContent readShapeCase(const QJsonValue& value, const Path& at)
{
    const ObjectReader r(value, at);
    return ShapeContent{r.required(u"paths", [](const QJsonValue& v, const Path& p) {
        return readList(v, p, [](const QJsonValue& e, const Path& ep) { return readPolyline(e, ep); });
    })};
}

ItemContent readImageCase(const QJsonValue& value, const Path& at)
{
    const ObjectReader r(value, at);
    ImageContent image;
    image.data = r.required(u"data", readBase64);
    image.adjustments = r.required(u"adjustments", [](const QJsonValue& v, const Path& p) {
        return readImageAdjustments(v, p);
    });
    return image;
}

ItemContent readTextCase(const QJsonValue& value, const Path& at)
{
    const ObjectReader r(value, at);
    TextContent text;
    text.text = r.required(u"_0", readString);
    text.fontName = r.required(u"fontName", readString);
    return text;
}

// Readers of nested records passed to the generic list and field readers.
auto asPoint = [](const QJsonValue& v, const Path& p) { return readPoint(v, p); };
auto asPolyline = [](const QJsonValue& v, const Path& p) { return readPolyline(v, p); };
auto asVectorNode = [](const QJsonValue& v, const Path& p) { return readVectorNode(v, p); };
auto asVectorPath = [](const QJsonValue& v, const Path& p) { return readVectorPath(v, p); };

template <typename Read>
auto listOf(Read readElement)
{
    return [readElement](const QJsonValue& v, const Path& p) { return readList(v, p, readElement); };
}

auto pointToJson = [](const Point2& point, const Path& at) { return toJson(point, at); };
auto polylineToJson = [](const Polyline& polyline, const Path& at) { return toJson(polyline, at); };
auto vectorPathToJson = [](const VectorPath& path, const Path& at) { return toJson(path, at); };
auto vectorNodeToJson = [](const VectorNode& node, const Path& at) { return toJson(node, at); };

} // namespace

// --- Whole texts ---------------------------------------------------------------------------------

QByteArray encode(const Document& document)
{
    return QJsonDocument(toJson(document)).toJson(QJsonDocument::Indented);
}

Document decode(const QByteArray& text)
{
    return decode(text, Limits{});
}

Document decode(const QByteArray& text, const Limits& limits)
{
    checkStructure(text, limits);
    QJsonParseError error{};
    // Qt's parser refuses nesting deeper than 1024 levels, numbers out of the double range and
    // invalid UTF-8, so none of them reaches the readers below.
    const QJsonDocument json = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError)
        throw ReadError(ReadError::Kind::dataCorrupted, Path(),
                        QStringLiteral("The file is not valid JSON (%1 at character %2).")
                            .arg(error.errorString())
                            .arg(error.offset));
    if (!json.isObject())
        throw ReadError(ReadError::Kind::typeMismatch, Path(), QStringLiteral("Expected an object."));
    return readDocument(json.object());
}

// --- Document ------------------------------------------------------------------------------------

QJsonObject toJson(const Document& document, const Path& at)
{
    QJsonObject object;
    if (document.groupNames) {
        QJsonObject names;
        for (const auto& [key, name] : *document.groupNames)
            names.insert(key, name);
        object.insert(u"groupNames", names);
    }
    object.insert(u"items", writeList(document.items, at.key(u"items"), [](const JobItem& item, const Path& p) {
        return toJson(item, p);
    }));
    object.insert(u"layers", writeList(document.layers, at.key(u"layers"), [](const Layer& layer, const Path& p) {
        return toJson(layer, p);
    }));
    if (document.sheetCount)
        object.insert(u"sheetCount", writeInteger(*document.sheetCount));
    if (document.usesYourSettings)
        object.insert(u"usesYourSettings", *document.usesYourSettings);
    return object;
}

namespace {

// A layer id must name one layer: items find their layer by it, and a burn goes through the
// layers one by one, so an item whose id several layers carry would burn once for each of them.
// Every layer after the first with an id gets a new one, made from that id and the layer's place
// in the list, so that reading the same text again gives the same design. Items keep the first.
void giveRepeatedLayersTheirOwnIds(std::vector<Layer>& layers)
{
    QSet<QUuid> taken;
    for (const Layer& layer : layers)
        taken.insert(layer.id);
    QSet<QUuid> seen;
    for (std::size_t index = 0; index < layers.size(); ++index) {
        Layer& layer = layers[index];
        if (!seen.contains(layer.id)) {
            seen.insert(layer.id);
            continue;
        }
        QUuid fresh = layer.id;
        for (int attempt = 0; taken.contains(fresh); ++attempt)
            fresh = QUuid::createUuidV5(layer.id, QStringLiteral("layer %1.%2").arg(index).arg(attempt));
        taken.insert(fresh);
        seen.insert(fresh);
        layer.id = fresh;
    }
}

} // namespace

Document readDocument(const QJsonValue& value, const Path& at)
{
    // Fields are read in the record's own order, so that of several problems the first one in
    // that order is the one reported.
    const ObjectReader r(value, at);
    Document document;
    document.layers = r.required(u"layers", listOf([](const QJsonValue& v, const Path& p) { return readLayer(v, p); }));
    giveRepeatedLayersTheirOwnIds(document.layers);
    document.items = r.required(u"items", listOf([](const QJsonValue& v, const Path& p) { return readJobItem(v, p); }));
    document.sheetCount = r.optional(u"sheetCount", readInteger);
    document.usesYourSettings = r.optional(u"usesYourSettings", readBoolean);
    document.groupNames = r.optional(u"groupNames", [](const QJsonValue& v, const Path& p) {
        const ObjectReader names(v, p);
        std::map<QString, QString> result;
        for (auto entry = names.object().begin(); entry != names.object().end(); ++entry) {
            const QString key = entry.key();
            result[key] = readString(entry.value(), p.key(key));
        }
        return result;
    });
    return document;
}

// --- Layer ---------------------------------------------------------------------------------------

QJsonObject toJson(const Layer& layer, const Path& at)
{
    QJsonObject o;
    o.insert(u"airAssist", layer.airAssist);
    o.insert(u"bidirectional", layer.bidirectional);
    putIfTrue(o, u"constantPower", layer.constantPower);
    o.insert(u"crossHatch", layer.crossHatch);
    o.insert(u"dither", DitherMethods::rawValue(layer.dither));
    o.insert(u"enabled", layer.enabled);
    o.insert(u"id", writeUuid(layer.id));
    o.insert(u"lineInterval", writeNumber(layer.lineInterval, at.key(u"lineInterval")));
    o.insert(u"minPowerPercent", writeNumber(layer.minPowerPercent, at.key(u"minPowerPercent")));
    o.insert(u"mode", LayerModes::rawValue(layer.mode));
    o.insert(u"name", layer.name);
    o.insert(u"passes", writeInteger(layer.passes));
    o.insert(u"pauseAfter", layer.pauseAfter);
    o.insert(u"powerPercent", writeNumber(layer.powerPercent, at.key(u"powerPercent")));
    o.insert(u"scanAngle", writeNumber(layer.scanAngle, at.key(u"scanAngle")));
    o.insert(u"speed", writeNumber(layer.speed, at.key(u"speed")));
    o.insert(u"threshold", writeInteger(layer.threshold));
    return o;
}

Layer readLayer(const QJsonValue& value, const Path& at)
{
    const ObjectReader r(value, at);
    Layer layer;
    layer.id = r.required(u"id", readUuid);
    layer.name = r.required(u"name", readString);
    layer.mode = r.required(u"mode", readLayerMode);
    layer.powerPercent = r.required(u"powerPercent", readNumber);
    layer.speed = r.required(u"speed", readNumber);
    layer.passes = r.valueOr(u"passes", readInteger, 1);
    layer.enabled = r.valueOr(u"enabled", readBoolean, true);
    layer.lineInterval = r.valueOr(u"lineInterval", readNumber, 0.1);
    layer.dither = r.valueOr(u"dither", readDitherMethod, DitherMethod::stucki);
    layer.minPowerPercent = r.valueOr(u"minPowerPercent", readNumber, 0.0);
    layer.threshold = r.valueOr(u"threshold", readInteger, 128);
    layer.scanAngle = r.valueOr(u"scanAngle", readNumber, 0.0);
    layer.crossHatch = r.valueOr(u"crossHatch", readBoolean, false);
    layer.bidirectional = r.valueOr(u"bidirectional", readBoolean, true);
    layer.airAssist = r.valueOr(u"airAssist", readBoolean, false);
    layer.pauseAfter = r.valueOr(u"pauseAfter", readBoolean, false);
    layer.constantPower = r.valueOr(u"constantPower", readBoolean, false);
    return layer;
}

LayerMode readLayerMode(const QJsonValue& value, const Path& at)
{
    return readRawValue<LayerMode>(value, at, LayerModes::fromRawValue, "layer mode");
}

DitherMethod readDitherMethod(const QJsonValue& value, const Path& at)
{
    return readRawValue<DitherMethod>(value, at, DitherMethods::fromRawValue, "dither method");
}

// --- JobItem -------------------------------------------------------------------------------------

QJsonObject toJson(const JobItem& item, const Path& at)
{
    QJsonObject o;
    if (item.clip)
        o.insert(u"clip", writeList(*item.clip, at.key(u"clip"), polylineToJson));
    o.insert(u"content", toJson(item.content, at.key(u"content")));
    if (item.cornerRadius)
        o.insert(u"cornerRadius", writeNumber(*item.cornerRadius, at.key(u"cornerRadius")));
    o.insert(u"flipX", item.flipX);
    o.insert(u"flipY", item.flipY);
    if (item.groupID)
        o.insert(u"groupID", writeUuid(*item.groupID));
    o.insert(u"height", writeNumber(item.height, at.key(u"height")));
    putIfTrue(o, u"hidden", item.hidden);
    o.insert(u"id", writeUuid(item.id));
    o.insert(u"layerID", writeUuid(item.layerID));
    o.insert(u"name", item.name);
    if (item.nodes)
        o.insert(u"nodes", writeList(*item.nodes, at.key(u"nodes"), vectorPathToJson));
    if (item.pen)
        o.insert(u"pen", toJson(*item.pen, at.key(u"pen")));
    o.insert(u"rotation", writeNumber(item.rotation, at.key(u"rotation")));
    if (item.sheet)
        o.insert(u"sheet", writeInteger(*item.sheet));
    if (!item.textStyle.isPlain())
        o.insert(u"textStyle", toJson(item.textStyle, at.key(u"textStyle")));
    o.insert(u"width", writeNumber(item.width, at.key(u"width")));
    o.insert(u"x", writeNumber(item.x, at.key(u"x")));
    o.insert(u"y", writeNumber(item.y, at.key(u"y")));
    return o;
}

JobItem readJobItem(const QJsonValue& value, const Path& at)
{
    const ObjectReader r(value, at);
    JobItem item;
    item.id = r.required(u"id", readUuid);
    item.name = r.required(u"name", readString);
    item.layerID = r.required(u"layerID", readUuid);
    item.content = r.required(u"content", [](const QJsonValue& v, const Path& p) { return readItemContent(v, p); });
    item.x = r.required(u"x", readNumber);
    item.y = r.required(u"y", readNumber);
    item.width = r.required(u"width", readNumber);
    item.height = r.required(u"height", readNumber);
    item.rotation = r.valueOr(u"rotation", readNumber, 0.0);
    item.flipX = r.valueOr(u"flipX", readBoolean, false);
    item.flipY = r.valueOr(u"flipY", readBoolean, false);
    item.groupID = r.optional(u"groupID", readUuid);
    item.hidden = r.valueOr(u"hidden", readBoolean, false);
    item.textStyle = r.valueOr(u"textStyle", [](const QJsonValue& v, const Path& p) { return readTextStyle(v, p); },
                               TextStyle{});
    item.pen = r.optional(u"pen", [](const QJsonValue& v, const Path& p) { return readPenPath(v, p); });
    item.sheet = r.optional(u"sheet", readInteger);
    item.clip = r.optional(u"clip", listOf(asPolyline));
    item.cornerRadius = r.optional(u"cornerRadius", readNumber);
    item.nodes = r.optional(u"nodes", listOf(asVectorPath));
    return item;
}

// --- ItemContent ---------------------------------------------------------------------------------

QJsonObject toJson(const ItemContent& content, const Path& at)
{
    return std::visit(
        [&](const auto& value) {
            const QStringView key = caseKey(value);
            QJsonObject outer;
            outer.insert(key, contentCase(value, at.key(key)));
            return outer;
        },
        content);
}

ItemContent readItemContent(const QJsonValue& value, const Path& at)
{
    const ObjectReader r(value, at);
    const QJsonObject& object = r.object();
    const int cases = int(object.contains(u"shape")) + int(object.contains(u"image")) + int(object.contains(u"text"));
    if (cases != 1)
        throw ReadError(ReadError::Kind::typeMismatch, at, QStringLiteral("Invalid number of keys found, expected one."));
    if (object.contains(u"shape"))
        return r.required(u"shape", readShapeCase);
    if (object.contains(u"image"))
        return r.required(u"image", readImageCase);
    return r.required(u"text", readTextCase);
}

// --- ImageAdjustments ----------------------------------------------------------------------------

QJsonObject toJson(const ImageAdjustments& adjustments, const Path& at)
{
    QJsonObject o;
    o.insert(u"brightness", writeNumber(adjustments.brightness, at.key(u"brightness")));
    o.insert(u"contrast", writeNumber(adjustments.contrast, at.key(u"contrast")));
    o.insert(u"gamma", writeNumber(adjustments.gamma, at.key(u"gamma")));
    o.insert(u"invert", adjustments.invert);
    putIfNotZero(o, u"sharpen", adjustments.sharpen, at);
    return o;
}

ImageAdjustments readImageAdjustments(const QJsonValue& value, const Path& at)
{
    const ObjectReader r(value, at);
    ImageAdjustments adjustments;
    adjustments.brightness = r.valueOr(u"brightness", readNumber, 0.0);
    adjustments.contrast = r.valueOr(u"contrast", readNumber, 0.0);
    adjustments.gamma = r.valueOr(u"gamma", readNumber, 1.0);
    adjustments.invert = r.valueOr(u"invert", readBoolean, false);
    adjustments.sharpen = r.valueOr(u"sharpen", readNumber, 0.0);
    return adjustments;
}

// --- TextStyle and TextPath ----------------------------------------------------------------------

QJsonObject toJson(const TextStyle& style, const Path& at)
{
    QJsonObject o;
    if (style.alignment != LineAlignment::center)
        o.insert(u"alignment", LineAlignments::rawValue(style.alignment));
    putIfNotZero(o, u"curve", style.curve, at);
    if (style.onPath)
        o.insert(u"onPath", toJson(*style.onPath, at.key(u"onPath")));
    putIfTrue(o, u"strikethrough", style.strikethrough);
    putIfTrue(o, u"underline", style.underline);
    return o;
}

TextStyle readTextStyle(const QJsonValue& value, const Path& at)
{
    const ObjectReader r(value, at);
    TextStyle style;
    style.underline = r.valueOr(u"underline", readBoolean, false);
    style.strikethrough = r.valueOr(u"strikethrough", readBoolean, false);
    style.curve = r.valueOr(u"curve", readNumber, 0.0);
    style.onPath = r.optional(u"onPath", [](const QJsonValue& v, const Path& p) { return readTextPath(v, p); });
    style.alignment = readAlignmentLeniently(r);
    return style;
}

QJsonObject toJson(const TextPath& textPath, const Path& at)
{
    QJsonObject o;
    o.insert(u"align", writeNumber(textPath.align, at.key(u"align")));
    o.insert(u"fontSize", writeNumber(textPath.fontSize, at.key(u"fontSize")));
    o.insert(u"path", toJson(textPath.path, at.key(u"path")));
    if (textPath.reversed)
        o.insert(u"reversed", *textPath.reversed);
    if (textPath.shapeID)
        o.insert(u"shapeID", writeUuid(*textPath.shapeID));
    o.insert(u"side", writeInteger(textPath.side));
    return o;
}

TextPath readTextPath(const QJsonValue& value, const Path& at)
{
    const ObjectReader r(value, at);
    TextPath textPath;
    textPath.path = r.required(u"path", asPolyline);
    textPath.fontSize = r.required(u"fontSize", readNumber);
    textPath.align = r.required(u"align", readNumber);
    textPath.side = r.required(u"side", readInteger);
    textPath.shapeID = r.optional(u"shapeID", readUuid);
    textPath.reversed = r.optional(u"reversed", readBoolean);
    return textPath;
}

// --- Pen, points and outlines --------------------------------------------------------------------

QJsonObject toJson(const PenPath& pen, const Path& at)
{
    QJsonObject o;
    o.insert(u"closed", pen.closed);
    o.insert(u"points", writeList(pen.points, at.key(u"points"), pointToJson));
    o.insert(u"smooth", pen.smooth);
    return o;
}

PenPath readPenPath(const QJsonValue& value, const Path& at)
{
    const ObjectReader r(value, at);
    PenPath pen;
    pen.points = r.required(u"points", listOf(asPoint));
    pen.closed = r.required(u"closed", readBoolean);
    pen.smooth = r.required(u"smooth", readBoolean);
    return pen;
}

QJsonObject toJson(const Point2& point, const Path& at)
{
    QJsonObject o;
    o.insert(u"x", writeNumber(point.x, at.key(u"x")));
    o.insert(u"y", writeNumber(point.y, at.key(u"y")));
    return o;
}

Point2 readPoint(const QJsonValue& value, const Path& at)
{
    const ObjectReader r(value, at);
    const double x = r.required(u"x", readNumber);
    const double y = r.required(u"y", readNumber);
    return {x, y};
}

QJsonObject toJson(const Polyline& polyline, const Path& at)
{
    QJsonObject o;
    o.insert(u"closed", polyline.closed);
    o.insert(u"points", writeList(polyline.points, at.key(u"points"), pointToJson));
    return o;
}

Polyline readPolyline(const QJsonValue& value, const Path& at)
{
    const ObjectReader r(value, at);
    Polyline polyline;
    polyline.points = r.required(u"points", listOf(asPoint));
    polyline.closed = r.required(u"closed", readBoolean);
    return polyline;
}

// --- Bézier records ------------------------------------------------------------------------------

QJsonObject toJson(const VectorPath& path, const Path& at)
{
    QJsonObject o;
    o.insert(u"closed", path.closed);
    o.insert(u"nodes", writeList(path.nodes, at.key(u"nodes"), vectorNodeToJson));
    return o;
}

VectorPath readVectorPath(const QJsonValue& value, const Path& at)
{
    const ObjectReader r(value, at);
    VectorPath path;
    path.nodes = r.required(u"nodes", listOf(asVectorNode));
    path.closed = r.required(u"closed", readBoolean);
    return path;
}

QJsonObject toJson(const VectorNode& node, const Path& at)
{
    QJsonObject o;
    if (node.hIn)
        o.insert(u"hIn", toJson(*node.hIn, at.key(u"hIn")));
    if (node.hOut)
        o.insert(u"hOut", toJson(*node.hOut, at.key(u"hOut")));
    o.insert(u"p", toJson(node.p, at.key(u"p")));
    putIfTrue(o, u"smooth", node.smooth);
    return o;
}

VectorNode readVectorNode(const QJsonValue& value, const Path& at)
{
    const ObjectReader r(value, at);
    VectorNode node;
    node.p = r.required(u"p", asPoint);
    node.hIn = r.optional(u"hIn", asPoint);
    node.hOut = r.optional(u"hOut", asPoint);
    node.smooth = r.valueOr(u"smooth", readBoolean, false);
    return node;
}

} // namespace kc::DocumentJson
