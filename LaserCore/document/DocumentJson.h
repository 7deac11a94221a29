#pragma once

#include "LaserCore/document/Document.h"
#include "LaserCore/document/JsonFields.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>

// The design file's JSON form: every record an object keyed by its field names, keys sorted,
// absent optional fields not written, and several fields left out while they hold their default.
// Reading is strict (JsonFields::ReadError) but fills in the defaults of missing keys; writing
// fails on a number that is not finite (JsonFields::WriteError).
namespace kc::DocumentJson {

// The whole design as pretty-printed UTF-8 JSON text.
QByteArray encode(const Document& document);

// One design from JSON text. Text that is not JSON, a top level that is not an object, or a text
// too large for its structure to be held in memory (see `limits`) is a ReadError too.
Document decode(const QByteArray& text);

// How much structure a design text may have. A JSON object or array costs a few hundred bytes
// once parsed, so an innocent-looking file of millions of tiny objects would otherwise exhaust
// memory before any of it could be checked.
struct Limits {
    qsizetype maximumContainers = 2'000'000; // objects and arrays
    qsizetype maximumValues = 16'000'000;    // every key and value
};
Document decode(const QByteArray& text, const Limits& limits);

// Per-record forms, for callers that embed one record in JSON of their own.
using JsonFields::Path;

QJsonObject toJson(const Document& document, const Path& at = {});
QJsonObject toJson(const Layer& layer, const Path& at = {});
QJsonObject toJson(const JobItem& item, const Path& at = {});
QJsonObject toJson(const ItemContent& content, const Path& at = {});
QJsonObject toJson(const ImageAdjustments& adjustments, const Path& at = {});
QJsonObject toJson(const TextStyle& style, const Path& at = {});
QJsonObject toJson(const TextPath& textPath, const Path& at = {});
QJsonObject toJson(const PenPath& pen, const Path& at = {});
QJsonObject toJson(const Point2& point, const Path& at = {});
QJsonObject toJson(const Polyline& polyline, const Path& at = {});
QJsonObject toJson(const VectorPath& path, const Path& at = {});
QJsonObject toJson(const VectorNode& node, const Path& at = {});

Document readDocument(const QJsonValue& value, const Path& at = {});
Layer readLayer(const QJsonValue& value, const Path& at = {});
JobItem readJobItem(const QJsonValue& value, const Path& at = {});
ItemContent readItemContent(const QJsonValue& value, const Path& at = {});
ImageAdjustments readImageAdjustments(const QJsonValue& value, const Path& at = {});
TextStyle readTextStyle(const QJsonValue& value, const Path& at = {});
TextPath readTextPath(const QJsonValue& value, const Path& at = {});
PenPath readPenPath(const QJsonValue& value, const Path& at = {});
Point2 readPoint(const QJsonValue& value, const Path& at = {});
Polyline readPolyline(const QJsonValue& value, const Path& at = {});
VectorPath readVectorPath(const QJsonValue& value, const Path& at = {});
VectorNode readVectorNode(const QJsonValue& value, const Path& at = {});

// The JSON forms of the enumerations: their raw values.
LayerMode readLayerMode(const QJsonValue& value, const Path& at = {});
DitherMethod readDitherMethod(const QJsonValue& value, const Path& at = {});

} // namespace kc::DocumentJson
