#include "LaserCore/document/DocumentJson.h"

#include "LaserCore/base/Base64.h"
#include "LaserCore/base/NumberText.h"
#include "LaserCore/document/DesignValues.h"
#include "LaserCore/document/JsonTree.h"
#include "LaserCore/document/JsonWriter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <tuple>

namespace kc::DocumentJson {

using namespace JsonFields;
using Value = JsonTree::Value;

namespace {

// --- Limits --------------------------------------------------------------------------------------

JsonTree::Limits treeLimits(const Limits& limits)
{
    return {limits.maximumContainers, limits.maximumValues, limits.maximumPoints, limits.maximumStringBytes,
            limits.maximumBytes};
}

// What reading keeps of a string of `bytes` bytes as written, once it is text (at most one UTF-16
// unit per byte), or once it is a picture (Base64 holds three bytes in four).
qint64 textCost(qint64 bytes) { return 2 * bytes; }
qint64 pictureCost(qint64 bytes) { return bytes / 4 * 3; }

// "1 GB", "342 MB": bytes in decimal units, rounded down.
QString megabytes(qint64 bytes)
{
    if (bytes >= 1'000'000'000 && bytes % 1'000'000'000 == 0)
        return QStringLiteral("%1 GB").arg(bytes / 1'000'000'000);
    return QStringLiteral("%1 MB").arg(bytes / 1'000'000);
}

QString tooMuchMemory(const Limits& limits)
{
    return QStringLiteral("Opening the design would take more than %1 of memory, more than Kestrelcut lets a design take.")
        .arg(megabytes(limits.maximumBytes));
}

// The memory a design takes as it is built from the tree: what the tree left of the budget, less
// each text and picture made so far. Set while a whole text is read (read); the readers of single
// records, given small values held by Qt, read without one.
class Budget {
public:
    Budget(qint64 left, const Limits& limits) : left_(left), limits_(limits), outer_(current)
    {
        current = this;
    }
    ~Budget() { current = outer_; }
    Budget(const Budget&) = delete;
    Budget& operator=(const Budget&) = delete;

    // Throws ReadError at `at` when `bytes` more would go beyond the budget.
    static void charge(qint64 bytes, const Path& at)
    {
        if (current && (current->left_ -= bytes) < 0)
            throw ReadError(ReadError::Kind::dataCorrupted, at, tooMuchMemory(current->limits_));
    }

    // The limits of the text being read; the defaults for a single record.
    static const Limits& limits()
    {
        static const Limits defaults;
        return current ? current->limits_ : defaults;
    }

private:
    static thread_local Budget* current;
    qint64 left_;
    const Limits& limits_;
    Budget* outer_;
};

thread_local Budget* Budget::current = nullptr;

// The request to stop the reading under way, looked at for every element of a list as the design
// is built from the tree: a design of many items or outlines takes a while to build once its
// text is read. Set while a whole text is read (read); the readers of single records read
// without one.
class BuildStop {
public:
    explicit BuildStop(std::stop_token stop) : stop_(std::move(stop)), outer_(current) { current = this; }
    ~BuildStop() { current = outer_; }
    BuildStop(const BuildStop&) = delete;
    BuildStop& operator=(const BuildStop&) = delete;

    // Throws Cancelled once the stop is requested.
    static void check()
    {
        if (current && current->stop_.stop_requested())
            throw Cancelled();
    }

private:
    static thread_local BuildStop* current;
    std::stop_token stop_;
    BuildStop* outer_;
};

thread_local BuildStop* BuildStop::current = nullptr;

// "20 million" for a round number of millions, the digits otherwise.
QString count(qsizetype number)
{
    if (number >= 1'000'000 && number % 1'000'000 == 0)
        return NumberText::toQString(NumberText::integer(number / 1'000'000)) + QStringLiteral(" million");
    return NumberText::toQString(NumberText::integer(number));
}

QString tooManyPoints(const Limits& limits)
{
    return QStringLiteral("The design holds more than %1 points, more than Kestrelcut can open.")
        .arg(count(limits.maximumPoints));
}

const QString tooManyObjects = QStringLiteral("The design holds too many objects or values to be opened.");

// --- Values of the tree --------------------------------------------------------------------------

// A leaf as Qt's JSON value, so that the converters of JsonFields judge it (and word their
// errors) exactly as they judge any JSON value; a container stands in by its kind only.
QJsonValue leaf(const Value& value)
{
    switch (value.type()) {
    case JsonTree::Type::undefined: return QJsonValue(QJsonValue::Undefined);
    case JsonTree::Type::null: return QJsonValue(QJsonValue::Null);
    case JsonTree::Type::boolean: return QJsonValue(value.toBool());
    case JsonTree::Type::number: return QJsonValue(value.toDouble());
    case JsonTree::Type::string: return QJsonValue(value.toString());
    case JsonTree::Type::array:
    case JsonTree::Type::points: return QJsonValue(QJsonArray());
    case JsonTree::Type::object: return QJsonValue(QJsonObject());
    }
    return {};
}

double number(const Value& v, const Path& at) { return readNumber(leaf(v), at); }
int integer(const Value& v, const Path& at) { return readInteger(leaf(v), at); }
bool boolean(const Value& v, const Path& at) { return readBoolean(leaf(v), at); }

QString string(const Value& v, const Path& at)
{
    Budget::charge(textCost(v.textBytes()), at);
    return readString(leaf(v), at);
}

QUuid uuid(const Value& v, const Path& at)
{
    Budget::charge(textCost(v.textBytes()), at);
    return readUuid(leaf(v), at);
}

QByteArray base64(const Value& v, const Path& at)
{
    Budget::charge(pictureCost(v.textBytes()), at);
    // A picture's text is read straight from the tree's bytes: it may be hundreds of megabytes.
    if (const std::optional<QByteArray> bytes = v.plainBytes()) {
        if (auto decoded = Base64::decode(*bytes))
            return std::move(*decoded);
        throw ReadError(ReadError::Kind::dataCorrupted, at, QStringLiteral("The picture data is not valid Base64 text."));
    }
    return readBase64(leaf(v), at);
}

// A number, or a whole number, that must lie within `range` (DesignValues).
auto numberIn(const DesignValues::Range& range, const char* what)
{
    return [&range, what](const Value& v, const Path& at) { return DesignValues::checked(number(v, at), range, what, at); };
}

auto integerIn(const DesignValues::Range& range, const char* what)
{
    return [&range, what](const Value& v, const Path& at) {
        const int value = integer(v, at);
        DesignValues::checked(value, range, what, at);
        return value;
    };
}

[[noreturn]] void mismatch(const Path& at, const char* expected)
{
    throw ReadError(ReadError::Kind::typeMismatch, at, QStringLiteral("Expected %1.").arg(QLatin1String(expected)));
}

template <typename ReadElement>
auto list(const Value& value, const Path& at, ReadElement readElement)
{
    using Element = std::invoke_result_t<ReadElement, const Value&, const Path&>;
    if (!value.isArray())
        mismatch(at, "an array");
    std::vector<Element> result;
    result.reserve(std::size_t(value.size()));
    qsizetype index = 0;
    value.forEachElement([&](const Value& element) {
        BuildStop::check();
        result.push_back(readElement(element, at.index(index++)));
    });
    return result;
}

Point2 point(const Value& value, const Path& at);

std::vector<Point2> points(const Value& value, const Path& at)
{
    if (value.isPoints())
        return value.takePoints();
    return list(value, at, point);
}

// The keys of one object: a missing key and a null value are the same thing.
class Reader {
public:
    Reader(const Value& value, const Path& at) : value_(value), path_(at)
    {
        if (!value.isObject())
            mismatch(at, "an object");
    }

    const Value& object() const { return value_; }

    bool contains(QStringView key) const
    {
        const Value v = value_.member(key);
        return !v.isUndefined() && !v.isNull();
    }

    template <typename Read>
    auto required(QStringView key, Read read) const
    {
        const Value v = value_.member(key);
        if (v.isUndefined() || v.isNull())
            throw ReadError(ReadError::Kind::keyNotFound, path_,
                            QStringLiteral("The key \u201C%1\u201D is missing.").arg(key));
        return read(v, path_.key(key));
    }

    template <typename Read>
    auto optional(QStringView key, Read read) const -> std::optional<std::invoke_result_t<Read, const Value&, const Path&>>
    {
        const Value v = value_.member(key);
        if (v.isUndefined() || v.isNull())
            return std::nullopt;
        return read(v, path_.key(key));
    }

    template <typename Read, typename Result>
    Result valueOr(QStringView key, Read read, Result fallback) const
    {
        auto v = optional(key, read);
        return v ? Result(std::move(*v)) : fallback;
    }

private:
    Value value_;
    Path path_;
};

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

LayerMode layerMode(const Value& v, const Path& at) { return readLayerMode(leaf(v), at); }
DitherMethod ditherMethod(const Value& v, const Path& at) { return readDitherMethod(leaf(v), at); }

LineAlignment alignmentLeniently(const Reader& reader)
{
    // Text whose alignment cannot be read is centred rather than refused.
    const Value value = reader.object().member(u"alignment");
    if (!value.isString())
        return LineAlignment::center;
    return LineAlignments::fromRawValue(value.toString()).value_or(LineAlignment::center);
}

// --- Records -------------------------------------------------------------------------------------
// Fields are read in each record's own order, so that of several problems the first one in that
// order is the one reported.

Point2 point(const Value& value, const Path& at)
{
    const Reader r(value, at);
    const double x = r.required(u"x", number);
    const double y = r.required(u"y", number);
    return {x, y};
}

Polyline polyline(const Value& value, const Path& at)
{
    const Reader r(value, at);
    Polyline polyline;
    polyline.points = r.required(u"points", points);
    polyline.closed = r.required(u"closed", boolean);
    return polyline;
}

std::vector<Polyline> polylines(const Value& value, const Path& at) { return list(value, at, polyline); }

PenPath penPath(const Value& value, const Path& at)
{
    const Reader r(value, at);
    PenPath pen;
    pen.points = r.required(u"points", points);
    pen.closed = r.required(u"closed", boolean);
    pen.smooth = r.required(u"smooth", boolean);
    return pen;
}

VectorNode vectorNode(const Value& value, const Path& at)
{
    const Reader r(value, at);
    VectorNode node;
    node.p = r.required(u"p", point);
    node.hIn = r.optional(u"hIn", point);
    node.hOut = r.optional(u"hOut", point);
    node.smooth = r.valueOr(u"smooth", boolean, false);
    return node;
}

VectorPath vectorPath(const Value& value, const Path& at)
{
    const Reader r(value, at);
    VectorPath path;
    path.nodes = r.required(u"nodes", [](const Value& v, const Path& p) { return list(v, p, vectorNode); });
    path.closed = r.required(u"closed", boolean);
    return path;
}

std::vector<VectorPath> vectorPaths(const Value& value, const Path& at) { return list(value, at, vectorPath); }

ImageAdjustments imageAdjustments(const Value& value, const Path& at)
{
    const Reader r(value, at);
    ImageAdjustments adjustments;
    adjustments.brightness = r.valueOr(u"brightness", number, 0.0);
    adjustments.contrast = r.valueOr(u"contrast", number, 0.0);
    adjustments.gamma = r.valueOr(u"gamma", number, 1.0);
    adjustments.invert = r.valueOr(u"invert", boolean, false);
    adjustments.sharpen = r.valueOr(u"sharpen", number, 0.0);
    return adjustments;
}

TextPath textPath(const Value& value, const Path& at)
{
    const Reader r(value, at);
    TextPath textPath;
    textPath.path = r.required(u"path", polyline);
    textPath.fontSize = r.required(u"fontSize", number);
    textPath.align = r.required(u"align", number);
    textPath.side = r.required(u"side", integer);
    textPath.shapeID = r.optional(u"shapeID", uuid);
    textPath.reversed = r.optional(u"reversed", boolean);
    return textPath;
}

TextStyle textStyle(const Value& value, const Path& at)
{
    const Reader r(value, at);
    TextStyle style;
    style.underline = r.valueOr(u"underline", boolean, false);
    style.strikethrough = r.valueOr(u"strikethrough", boolean, false);
    style.curve = r.valueOr(u"curve", number, 0.0);
    style.onPath = r.optional(u"onPath", textPath);
    style.alignment = alignmentLeniently(r);
    return style;
}

ItemContent shapeCase(const Value& value, const Path& at)
{
    const Reader r(value, at);
    return ShapeContent{r.required(u"paths", polylines)};
}

ItemContent imageCase(const Value& value, const Path& at)
{
    const Reader r(value, at);
    ImageContent image;
    image.data = r.required(u"data", base64);
    image.adjustments = r.required(u"adjustments", imageAdjustments);
    return image;
}

ItemContent textCase(const Value& value, const Path& at)
{
    const Reader r(value, at);
    TextContent text;
    text.text = r.required(u"_0", string);
    text.fontName = r.required(u"fontName", string);
    return text;
}

ItemContent itemContent(const Value& value, const Path& at)
{
    const Reader r(value, at);
    // A key that is there counts even when it is null, as a case key of the format.
    auto has = [&](QStringView key) { return !r.object().member(key).isUndefined(); };
    const int cases = int(has(u"shape")) + int(has(u"image")) + int(has(u"text"));
    if (cases != 1)
        throw ReadError(ReadError::Kind::typeMismatch, at, QStringLiteral("Invalid number of keys found, expected one."));
    if (has(u"shape"))
        return r.required(u"shape", shapeCase);
    if (has(u"image"))
        return r.required(u"image", imageCase);
    return r.required(u"text", textCase);
}

JobItem jobItem(const Value& value, const Path& at)
{
    const Reader r(value, at);
    JobItem item;
    item.id = r.required(u"id", uuid);
    item.name = r.required(u"name", string);
    item.layerID = r.required(u"layerID", uuid);
    item.content = r.required(u"content", itemContent);
    item.x = r.required(u"x", numberIn(DesignValues::coordinate, "The position"));
    item.y = r.required(u"y", numberIn(DesignValues::coordinate, "The position"));
    item.width = r.required(u"width", numberIn(DesignValues::coordinate, "The width"));
    item.height = r.required(u"height", numberIn(DesignValues::coordinate, "The height"));
    item.rotation = r.valueOr(u"rotation", number, 0.0);
    item.flipX = r.valueOr(u"flipX", boolean, false);
    item.flipY = r.valueOr(u"flipY", boolean, false);
    item.groupID = r.optional(u"groupID", uuid);
    item.hidden = r.valueOr(u"hidden", boolean, false);
    item.textStyle = r.valueOr(u"textStyle", textStyle, TextStyle{});
    item.pen = r.optional(u"pen", penPath);
    item.sheet = r.optional(u"sheet", integerIn(DesignValues::sheet, "The sheet"));
    item.clip = r.optional(u"clip", polylines);
    item.cornerRadius = r.optional(u"cornerRadius", numberIn(DesignValues::coordinate, "The corner radius"));
    item.nodes = r.optional(u"nodes", vectorPaths);
    return item;
}

Layer layer(const Value& value, const Path& at)
{
    const Reader r(value, at);
    Layer layer;
    layer.id = r.required(u"id", uuid);
    layer.name = r.required(u"name", string);
    layer.mode = r.required(u"mode", layerMode);
    layer.powerPercent = r.required(u"powerPercent", numberIn(DesignValues::power, "The power"));
    layer.speed = r.required(u"speed", numberIn(DesignValues::speed, "The speed"));
    layer.passes = r.valueOr(u"passes", integerIn(DesignValues::passes, "The number of passes"), 1);
    layer.enabled = r.valueOr(u"enabled", boolean, true);
    layer.lineInterval = r.valueOr(u"lineInterval", numberIn(DesignValues::lineInterval, "The line interval"), 0.1);
    layer.dither = r.valueOr(u"dither", ditherMethod, DitherMethod::stucki);
    layer.minPowerPercent = r.valueOr(u"minPowerPercent", numberIn(DesignValues::power, "The lowest power"), 0.0);
    layer.threshold = r.valueOr(u"threshold", integer, 128);
    layer.scanAngle = r.valueOr(u"scanAngle", number, 0.0);
    layer.crossHatch = r.valueOr(u"crossHatch", boolean, false);
    layer.bidirectional = r.valueOr(u"bidirectional", boolean, true);
    layer.airAssist = r.valueOr(u"airAssist", boolean, false);
    layer.pauseAfter = r.valueOr(u"pauseAfter", boolean, false);
    layer.constantPower = r.valueOr(u"constantPower", boolean, false);
    return layer;
}

// An id must name one layer and one item. Items find their layer by its id, and a burn goes
// through the layers one by one, so an item whose layer id several layers carry would burn once
// for each of them; a click or a Delete that finds an item by its id would take every item
// carrying it. Every record after the first with an id gets a new one, made from that id and the
// record's place in the list, so that reading the same text again gives the same design. What
// refers to an id (an item's layer, a text laid on a shape) keeps the first.
template <typename Record>
void giveRepeatsTheirOwnIds(std::vector<Record>& records, const char* kind)
{
    QSet<QUuid> taken;
    taken.reserve(qsizetype(records.size()));
    bool repeated = false;
    for (const Record& record : records) {
        if (taken.contains(record.id))
            repeated = true;
        taken.insert(record.id);
    }
    if (!repeated)
        return;
    QSet<QUuid> seen;
    for (std::size_t index = 0; index < records.size(); ++index) {
        Record& record = records[index];
        if (!seen.contains(record.id)) {
            seen.insert(record.id);
            continue;
        }
        QUuid fresh = record.id;
        for (int attempt = 0; taken.contains(fresh); ++attempt)
            fresh = QUuid::createUuidV5(record.id,
                                        QStringLiteral("%1 %2.%3").arg(QLatin1String(kind)).arg(index).arg(attempt));
        taken.insert(fresh);
        seen.insert(fresh);
        record.id = fresh;
    }
}

Document document(const Value& value, const Path& at)
{
    const Reader r(value, at);
    Document document;
    document.layers = r.required(u"layers", [](const Value& v, const Path& p) { return list(v, p, layer); });
    giveRepeatsTheirOwnIds(document.layers, "layer");
    document.items = r.required(u"items", [](const Value& v, const Path& p) { return list(v, p, jobItem); });
    giveRepeatsTheirOwnIds(document.items, "item");
    document.sheetCount = r.optional(u"sheetCount", integerIn(DesignValues::sheet, "The number of sheets"));
    document.usesYourSettings = r.optional(u"usesYourSettings", boolean);
    document.groupNames = r.optional(u"groupNames", [](const Value& v, const Path& p) {
        const Reader names(v, p);
        // More names than any design holds are refused before any of them is read.
        if (v.size() > Budget::limits().maximumGroupNames)
            throw ReadError(ReadError::Kind::dataCorrupted, p,
                            QStringLiteral("The design names %1 groups, more than the %2 a design can hold.")
                                .arg(count(v.size()), count(Budget::limits().maximumGroupNames)));
        // Of repeated keys the last counts, as for every other key; names are read in key order.
        std::map<QString, Value> last;
        v.forEachMember([&](const QString& key, const Value& name) { last[key] = name; });
        std::map<QString, QString> result;
        for (const auto& [key, name] : last) {
            BuildStop::check();
            Budget::charge(textCost(key.size()), p.key(key));
            result[key] = string(name, p.key(key));
        }
        return result;
    });
    return document;
}

// --- Whole texts ---------------------------------------------------------------------------------

JsonTree parseTree(const JsonTree::Source& source, const Limits& limits)
{
    try {
        return JsonTree::parse(source, treeLimits(limits));
    } catch (const JsonTree::SyntaxError& error) {
        throw ReadError(ReadError::Kind::dataCorrupted, Path(),
                        QStringLiteral("The file is not valid JSON (%1 at character %2).")
                            .arg(QLatin1String(error.what()))
                            .arg(error.offset()));
    } catch (const JsonTree::TooLarge& error) {
        throw ReadError(ReadError::Kind::dataCorrupted, Path(), [&] {
            switch (error.kind()) {
            case JsonTree::TooLarge::Kind::points: return tooManyPoints(limits);
            case JsonTree::TooLarge::Kind::structure: return tooManyObjects;
            case JsonTree::TooLarge::Kind::string:
                return QStringLiteral("The file holds a text of more than %1 at byte %2, longer than any design holds.")
                    .arg(megabytes(limits.maximumStringBytes))
                    .arg(error.offset());
            case JsonTree::TooLarge::Kind::memory:
                return tooMuchMemory(limits) + QStringLiteral(" Reading stopped at byte %1.").arg(error.offset());
            }
            return tooManyObjects;
        }());
    }
}

Document documentOf(const JsonTree& tree, const Limits& limits)
{
    if (!tree.root().isObject())
        throw ReadError(ReadError::Kind::typeMismatch, Path(), QStringLiteral("Expected an object."));
    const Budget budget(limits.maximumBytes - tree.memory(), limits);
    return document(tree.root(), Path());
}

// Lists longer than the window works through are refused before anything is built from them;
// the rest of the counts once the design is read.
void refuseCountsBeyond(const Value& root, const Limits& limits)
{
    if (!root.isObject())
        return;
    using Count = std::tuple<QStringView, qsizetype, CountExcess::Kind>;
    for (const auto& [key, limit, kind] : {Count{u"layers", limits.maximumLayers, CountExcess::Kind::layers},
                                           Count{u"items", limits.maximumItems, CountExcess::Kind::items}}) {
        const Value list = root.member(key);
        if (list.isArray() && list.size() > limit) {
            const Path top;
            throw ReadError(ReadError::Kind::dataCorrupted, top.key(key), CountExcess::of(kind, limits).sentence);
        }
    }
}

void refuseCountsBeyond(const Document& design, const Limits& limits)
{
    const std::optional<CountExcess> excess = countExcess(design, limits);
    if (!excess)
        return;
    // A path names its parents where they stand: every step is a variable of its own.
    const Path root;
    const Path items = root.key(u"items");
    const Path item = items.index(excess->itemIndex);
    const Path content = item.key(u"content");
    const Path text = content.key(u"text");
    const Path characters = text.key(u"_0");
    const Path layers = root.key(u"layers");
    const Path* place = &items;
    if (excess->kind == CountExcess::Kind::textLength)
        place = &characters;
    else if (excess->kind == CountExcess::Kind::layers)
        place = &layers;
    throw ReadError(ReadError::Kind::dataCorrupted, *place, excess->sentence);
}

// A value held by Qt read through the tree, for callers that hold one record's JSON.
template <typename Read>
auto throughTree(const QJsonValue& value, const Path& at, Read read)
{
    const QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    const JsonTree tree = JsonTree::parse(text, treeLimits(Limits{}));
    std::optional<Value> element;
    tree.root().forEachElement([&](const Value& v) { element = v; });
    return read(*element, at);
}

} // namespace

qint64 readingCost(const JsonWriter::Counts& counts)
{
    return JsonTree::memoryCost(counts.values, counts.points, counts.textBytes) + textCost(counts.decodedTextBytes)
        + pictureCost(counts.base64Bytes);
}

void checkSavable(const Document& document, const Limits& limits)
{
    if (const std::optional<QString> refused = DesignValues::firstRefused(document))
        throw TooLarge(QStringLiteral("This design can\u2019t be saved in a file that opens again. ") + *refused);
    const qsizetype groupNames = document.groupNames ? qsizetype(document.groupNames->size()) : 0;
    if (groupNames > limits.maximumGroupNames)
        throw TooLarge(QStringLiteral("This design names %1 groups, more than the %2 a design file can hold.")
                           .arg(count(groupNames), count(limits.maximumGroupNames)));
    // The least the text holds: each text at least a byte a UTF-16 unit, each picture its Base64
    // exactly, each point its packed size.
    JsonWriter::Counts least;
    auto text = [&](const QString& value) {
        least.textBytes += value.size();
        least.decodedTextBytes += value.size();
        least.longestText = std::max(least.longestText, qint64(value.size()));
    };
    auto points = [&](const std::vector<Polyline>& polylines) {
        for (const Polyline& polyline : polylines)
            least.points += qsizetype(polyline.points.size());
    };
    for (const Layer& layer : document.layers)
        text(layer.name);
    for (const JobItem& item : document.items) {
        text(item.name);
        if (const auto* picture = std::get_if<ImageContent>(&item.content)) {
            const qint64 base64 = (qint64(picture->data.size()) + 2) / 3 * 4;
            least.textBytes += base64;
            least.base64Bytes += base64;
            least.longestText = std::max(least.longestText, base64);
        } else if (const auto* words = std::get_if<TextContent>(&item.content)) {
            text(words->text);
            text(words->fontName);
        } else if (const auto* shape = std::get_if<ShapeContent>(&item.content)) {
            points(shape->paths);
        }
        if (item.pen)
            least.points += qsizetype(item.pen->points.size());
        if (item.clip)
            points(*item.clip);
    }
    if (document.groupNames) {
        for (const auto& [key, name] : *document.groupNames) {
            text(key);
            text(name);
        }
    }
    checkOpenable(least, limits);
}

void checkOpenable(const JsonWriter::Counts& counts, const Limits& limits)
{
    if (counts.points > limits.maximumPoints)
        throw TooLarge(QStringLiteral("This design holds %1 points, more than the %2 a design file can hold. "
                                      "Remove or simplify some shapes, then save again.")
                           .arg(count(counts.points), count(limits.maximumPoints)));
    if (counts.containers > limits.maximumContainers || counts.values > limits.maximumValues)
        throw TooLarge(QStringLiteral("This design holds too many objects to be saved in a file that opens again. "
                                      "Remove or simplify some shapes, then save again."));
    if (counts.longestText > limits.maximumStringBytes)
        throw TooLarge(QStringLiteral("This design holds a text or picture of more than %1 in a design file, "
                                      "more than a design file can hold. Remove it, then save again.")
                           .arg(megabytes(limits.maximumStringBytes)));
    if (readingCost(counts) > limits.maximumBytes)
        throw TooLarge(QStringLiteral("Opening this design again would take more than %1 of memory, more than "
                                      "Kestrelcut lets a design take. Remove some pictures, texts or shapes, then save again.")
                           .arg(megabytes(limits.maximumBytes)));
}

Document decode(const QByteArray& text)
{
    return decode(text, Limits{});
}

Document decode(const QByteArray& text, const Limits& limits)
{
    qsizetype position = 0;
    return read(
        [&](char* into, qsizetype size) {
            const qsizetype count = std::min(size, text.size() - position);
            std::memcpy(into, text.constData() + position, std::size_t(count));
            position += count;
            return count;
        },
        limits);
}

Document read(const JsonTree::Source& source, const Limits& limits, std::stop_token stop)
{
    const JsonTree tree = parseTree(source, limits);
    refuseCountsBeyond(tree.root(), limits);
    const BuildStop building(std::move(stop));
    BuildStop::check();
    Document design = documentOf(tree, limits);
    BuildStop::check();
    refuseCountsBeyond(design, limits);
    return design;
}

Document readDocument(const QJsonValue& value, const Path& at) { return throughTree(value, at, document); }
Layer readLayer(const QJsonValue& value, const Path& at) { return throughTree(value, at, layer); }
JobItem readJobItem(const QJsonValue& value, const Path& at) { return throughTree(value, at, jobItem); }
ItemContent readItemContent(const QJsonValue& value, const Path& at) { return throughTree(value, at, itemContent); }
ImageAdjustments readImageAdjustments(const QJsonValue& value, const Path& at)
{
    return throughTree(value, at, imageAdjustments);
}
TextStyle readTextStyle(const QJsonValue& value, const Path& at) { return throughTree(value, at, textStyle); }
TextPath readTextPath(const QJsonValue& value, const Path& at) { return throughTree(value, at, textPath); }
PenPath readPenPath(const QJsonValue& value, const Path& at) { return throughTree(value, at, penPath); }
Point2 readPoint(const QJsonValue& value, const Path& at) { return throughTree(value, at, point); }
Polyline readPolyline(const QJsonValue& value, const Path& at) { return throughTree(value, at, polyline); }
VectorPath readVectorPath(const QJsonValue& value, const Path& at) { return throughTree(value, at, vectorPath); }
VectorNode readVectorNode(const QJsonValue& value, const Path& at) { return throughTree(value, at, vectorNode); }

LayerMode readLayerMode(const QJsonValue& value, const Path& at)
{
    return readRawValue<LayerMode>(value, at, LayerModes::fromRawValue, "layer mode");
}

DitherMethod readDitherMethod(const QJsonValue& value, const Path& at)
{
    return readRawValue<DitherMethod>(value, at, DitherMethods::fromRawValue, "dither method");
}

} // namespace kc::DocumentJson
