#include "LaserCore/document/JsonWriter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace kc {

namespace {

[[noreturn]] void notFinite(const JsonFields::Path& at)
{
    throw JsonFields::WriteError(at, QStringLiteral("A number that is not finite can\u2019t be saved."));
}

constexpr char base64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

char hexDigit(unsigned value) { return "0123456789abcdef"[value & 0xF]; }

} // namespace

JsonWriter::JsonWriter(Sink sink) : sink_(std::move(sink))
{
    buffer_.reserve(bufferSize + 64);
}

void JsonWriter::flush()
{
    if (buffer_.empty())
        return;
    sink_(buffer_.data(), qsizetype(buffer_.size()));
    flushed_ += qint64(buffer_.size());
    buffer_.clear();
}

void JsonWriter::countText(qint64 bytes)
{
    counts_.textBytes += bytes;
    counts_.longestText = std::max(counts_.longestText, bytes);
}

void JsonWriter::put(std::string_view text)
{
    if (buffer_.size() + text.size() > bufferSize)
        flush();
    if (text.size() > bufferSize) {
        sink_(text.data(), qsizetype(text.size()));
        flushed_ += qint64(text.size());
        return;
    }
    buffer_.append(text);
}

void JsonWriter::beforeValue()
{
    ++counts_.values;
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (!hasValue_.empty()) {
        if (hasValue_.back())
            put(',');
        hasValue_.back() = true;
    }
}

void JsonWriter::beginObject()
{
    beforeValue();
    ++counts_.containers;
    put('{');
    hasValue_.push_back(false);
}

void JsonWriter::endObject()
{
    hasValue_.pop_back();
    put('}');
}

void JsonWriter::beginArray()
{
    beforeValue();
    ++counts_.containers;
    put('[');
    hasValue_.push_back(false);
}

void JsonWriter::endArray()
{
    hasValue_.pop_back();
    put(']');
}

void JsonWriter::key(std::string_view name)
{
    ++counts_.values;
    if (hasValue_.back())
        put(',');
    hasValue_.back() = true;
    put('"');
    put(name);
    countText(qint64(name.size()));
    put("\":");
    afterKey_ = true;
}

void JsonWriter::textKey(const QString& name)
{
    ++counts_.values;
    if (hasValue_.back())
        put(',');
    hasValue_.back() = true;
    putString(name);
    put(':');
    afterKey_ = true;
}

void JsonWriter::putNumber(double value)
{
    char text[32];
    // The shortest text that reads back to the same double; a whole number has no fraction.
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    put(std::string_view(text, std::size_t(end - text)));
}

void JsonWriter::number(double value, const JsonFields::Path& at)
{
    if (!std::isfinite(value))
        notFinite(at);
    beforeValue();
    putNumber(value);
}

void JsonWriter::integer(long long value)
{
    beforeValue();
    char text[24];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    put(std::string_view(text, std::size_t(end - text)));
}

void JsonWriter::boolean(bool value)
{
    beforeValue();
    put(value ? std::string_view("true") : std::string_view("false"));
}

void JsonWriter::string(const QString& text)
{
    beforeValue();
    putString(text);
}

void JsonWriter::putString(const QString& text)
{
    put('"');
    const qint64 start = position();
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c == u'"' || c == u'\\') {
            put('\\');
            put(char(c));
        } else if (c < 0x20) {
            switch (c) {
            case u'\n': put("\\n"); break;
            case u'\r': put("\\r"); break;
            case u'\t': put("\\t"); break;
            case u'\b': put("\\b"); break;
            case u'\f': put("\\f"); break;
            default: put("\\u00"); put(hexDigit(c >> 4)); put(hexDigit(c)); break;
            }
        } else if (c < 0x80) {
            put(char(c));
        } else if (c < 0x800) {
            put(char(0xC0 | (c >> 6)));
            put(char(0x80 | (c & 0x3F)));
        } else if (QChar::isHighSurrogate(c) && i + 1 < size && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            const char32_t u = QChar::surrogateToUcs4(c, text.at(++i).unicode());
            put(char(0xF0 | (u >> 18)));
            put(char(0x80 | ((u >> 12) & 0x3F)));
            put(char(0x80 | ((u >> 6) & 0x3F)));
            put(char(0x80 | (u & 0x3F)));
        } else if (QChar::isSurrogate(c)) {
            // A lone surrogate has no UTF-8 form; the escape keeps it, as readers of JSON accept.
            put("\\u");
            put(hexDigit(c >> 12));
            put(hexDigit(c >> 8));
            put(hexDigit(c >> 4));
            put(hexDigit(c));
        } else {
            put(char(0xE0 | (c >> 12)));
            put(char(0x80 | ((c >> 6) & 0x3F)));
            put(char(0x80 | (c & 0x3F)));
        }
    }
    countText(position() - start);
    counts_.decodedTextBytes += position() - start;
    put('"');
}

void JsonWriter::base64(const QByteArray& bytes)
{
    beforeValue();
    put('"');
    const qint64 start = position();
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    for (; i + 3 <= size; i += 3) {
        const unsigned triple = unsigned(data[i]) << 16 | unsigned(data[i + 1]) << 8 | data[i + 2];
        put(base64Alphabet[triple >> 18]);
        put(base64Alphabet[(triple >> 12) & 0x3F]);
        put(base64Alphabet[(triple >> 6) & 0x3F]);
        put(base64Alphabet[triple & 0x3F]);
    }
    if (const qsizetype rest = size - i; rest > 0) {
        const unsigned triple = unsigned(data[i]) << 16 | (rest == 2 ? unsigned(data[i + 1]) << 8 : 0u);
        put(base64Alphabet[triple >> 18]);
        put(base64Alphabet[(triple >> 12) & 0x3F]);
        put(rest == 2 ? base64Alphabet[(triple >> 6) & 0x3F] : '=');
        put('=');
    }
    countText(position() - start);
    counts_.base64Bytes += position() - start;
    put('"');
}

void JsonWriter::points(const std::vector<Point2>& points, const JsonFields::Path& at)
{
    if (points.empty()) {
        beginArray();
        endArray();
        return;
    }
    beforeValue(); // one packed value for the reader, not a container
    counts_.points += qsizetype(points.size());
    put('[');
    // Each point is formatted whole into a small array and appended at once: millions of them
    // make up most of a large design's text.
    char text[96];
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Point2& point = points[i];
        if (!std::isfinite(point.x))
            notFinite(at.index(qsizetype(i)).key(u"x"));
        if (!std::isfinite(point.y))
            notFinite(at.index(qsizetype(i)).key(u"y"));
        char* end = text;
        if (i > 0)
            *end++ = ',';
        std::memcpy(end, "{\"x\":", 5);
        end = std::to_chars(end + 5, text + sizeof text, point.x).ptr;
        std::memcpy(end, ",\"y\":", 5);
        end = std::to_chars(end + 5, text + sizeof text, point.y).ptr;
        *end++ = '}';
        put(std::string_view(text, std::size_t(end - text)));
    }
    put(']');
}

} // namespace kc
