// Writing the design file's JSON: compact text, keys in ascending order, fields left out as the
// format says, written front to back through a JsonWriter.
#include "LaserCore/document/DocumentJson.h"

#include "LaserCore/base/UuidText.h"
#include "LaserCore/document/JsonWriter.h"

#include <QJsonDocument>

namespace kc::DocumentJson {

using JsonFields::Path;

namespace {

// The order of the calls is the order of the keys in the text, so in each of these writers a new
// field has to go at its sorted place. `at` never reaches the text; it tells the writer where a
// number sits in the design. A record's writer stands after the writers of its parts, because
// these overloads are not declared anywhere ahead.
void write(JsonWriter& out, const Point2& point, const Path& at)
{
    out.beginObject();
    out.key("x");
    out.number(point.x, at.key(u"x"));
    out.key("y");
    out.number(point.y, at.key(u"y"));
    out.endObject();
}

void write(JsonWriter& out, const Polyline& polyline, const Path& at)
{
    out.beginObject();
    out.key("closed");
    out.boolean(polyline.closed);
    out.key("points");
    // The whole list goes to the writer in one call rather than through the Point2 overload, which
    // matches the limits: they count a list of points as one value and its points separately.
    out.points(polyline.points, at.key(u"points"));
    out.endObject();
}

void write(JsonWriter& out, const std::vector<Polyline>& polylines, const Path& at)
{
    out.beginArray();
    for (std::size_t i = 0; i < polylines.size(); ++i)
        write(out, polylines[i], at.index(qsizetype(i)));
    out.endArray();
}

void write(JsonWriter& out, const PenPath& pen, const Path& at)
{
    out.beginObject();
    out.key("closed");
    out.boolean(pen.closed);
    out.key("points");
    out.points(pen.points, at.key(u"points"));
    out.key("smooth");
    out.boolean(pen.smooth);
    out.endObject();
}

// Unlike the points of an outline, `p` and the handles are written as objects of their own, so a
// node with both handles adds four containers to the counts: itself, hIn, hOut and p. Upper case
// sorts before lower case, which puts hIn ahead of hOut and both ahead of p.
void write(JsonWriter& out, const VectorNode& node, const Path& at)
{
    out.beginObject();
    if (node.hIn) {
        out.key("hIn");
        write(out, *node.hIn, at.key(u"hIn"));
    }
    if (node.hOut) {
        out.key("hOut");
        write(out, *node.hOut, at.key(u"hOut"));
    }
    out.key("p");
    write(out, node.p, at.key(u"p"));
    // Left out when false, whereas the pen path's field of the same name is written either way.
    if (node.smooth) {
        out.key("smooth");
        out.boolean(true);
    }
    out.endObject();
}

void write(JsonWriter& out, const VectorPath& path, const Path& at)
{
    out.beginObject();
    out.key("closed");
    out.boolean(path.closed);
    out.key("nodes");
    out.beginArray();
    // Made once for the list; the loop adds only the index, so a bad number in the third node is
    // reported under nodes, index 2.
    const Path nodes = at.key(u"nodes");
    for (std::size_t i = 0; i < path.nodes.size(); ++i)
        write(out, path.nodes[i], nodes.index(qsizetype(i)));
    out.endArray();
    out.endObject();
}

void write(JsonWriter& out, const ImageAdjustments& adjustments, const Path& at)
{
    out.beginObject();
    out.key("brightness");
    out.number(adjustments.brightness, at.key(u"brightness"));
    out.key("contrast");
    out.number(adjustments.contrast, at.key(u"contrast"));
    out.key("gamma");
    out.number(adjustments.gamma, at.key(u"gamma"));
    out.key("invert");
    out.boolean(adjustments.invert);
    if (adjustments.sharpen != 0) { // also true for NaN, which the writer then refuses
        out.key("sharpen");
        out.number(adjustments.sharpen, at.key(u"sharpen"));
    }
    out.endObject();
}

void write(JsonWriter& out, const TextPath& textPath, const Path& at)
{
    out.beginObject();
    out.key("align");
    out.number(textPath.align, at.key(u"align"));
    out.key("fontSize");
    out.number(textPath.fontSize, at.key(u"fontSize"));
    out.key("path");
    write(out, textPath.path, at.key(u"path"));
    // Tests whether the field is present, not whether it is true: a stored false is written as
    // false, and only an absent one leaves the key out.
    if (textPath.reversed) {
        out.key("reversed");
        out.boolean(*textPath.reversed);
    }
    if (textPath.shapeID) {
        out.key("shapeID");
        out.string(UuidText::canonical(*textPath.shapeID));
    }
    out.key("side");
    out.integer(textPath.side);
    out.endObject();
}

void write(JsonWriter& out, const TextStyle& style, const Path& at)
{
    out.beginObject();
    // Each field of a style is dropped while it holds its default, so a style with all defaults
    // would come out as an empty object. The item's writer avoids that by asking isPlain first.
    if (style.alignment != LineAlignment::center) {
        out.key("alignment");
        out.string(LineAlignments::rawValue(style.alignment));
    }
    // NaN differs from 0 as well, so it reaches the number call instead of being dropped silently.
    if (style.curve != 0) {
        out.key("curve");
        out.number(style.curve, at.key(u"curve"));
    }
    if (style.onPath) {
        out.key("onPath");
        write(out, *style.onPath, at.key(u"onPath"));
    }
    if (style.strikethrough) {
        out.key("strikethrough");
        out.boolean(true);
    }
    if (style.underline) {
        out.key("underline");
        out.boolean(true);
    }
    out.endObject();
}

// Each writeCase writes one key named after its kind of content, with the fields in an object
// beneath it, as in {"shape":{"paths":[]}}. The caller has already opened the outer object, and
// `at` is that object's path, so the kind's own key is added here by hand.
void writeCase(JsonWriter& out, const ShapeContent& shape, const Path& at)
{
    out.key("shape");
    out.beginObject();
    out.key("paths");
    write(out, shape.paths, at.key(u"shape").key(u"paths"));
    out.endObject();
}

void writeCase(JsonWriter& out, const ImageContent& image, const Path& at)
{
    out.key("image");
    out.beginObject();
    out.key("adjustments");
    write(out, image.adjustments, at.key(u"image").key(u"adjustments"));
    out.key("data");
    // Base64 makes four characters of every three bytes begun: 10 bytes of picture become 16
    // characters.
    out.base64(image.data);
    out.endObject();
}

// The path is unnamed because this content holds no number that could fail. The underscore sorts
// before lower-case letters, hence _0 ahead of fontName.
void writeCase(JsonWriter& out, const TextContent& text, const Path&)
{
    out.key("text");
    out.beginObject();
    out.key("_0");
    out.string(text.text);
    out.key("fontName");
    out.string(text.fontName);
    out.endObject();
}

// The visit picks one writeCase, so the object always has a single key. A new alternative of
// ItemContent does not compile until it has an overload above this point.
void write(JsonWriter& out, const ItemContent& content, const Path& at)
{
    out.beginObject();
    std::visit([&](const auto& value) { writeCase(out, value, at); }, content);
    out.endObject();
}

void write(JsonWriter& out, const JobItem& item, const Path& at)
{
    out.beginObject();
    if (item.clip) {
        out.key("clip");
        write(out, *item.clip, at.key(u"clip"));
    }
    out.key("content");
    write(out, item.content, at.key(u"content"));
    if (item.cornerRadius) {
        out.key("cornerRadius");
        out.number(*item.cornerRadius, at.key(u"cornerRadius"));
    }
    out.key("flipX");
    out.boolean(item.flipX);
    out.key("flipY");
    out.boolean(item.flipY);
    if (item.groupID) {
        out.key("groupID");
        out.string(UuidText::canonical(*item.groupID));
    }
    out.key("height");
    out.number(item.height, at.key(u"height"));
    if (item.hidden) {
        out.key("hidden");
        out.boolean(true);
    }
    out.key("id");
    out.string(UuidText::canonical(item.id));
    out.key("layerID");
    out.string(UuidText::canonical(item.layerID));
    out.key("name");
    out.string(item.name);
    // An item whose node list is present but empty is written with an empty array, which keeps it
    // distinct from an item that has no list.
    if (item.nodes) {
        out.key("nodes");
        out.beginArray();
        const Path nodes = at.key(u"nodes");
        for (std::size_t i = 0; i < item.nodes->size(); ++i)
            write(out, (*item.nodes)[i], nodes.index(qsizetype(i)));
        out.endArray();
    }
    if (item.pen) {
        out.key("pen");
        write(out, *item.pen, at.key(u"pen"));
    }
    out.key("rotation");
    out.number(item.rotation, at.key(u"rotation"));
    if (item.sheet) {
        out.key("sheet");
        out.integer(*item.sheet);
    }
    // A plain style is dropped whole, so a field added to TextStyle must also count in isPlain, or
    // saving loses it on items where nothing else in the style is set.
    if (!item.textStyle.isPlain()) {
        out.key("textStyle");
        write(out, item.textStyle, at.key(u"textStyle"));
    }
    out.key("width");
    out.number(item.width, at.key(u"width"));
    out.key("x");
    out.number(item.x, at.key(u"x"));
    out.key("y");
    out.number(item.y, at.key(u"y"));
    out.endObject();
}

void write(JsonWriter& out, const Layer& layer, const Path& at)
{
    out.beginObject();
    out.key("airAssist");
    out.boolean(layer.airAssist);
    out.key("bidirectional");
    out.boolean(layer.bidirectional);
    // The one field of a layer that may be missing from the text: it is written only when true,
    // and the others are written whatever they hold.
    if (layer.constantPower) {
        out.key("constantPower");
        out.boolean(true);
    }
    out.key("crossHatch");
    out.boolean(layer.crossHatch);
    out.key("dither");
    out.string(DitherMethods::rawValue(layer.dither));
    out.key("enabled");
    out.boolean(layer.enabled);
    out.key("id");
    out.string(UuidText::canonical(layer.id));
    out.key("lineInterval");
    out.number(layer.lineInterval, at.key(u"lineInterval"));
    out.key("minPowerPercent");
    out.number(layer.minPowerPercent, at.key(u"minPowerPercent"));
    out.key("mode");
    out.string(LayerModes::rawValue(layer.mode));
    out.key("name");
    out.string(layer.name);
    out.key("passes");
    out.integer(layer.passes);
    out.key("pauseAfter");
    out.boolean(layer.pauseAfter);
    out.key("powerPercent");
    out.number(layer.powerPercent, at.key(u"powerPercent"));
    out.key("scanAngle");
    out.number(layer.scanAngle, at.key(u"scanAngle"));
    out.key("speed");
    out.number(layer.speed, at.key(u"speed"));
    out.key("threshold");
    out.integer(layer.threshold);
    out.endObject();
}

void write(JsonWriter& out, const Document& document, const Path& at)
{
    out.beginObject();
    // Present but empty group names still give an empty object; the key is left out only when the
    // map itself is absent.
    if (document.groupNames) {
        // std::map keeps its keys in ascending order of their UTF-16 code units, the order the
        // format's sorted keys follow.
        out.key("groupNames");
        out.beginObject();
        for (const auto& [key, name] : *document.groupNames) {
            // These keys come from the design, not from a fixed list in the code, hence textKey
            // instead of key.
            out.textKey(key);
            out.string(name);
        }
        out.endObject();
    }
    out.key("items");
    out.beginArray();
    const Path items = at.key(u"items");
    for (std::size_t i = 0; i < document.items.size(); ++i)
        write(out, document.items[i], items.index(qsizetype(i)));
    out.endArray();
    out.key("layers");
    out.beginArray();
    const Path layers = at.key(u"layers");
    for (std::size_t i = 0; i < document.layers.size(); ++i)
        write(out, document.layers[i], layers.index(qsizetype(i)));
    out.endArray();
    if (document.sheetCount) {
        out.key("sheetCount");
        out.integer(*document.sheetCount);
    }
    if (document.usesYourSettings) {
        out.key("usesYourSettings");
        out.boolean(*document.usesYourSettings);
    }
    out.endObject();
}

// The compact text of one record, read back by Qt for callers that want its JSON object.
template <typename Record>
QJsonObject asObject(const Record& record, const Path& at)
{
    // Declared ahead of the writer, whose callback appends to it by reference, so that it outlives
    // the writer.
    QByteArray text;
    JsonWriter out([&text](const char* bytes, qsizetype size) { text.append(bytes, size); });
    write(out, record, at);
    // Has to come before the parse, which needs the complete text.
    out.flush();
    // Qt's object() returns an empty object when the top level is an array, so this suits only
    // records whose writer begins with beginObject, not the overload for a list of polylines. No
    // limits are checked on this route.
    return QJsonDocument::fromJson(text).object();
}

} // namespace

void write(const Document& document, JsonWriter& out, const Limits& limits)
{
    checkSavable(document, limits);
    // Before anything is written: the counts are known from the design itself.
    checkCounts(document, limits);
    // The arguments in this order select the record writer above; the public overload takes the
    // document first. A number that is not finite throws from inside this call, when part of the
    // text may already have gone out.
    write(out, document, Path());
    out.flush();
    // The writer's own counts are complete only now, and the text has already been handed over. A
    // caller sending it to a file must therefore discard that output if this throws.
    checkOpenable(out.counts(), limits);
}

QByteArray encode(const Document& document)
{
    return encode(document, Limits{});
}

QByteArray encode(const Document& document, const Limits& limits)
{
    QByteArray text;
    JsonWriter out([&text](const char* bytes, qsizetype size) { text.append(bytes, size); });
    // When this throws, the partial text goes away with the local buffer and the caller receives
    // nothing.
    write(document, out, limits);
    return text;
}

// Each of these forms writes the record as text and parses it back, so the fields left out and the
// refusal of numbers that are not finite are the same as in a saved design. `at` lets a caller
// embedding the record give its place in the larger JSON.
QJsonObject toJson(const Document& document, const Path& at) { return asObject(document, at); }
QJsonObject toJson(const Layer& layer, const Path& at) { return asObject(layer, at); }
QJsonObject toJson(const JobItem& item, const Path& at) { return asObject(item, at); }
QJsonObject toJson(const ItemContent& content, const Path& at) { return asObject(content, at); }
QJsonObject toJson(const ImageAdjustments& adjustments, const Path& at) { return asObject(adjustments, at); }
QJsonObject toJson(const TextStyle& style, const Path& at) { return asObject(style, at); }
QJsonObject toJson(const TextPath& textPath, const Path& at) { return asObject(textPath, at); }
QJsonObject toJson(const PenPath& pen, const Path& at) { return asObject(pen, at); }
QJsonObject toJson(const Point2& point, const Path& at) { return asObject(point, at); }
QJsonObject toJson(const Polyline& polyline, const Path& at) { return asObject(polyline, at); }
QJsonObject toJson(const VectorPath& path, const Path& at) { return asObject(path, at); }
QJsonObject toJson(const VectorNode& node, const Path& at) { return asObject(node, at); }

} // namespace kc::DocumentJson
