#pragma once

#include "LaserCore/document/JsonFields.h"
#include "LaserCore/geometry/Point2.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <string_view>
#include <vector>

namespace kc {

// Compact JSON text written front to back into a sink in pieces, so that a design of millions of
// points never exists as one text (or as a tree of JSON objects) in memory. The caller writes keys
// in the order it wants them; commas and colons are placed here. Numbers are the shortest text
// that reads back to the same double; a number that is not finite throws JsonFields::WriteError
// and the text written so far must be thrown away.
//
// It also counts what a reader builds from the text (JsonTree's containers, values and packed
// points), so that a writer can refuse a text that its reader would refuse.
class JsonWriter {
public:
    using Sink = std::function<void(const char* bytes, qsizetype size)>;

    // What the text holds, counted as JsonTree counts it.
    struct Counts {
        qsizetype containers = 0; // objects and arrays other than lists of points
        qsizetype values = 0;     // every key and value; a list of points is one value
        qsizetype points = 0;     // points inside lists of points
        qint64 textBytes = 0;        // of every key and string as written, between its quotes
        qint64 decodedTextBytes = 0; // of the strings and text keys a reader turns into text
        qint64 base64Bytes = 0;      // of the Base64 strings
        qint64 longestText = 0;      // the longest key or string as written
    };

    explicit JsonWriter(Sink sink);
    JsonWriter(const JsonWriter&) = delete;
    JsonWriter& operator=(const JsonWriter&) = delete;

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    // An object's key; `name` is plain ASCII without characters that need escaping.
    void key(std::string_view name);
    // A key of any text, escaped as JSON needs.
    void textKey(const QString& name);

    void number(double value, const JsonFields::Path& at);
    void integer(long long value);
    void boolean(bool value);
    void string(const QString& text);
    // Standard padded Base64 of `bytes`, encoded piece by piece.
    void base64(const QByteArray& bytes);
    // [{"x":…,"y":…},…]: the form a reader keeps packed.
    void points(const std::vector<Point2>& points, const JsonFields::Path& at);

    // Hands what is still buffered to the sink.
    void flush();

    const Counts& counts() const { return counts_; }

private:
    void beforeValue();
    void put(char c)
    {
        if (buffer_.size() >= bufferSize)
            flush();
        buffer_.push_back(c);
    }
    void put(std::string_view text);
    void putNumber(double value);
    void putString(const QString& text);
    // Counts a key or string of `bytes` bytes as written.
    void countText(qint64 bytes);
    // Bytes handed to the sink or buffered so far.
    qint64 position() const { return flushed_ + qint64(buffer_.size()); }

    static constexpr std::size_t bufferSize = 1 << 20;

    Sink sink_;
    std::string buffer_;
    // One entry per open container: whether a value has been written into it yet.
    std::vector<bool> hasValue_;
    bool afterKey_ = false;
    Counts counts_;
    qint64 flushed_ = 0;
};

} // namespace kc
