#pragma once

#include "LaserCore/geometry/Point2.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <functional>
#include <limits>
#include <stdexcept>
#include <vector>

namespace kc {

// A JSON text parsed into a compact tree: every value is one 16-byte node in a flat list, text is
// kept as it was written (escapes and all) and decoded when asked for, and an array whose elements
// are all {"x": number, "y": number} objects is kept as one list of points. Such lists make up
// almost all of a large design, so a design of ten million points costs its points and little
// more, where a tree of Qt's JSON objects would cost some 300 bytes a point.
//
// The text is read in pieces from a source, so it never needs to be in memory as a whole. What
// the parser accepts is what Qt's JSON parser accepts (white space, a leading byte-order mark,
// numbers like ".5" and "1.", raw control characters inside strings; nesting deeper than 1024
// levels, numbers beyond the range of a double and invalid UTF-8 are refused), and of repeated
// keys the last one counts, as with Qt.
class JsonTree {
public:
    enum class Type : std::uint8_t { undefined, null, boolean, number, string, array, object, points };

    // How much a text may hold before it is refused: the memory of the tree grows with these.
    struct Limits {
        qsizetype maximumContainers = 0; // objects and arrays, other than lists of points
        qsizetype maximumValues = 0;     // every key and value; a list of points is one value
        qsizetype maximumPoints = 0;     // points inside lists of points
        qint64 maximumStringBytes = std::numeric_limits<qint64>::max(); // of one string or key, as written
        // The memory the tree takes (memoryCost); a text that would take more is refused as it is
        // read, so reading never holds more.
        qint64 maximumBytes = std::numeric_limits<qint64>::max();
    };

    // What the tree of a text takes: a node per key and value, a point per point, and the text of
    // its strings and keys as written (escapes and all), between their quotes.
    static constexpr qint64 bytesPerValue = 16;
    static constexpr qint64 bytesPerPoint = 16;
    static constexpr qint64 memoryCost(qint64 values, qint64 points, qint64 textBytes)
    {
        return bytesPerValue * values + bytesPerPoint * points + textBytes;
    }

    // The text is not JSON; `description` is short ("unterminated string"), `offset` in bytes.
    class SyntaxError : public std::runtime_error {
    public:
        SyntaxError(const char* description, qint64 offset)
            : std::runtime_error(description), offset_(offset) {}
        qint64 offset() const { return offset_; }

    private:
        qint64 offset_;
    };

    // The text holds more than the limits allow; `offset` (in bytes) is where the parser stood, or
    // the start of the string for a string too long.
    class TooLarge : public std::runtime_error {
    public:
        enum class Kind { structure, points, string, memory };
        explicit TooLarge(Kind kind, qint64 offset = 0)
            : std::runtime_error("too large"), kind_(kind), offset_(offset) {}
        Kind kind() const { return kind_; }
        qint64 offset() const { return offset_; }

    private:
        Kind kind_;
        qint64 offset_;
    };

    // Fills `into` with at most `size` bytes of the text and says how many; 0 at its end. It may
    // throw to end the parsing (a file that cannot be read).
    using Source = std::function<qsizetype(char* into, qsizetype size)>;

    static JsonTree parse(const Source& source, const Limits& limits);
    static JsonTree parse(const QByteArray& text, const Limits& limits);

    class Value {
    public:
        Value() = default;

        Type type() const;
        bool isUndefined() const { return type() == Type::undefined; }
        bool isNull() const { return type() == Type::null; }
        bool isBool() const { return type() == Type::boolean; }
        bool isDouble() const { return type() == Type::number; }
        bool isString() const { return type() == Type::string; }
        bool isArray() const { return type() == Type::array || type() == Type::points; }
        bool isObject() const { return type() == Type::object; }
        // An array kept as a list of points.
        bool isPoints() const { return type() == Type::points; }

        bool toBool() const;
        double toDouble() const;
        QString toString() const;
        // A string's bytes when it holds no escapes (they are then its UTF-8 text); nothing
        // otherwise. They are not copied (a picture's Base64 text may be hundreds of megabytes):
        // the array is valid while the tree lives, and changing it makes a copy.
        std::optional<QByteArray> plainBytes() const;

        // A string's bytes as written (escapes and all); 0 for any other value.
        qsizetype textBytes() const;

        // Elements of an array (points of a list of points), members of an object.
        qsizetype size() const;
        // Every element of an array in order, handed to `visit(Value)`; not for lists of points.
        template <typename Visit>
        void forEachElement(Visit visit) const
        {
            for (std::uint32_t child = index_ + 1, end = endOf(index_); child < end; child = endOf(child))
                visit(Value(tree_, child));
        }
        // Every member of an object in order, handed to `visit(key, Value)`.
        template <typename Visit>
        void forEachMember(Visit visit) const
        {
            for (std::uint32_t key = index_ + 1, end = endOf(index_); key < end; key = endOf(key + 1))
                visit(Value(tree_, key).toString(), Value(tree_, key + 1));
        }
        // The value of the last member named `key`; undefined when there is none.
        Value member(QStringView key) const;
        // The points of a list of points, moved out of the tree: each list can be taken once.
        std::vector<Point2> takePoints() const;

    private:
        friend class JsonTree;
        Value(const JsonTree* tree, std::uint32_t index) : tree_(tree), index_(index) {}
        std::uint32_t endOf(std::uint32_t index) const;
        bool keyEquals(QStringView key) const;

        const JsonTree* tree_ = nullptr;
        std::uint32_t index_ = 0;
    };

    Value root() const { return nodes_.empty() ? Value() : Value(this, 0); }

    // The memory the tree was counted as taking while it was read (memoryCost).
    qint64 memory() const { return memory_; }

private:
    friend class JsonTreeParser;
    friend class Value;

    struct Node {
        Type type = Type::null;
        bool flag = false;       // boolean: its value; string: it holds escapes
        std::uint32_t size = 0;  // string: bytes; array, object: elements or members; points: count
        std::uint64_t payload = 0; // number: its bits; string: offset in text_; container: index
                                   // after its last descendant; points: index in pointLists_
    };

    std::vector<Node> nodes_;
    std::string text_;
    mutable std::vector<std::vector<Point2>> pointLists_;
    qint64 memory_ = 0;
};

} // namespace kc
