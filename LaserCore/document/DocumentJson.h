#pragma once

#include "LaserCore/document/Document.h"
#include "LaserCore/document/JsonFields.h"
#include "LaserCore/document/JsonTree.h"
#include "LaserCore/document/JsonWriter.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>

#include <optional>
#include <stop_token>

// The design file's JSON form: every record an object keyed by its field names, keys sorted,
// absent optional fields not written, and several fields left out while they hold their default.
// Reading is strict (JsonFields::ReadError) but fills in the defaults of missing keys; writing
// fails on a number that is not finite (JsonFields::WriteError).
namespace kc::DocumentJson {

// How much a design text may hold, counted as JsonTree counts it: what reading builds grows with
// these, so a hostile file cannot exhaust memory. Points are kept packed (16 bytes each); any other
// object or array costs about a hundred bytes once read. Saving refuses a design beyond them, so
// every design file that is written opens again.
//
// One budget holds the memory of reading as a whole (readingCost): the tree of the text as it is
// read, then the texts and pictures of the design built from it (a string of n bytes becomes at
// most 2n bytes of text, a picture's Base64 of n bytes 3n/4 bytes). A text that would take more is
// refused as soon as it does, before the rest is read; so is a string longer than any design holds.
// The counts below them are what the window works through one by one (a row per layer, a pass over
// the items at every selection, a text laid out glyph by glyph): a design within them is shown,
// selected and edited without holding the window. Reading refuses a design beyond them and so
// does saving; imports and the commands that add to a design keep within them.
struct Limits {
    qsizetype maximumContainers = 2'000'000; // objects and arrays other than lists of points
    qsizetype maximumValues = 16'000'000;    // every key and value; a list of points is one
    qsizetype maximumPoints = 20'000'000;    // points in lists of points (outlines, pen strokes)
    qsizetype maximumLayers = 1'000;
    qsizetype maximumItems = 100'000;
    qsizetype maximumGroups = 100'000;       // groups the items belong to
    qsizetype maximumTextLength = 100'000;   // characters (UTF-16 code units) of one text item
    qsizetype maximumGroupNames = 1'000'000;
    // The longest string: the Base64 text of a picture at the largest picture Kestrelcut opens
    // (256 MiB).
    qint64 maximumStringBytes = (qint64(256) * 1024 * 1024 + 2) / 3 * 4;
    qint64 maximumBytes = 1'000'000'000; // what reading keeps at once
};

// The memory reading a text of `counts` keeps at most: the tree, and the design's texts and
// pictures made from it.
qint64 readingCost(const JsonWriter::Counts& counts);

// Which count of `Limits` a design passes, with the sentence that says so.
struct CountExcess {
    enum class Kind { layers, items, groups, textLength };
    Kind kind;
    qsizetype itemIndex = -1; // textLength: the item whose text is too long
    QString amount;           // "1,000 layers": what the design holds more than
    QString sentence;         // "The design holds more than 1,000 layers, more than Kestrelcut can open."

    static CountExcess of(Kind kind, const Limits& limits, qsizetype itemIndex = -1);
};
// The first count of `limits` that `document` passes, if any.
std::optional<CountExcess> countExcess(const Document& document, const Limits& limits = {});
// Throws TooLarge, with a sentence asking to make the design smaller, when `document` passes a
// count of `limits`.
void checkCounts(const Document& document, const Limits& limits = {});

// A design beyond the limits of a design file: saving it would write a file that never opens.
class TooLarge : public UserError {
public:
    using UserError::UserError;
};

// The whole design as compact UTF-8 JSON text: no white space between values, keys in ascending
// order, numbers in their shortest form.
QByteArray encode(const Document& document);
QByteArray encode(const Document& document, const Limits& limits);

// The same text written front to back into `out`. Throws TooLarge before anything is written for
// a design that reading would refuse (a value out of range, too many group names, texts and
// pictures beyond the budget), JsonFields::WriteError for a number that is not finite and, once the
// whole text is written, TooLarge when it is beyond `limits` after all.
void write(const Document& document, JsonWriter& out, const Limits& limits = {});

// Throws TooLarge when reading `document`'s text is sure to be refused with `limits`, judged from
// the design without writing it: every value, the group names, the points, and the least its
// texts and pictures cost.
void checkSavable(const Document& document, const Limits& limits);

// Throws TooLarge when a text holding `counts` would be refused by reading with `limits`.
void checkOpenable(const JsonWriter::Counts& counts, const Limits& limits);

// One design from JSON text, compact or pretty-printed. Text that is not JSON, a top level that is
// not an object, or a text holding more than `limits` allow is a ReadError too.
Document decode(const QByteArray& text);
Document decode(const QByteArray& text, const Limits& limits);
// The same, reading the text in pieces from `source`. Throws Cancelled once `stop` is requested,
// looked at for every element of a list as the design is built from the text (the source looks
// at it while the text is read).
Document read(const JsonTree::Source& source, const Limits& limits = {}, std::stop_token stop = {});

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
