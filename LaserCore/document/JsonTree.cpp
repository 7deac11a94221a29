#include "LaserCore/document/JsonTree.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstring>
#include <limits>

namespace kc {

namespace {

constexpr int maximumDepth = 1024; // Qt's parser refuses deeper nesting
constexpr qsizetype windowSize = qsizetype(1) << 20;
// A point object longer than this (with its white space) is read the general way.
constexpr qsizetype longestQuickPoint = 1024;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

constexpr auto spaceTable = [] {
    std::array<bool, 256> table{};
    for (const char c : {' ', '\t', '\n', '\r'})
        table[static_cast<unsigned char>(c)] = true;
    return table;
}();

// Characters a number may hold; which order they may come in is judged by from_chars.
constexpr auto numberTable = [] {
    std::array<bool, 256> table{};
    for (const char c : {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', '-', '+', '.', 'e', 'E'})
        table[static_cast<unsigned char>(c)] = true;
    return table;
}();
bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Valid UTF-8: no overlong forms, no encoded surrogates, nothing beyond U+10FFFF.
bool isValidUtf8(const unsigned char* s, std::size_t size)
{
    std::size_t i = 0;
    while (i < size) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int extra = 0;
        unsigned char low = 0x80, high = 0xBF;
        if (c >= 0xC2 && c <= 0xDF)
            extra = 1;
        else if (c == 0xE0)
            extra = 2, low = 0xA0;
        else if (c == 0xED)
            extra = 2, high = 0x9F;
        else if (c >= 0xE1 && c <= 0xEF)
            extra = 2;
        else if (c == 0xF0)
            extra = 3, low = 0x90;
        else if (c >= 0xF1 && c <= 0xF3)
            extra = 3;
        else if (c == 0xF4)
            extra = 3, high = 0x8F;
        else
            return false;
        if (i + std::size_t(extra) >= size)
            return false;
        if (s[i + 1] < low || s[i + 1] > high)
            return false;
        for (int k = 2; k <= extra; ++k)
            if (s[i + std::size_t(k)] < 0x80 || s[i + std::size_t(k)] > 0xBF)
                return false;
        i += std::size_t(extra) + 1;
    }
    return true;
}

// A number of Qt's grammar (-? digits* (. digits*)? ([eE] [+-]? digits*)?) as a double; nothing
// when the text is no number or lies beyond the range of a double.
std::optional<double> toNumber(const char* begin, const char* end)
{
    double value = 0;
    const auto [ptr, error] = std::from_chars(begin, end, value);
    if (error != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}

} // namespace

class JsonTreeParser {
public:
    JsonTreeParser(const JsonTree::Source& source, const JsonTree::Limits& limits, JsonTree& tree)
        : source_(source), limits_(limits), tree_(tree)
    {
        buffer_.resize(std::size_t(windowSize + longestQuickPoint));
        p_ = end_ = buffer_.data();
    }

    void parseDocument()
    {
        skipSpace();
        // A byte-order mark is allowed before the text, as Qt allows it.
        if (available(3) && std::memcmp(p_, "\xEF\xBB\xBF", 3) == 0)
            p_ += 3;
        skipSpace();
        if (!available(1))
            fail("illegal value");
        parseValue(0);
        skipSpace();
        if (available(1))
            fail("garbage at the end of the document");
        tree_.memory_ = bytes_;
    }

private:
    // --- The window on the text -----------------------------------------------------------------

    // At least `count` bytes from p_ on, unless the text ends first.
    bool available(qsizetype count)
    {
        if (end_ - p_ >= count)
            return true;
        if (atEnd_)
            return false;
        const qsizetype kept = end_ - p_;
        consumed_ += p_ - buffer_.data();
        std::memmove(buffer_.data(), p_, std::size_t(kept));
        p_ = buffer_.data();
        end_ = p_ + kept;
        while (!atEnd_ && end_ - p_ < count) {
            const qsizetype room = qsizetype(buffer_.size()) - (end_ - buffer_.data());
            const qsizetype got = source_(end_, room);
            if (got <= 0)
                atEnd_ = true;
            else
                end_ += got;
        }
        return end_ - p_ >= count;
    }

    qint64 offset() const { return consumed_ + (p_ - buffer_.data()); }

    [[noreturn]] void fail(const char* description) { throw JsonTree::SyntaxError(description, offset()); }

    void skipSpace()
    {
        for (;;) {
            while (p_ < end_ && isSpace(*p_))
                ++p_;
            if (p_ < end_ || !available(1))
                return;
        }
    }

    // The next byte after white space; fails at the end of the text with `description`.
    char next(const char* description)
    {
        skipSpace();
        if (!available(1))
            fail(description);
        return *p_;
    }

    // --- Nodes ----------------------------------------------------------------------------------

    // Counts `bytes` more of the tree's memory against its limit.
    void charge(qint64 bytes)
    {
        if ((bytes_ += bytes) > limits_.maximumBytes)
            throw JsonTree::TooLarge(JsonTree::TooLarge::Kind::memory, offset());
    }

    std::uint32_t addNode(JsonTree::Type type)
    {
        if (++values_ > limits_.maximumValues)
            throw JsonTree::TooLarge(JsonTree::TooLarge::Kind::structure);
        charge(JsonTree::bytesPerValue);
        // An array is counted once it turns out not to be a list of points.
        if (type == JsonTree::Type::object)
            countContainer();
        tree_.nodes_.push_back({type, false, 0, 0});
        return std::uint32_t(tree_.nodes_.size() - 1);
    }

    void countContainer()
    {
        if (++containers_ > limits_.maximumContainers)
            throw JsonTree::TooLarge(JsonTree::TooLarge::Kind::structure);
    }

    void addNumber(double value)
    {
        const std::uint32_t node = addNode(JsonTree::Type::number);
        tree_.nodes_[node].payload = std::bit_cast<std::uint64_t>(value);
    }

    // --- Values ---------------------------------------------------------------------------------

    void parseValue(int depth)
    {
        const char c = next("illegal value");
        switch (c) {
        case '{': parseObject(depth + 1); return;
        case '[': parseArray(depth + 1); return;
        case '"': parseString(); return;
        case 't': literal("true"); tree_.nodes_[addNode(JsonTree::Type::boolean)].flag = true; return;
        case 'f': literal("false"); addNode(JsonTree::Type::boolean); return;
        case 'n': literal("null"); addNode(JsonTree::Type::null); return;
        default: addNumber(parseNumber()); return;
        }
    }

    void literal(const char* word)
    {
        const qsizetype length = qsizetype(std::strlen(word));
        if (!available(length) || std::memcmp(p_, word, std::size_t(length)) != 0)
            fail("illegal value");
        p_ += length;
    }

    double parseNumber()
    {
        number_.clear();
        // Its digits are held while it is read: an endless number is refused as the tree's memory.
        auto take = [this](auto accept) {
            while (available(1) && accept(*p_)) {
                number_.push_back(*p_++);
                if (bytes_ + qint64(number_.size()) > limits_.maximumBytes)
                    throw JsonTree::TooLarge(JsonTree::TooLarge::Kind::memory, offset());
            }
        };
        auto takeOne = [this](auto accept) {
            if (available(1) && accept(*p_))
                number_.push_back(*p_++);
        };
        takeOne([](char c) { return c == '-'; });
        if (available(1) && *p_ == '0')
            number_.push_back(*p_++);
        else
            take(isDigit);
        if (available(1) && *p_ == '.') {
            number_.push_back(*p_++);
            take(isDigit);
        }
        if (available(1) && (*p_ == 'e' || *p_ == 'E')) {
            number_.push_back(*p_++);
            takeOne([](char c) { return c == '-' || c == '+'; });
            take(isDigit);
        }
        const std::optional<double> value = toNumber(number_.data(), number_.data() + number_.size());
        if (!value)
            fail(number_.empty() ? "illegal value" : "illegal number");
        return *value;
    }

    // The string's raw text (escapes kept) is appended to the tree's text and checked.
    void parseString()
    {
        const qint64 opening = offset();
        ++p_; // the opening quote
        const std::uint32_t node = addNode(JsonTree::Type::string);
        std::string& text = tree_.text_;
        const std::size_t start = text.size();
        bool escapes = false;
        // Counted as it grows, so that a string no design holds is refused once it is too long,
        // before the rest of it is read.
        auto grown = [&](std::size_t added) {
            if (qint64(text.size() - start) > limits_.maximumStringBytes)
                throw JsonTree::TooLarge(JsonTree::TooLarge::Kind::string, opening);
            charge(qint64(added));
        };
        for (;;) {
            if (!available(1))
                fail("unterminated string");
            const char* run = p_;
            while (p_ < end_ && *p_ != '"' && *p_ != '\\')
                ++p_;
            text.append(run, std::size_t(p_ - run));
            grown(std::size_t(p_ - run));
            if (p_ == end_)
                continue;
            if (*p_ == '"') {
                ++p_;
                break;
            }
            escapes = true;
            if (!available(2))
                fail("unterminated string");
            text.append(p_, 2);
            grown(2);
            p_ += 2;
        }
        const std::size_t size = text.size() - start;
        if (size > std::numeric_limits<std::uint32_t>::max())
            throw JsonTree::TooLarge(JsonTree::TooLarge::Kind::structure);
        if (escapes)
            checkEscapes(start, size);
        if (!isValidUtf8(reinterpret_cast<const unsigned char*>(text.data() + start), size))
            fail("invalid UTF8 string");
        JsonTree::Node& n = tree_.nodes_[node];
        n.flag = escapes;
        n.size = std::uint32_t(size);
        n.payload = start;
    }

    void checkEscapes(std::size_t start, std::size_t size)
    {
        const char* s = tree_.text_.data() + start;
        for (std::size_t i = 0; i < size; ++i) {
            if (s[i] != '\\')
                continue;
            const char e = s[++i];
            if (e == 'u') {
                if (i + 4 >= size)
                    fail("illegal escape sequence");
                for (int k = 1; k <= 4; ++k)
                    if (hexValue(s[i + std::size_t(k)]) < 0)
                        fail("illegal escape sequence");
                i += 4;
            } else if (static_cast<unsigned char>(e) >= 0x80) {
                // Any other character of ASCII stands for itself, as Qt's parser takes it.
                fail("illegal escape sequence");
            }
        }
    }

    void parseObject(int depth)
    {
        if (depth > maximumDepth)
            fail("too deeply nested");
        ++p_; // '{'
        const std::uint32_t node = addNode(JsonTree::Type::object);
        std::uint32_t members = 0;
        if (next("unterminated object") == '}') {
            ++p_;
        } else {
            for (;;) {
                if (next("unterminated object") != '"')
                    fail("illegal value");
                parseString();
                if (next("unterminated object") != ':')
                    fail("missing name separator");
                ++p_;
                parseValue(depth);
                ++members;
                const char c = next("unterminated object");
                ++p_;
                if (c == '}')
                    break;
                if (c != ',')
                    fail("missing value separator");
            }
        }
        close(node, members);
    }

    void close(std::uint32_t node, std::uint32_t count)
    {
        tree_.nodes_[node].size = count;
        tree_.nodes_[node].payload = tree_.nodes_.size();
    }

    void parseArray(int depth)
    {
        if (depth > maximumDepth)
            fail("too deeply nested");
        ++p_; // '['
        const std::uint32_t node = addNode(JsonTree::Type::array);
        if (next("unterminated array") == ']') {
            ++p_;
            countContainer();
            close(node, 0);
            return;
        }
        // Elements are read as points while they are points; the first that is not turns the
        // points read so far into ordinary objects and the rest is read the general way.
        points_.clear();
        bool asPoints = depth < maximumDepth;
        if (!asPoints)
            countContainer();
        std::uint32_t elements = 0;
        for (;;) {
            if (asPoints) {
                Point2 point;
                if (quickPoint(point)) {
                    if (++points_count_ > limits_.maximumPoints)
                        throw JsonTree::TooLarge(JsonTree::TooLarge::Kind::points);
                    charge(JsonTree::bytesPerPoint);
                    points_.push_back(point);
                } else {
                    asPoints = false;
                    countContainer();
                    unpackPoints();
                    parseValue(depth);
                }
            } else {
                parseValue(depth);
            }
            ++elements;
            const char c = next("unterminated array");
            ++p_;
            if (c == ']')
                break;
            if (c != ',')
                fail("missing value separator");
            if (next("unterminated array") == ']')
                fail("object is missing after a comma");
        }
        if (asPoints) {
            JsonTree::Node& n = tree_.nodes_[node];
            n.type = JsonTree::Type::points;
            n.size = elements;
            n.payload = tree_.pointLists_.size();
            tree_.pointLists_.emplace_back(points_.begin(), points_.end());
            points_.clear();
            return;
        }
        close(node, elements);
    }

    // {"x": number, "y": number} or {"y": …, "x": …} with any white space, read from the window
    // when it is short enough to be there whole; nothing is consumed when it is not such a point.
    // Written as one plain loop: it runs for almost every byte of a large design.
    bool quickPoint(Point2& point)
    {
        skipSpace();
        available(longestQuickPoint);
        const char* s = p_;
        const char* const end = end_;
        if (s == end || *s != '{')
            return false;
        ++s;
        char names[2] = {0, 0};
        double values[2] = {0, 0};
        for (int k = 0; k < 2; ++k) {
            while (s < end && spaceTable[static_cast<unsigned char>(*s)])
                ++s;
            if (end - s < 4 || s[0] != '"' || (s[1] != 'x' && s[1] != 'y') || s[2] != '"')
                return false;
            names[k] = s[1];
            s += 3;
            while (s < end && spaceTable[static_cast<unsigned char>(*s)])
                ++s;
            if (s == end || *s != ':')
                return false;
            ++s;
            while (s < end && spaceTable[static_cast<unsigned char>(*s)])
                ++s;
            const char* const start = s;
            while (s < end && numberTable[static_cast<unsigned char>(*s)])
                ++s;
            // A leading zero followed by a digit is no JSON number; the general reading says so.
            const char* const digits = start + (s > start && *start == '-' ? 1 : 0);
            if (s == end || s == start || (s - digits > 1 && digits[0] == '0' && isDigit(digits[1])))
                return false;
            const auto [stop, error] = std::from_chars(start, s, values[k]);
            if (error != std::errc() || stop != s)
                return false;
            while (s < end && spaceTable[static_cast<unsigned char>(*s)])
                ++s;
            if (s == end || *s != (k == 0 ? ',' : '}'))
                return false;
            ++s;
        }
        if (names[0] == names[1])
            return false;
        point = names[0] == 'x' ? Point2{values[0], values[1]} : Point2{values[1], values[0]};
        p_ += s - p_;
        return true;
    }

    // The points read so far as the ordinary objects they are.
    void unpackPoints()
    {
        if (points_.empty())
            return;
        points_count_ -= qsizetype(points_.size());
        charge(-JsonTree::bytesPerPoint * qint64(points_.size()));
        const std::size_t xKey = tree_.text_.size();
        tree_.text_.append("xy");
        charge(2);
        for (const Point2& point : points_) {
            const std::uint32_t object = addNode(JsonTree::Type::object);
            for (const auto& [offset, value] : {std::pair{xKey, point.x}, std::pair{xKey + 1, point.y}}) {
                JsonTree::Node& key = tree_.nodes_[addNode(JsonTree::Type::string)];
                key.size = 1;
                key.payload = offset;
                addNumber(value);
            }
            close(object, 2);
        }
        points_.clear();
    }

    const JsonTree::Source& source_;
    JsonTree::Limits limits_;
    JsonTree& tree_;

    std::vector<char> buffer_;
    char* p_ = nullptr;
    char* end_ = nullptr;
    qint64 consumed_ = 0; // bytes of the text before buffer_[0]
    bool atEnd_ = false;

    qsizetype values_ = 0;
    qsizetype containers_ = 0;
    qsizetype points_count_ = 0;
    qint64 bytes_ = 0; // memoryCost of what the tree holds so far
    std::vector<Point2> points_; // the points of the list being read
    std::string number_;
};

JsonTree JsonTree::parse(const Source& source, const Limits& limits)
{
    JsonTree tree;
    JsonTreeParser(source, limits, tree).parseDocument();
    return tree;
}

JsonTree JsonTree::parse(const QByteArray& text, const Limits& limits)
{
    qsizetype position = 0;
    return parse(
        [&](char* into, qsizetype size) {
            const qsizetype count = std::min(size, text.size() - position);
            std::memcpy(into, text.constData() + position, std::size_t(count));
            position += count;
            return count;
        },
        limits);
}

// --- Values --------------------------------------------------------------------------------------

JsonTree::Type JsonTree::Value::type() const
{
    return tree_ ? tree_->nodes_[index_].type : Type::undefined;
}

std::uint32_t JsonTree::Value::endOf(std::uint32_t index) const
{
    const Node& node = tree_->nodes_[index];
    if (node.type == Type::array || node.type == Type::object)
        return std::uint32_t(node.payload);
    return index + 1;
}

bool JsonTree::Value::toBool() const { return isBool() && tree_->nodes_[index_].flag; }

double JsonTree::Value::toDouble() const
{
    return isDouble() ? std::bit_cast<double>(tree_->nodes_[index_].payload) : 0.0;
}

qsizetype JsonTree::Value::textBytes() const
{
    return isString() ? qsizetype(tree_->nodes_[index_].size) : 0;
}

qsizetype JsonTree::Value::size() const
{
    const Type t = type();
    return t == Type::array || t == Type::object || t == Type::points ? qsizetype(tree_->nodes_[index_].size) : 0;
}

std::optional<QByteArray> JsonTree::Value::plainBytes() const
{
    if (!isString() || tree_->nodes_[index_].flag)
        return std::nullopt;
    const Node& node = tree_->nodes_[index_];
    return QByteArray::fromRawData(tree_->text_.data() + node.payload, qsizetype(node.size));
}

QString JsonTree::Value::toString() const
{
    if (!isString())
        return {};
    const Node& node = tree_->nodes_[index_];
    const char* s = tree_->text_.data() + node.payload;
    const qsizetype size = qsizetype(node.size);
    if (!node.flag)
        return QString::fromUtf8(s, size);
    QString result;
    qsizetype run = 0;
    for (qsizetype i = 0; i < size; ++i) {
        if (s[i] != '\\')
            continue;
        result += QString::fromUtf8(s + run, i - run);
        const char e = s[++i];
        switch (e) {
        case 'b': result += u'\b'; break;
        case 'f': result += u'\f'; break;
        case 'n': result += u'\n'; break;
        case 'r': result += u'\r'; break;
        case 't': result += u'\t'; break;
        case 'u': {
            char16_t unit = 0;
            for (int k = 1; k <= 4; ++k)
                unit = char16_t(unit * 16 + hexValue(s[i + k]));
            result += QChar(unit);
            i += 4;
            break;
        }
        default: result += QLatin1Char(e); break; // " \ /
        }
        run = i + 1;
    }
    result += QString::fromUtf8(s + run, size - run);
    return result;
}

bool JsonTree::Value::keyEquals(QStringView key) const
{
    const Node& node = tree_->nodes_[index_];
    if (node.flag)
        return toString() == key;
    if (qsizetype(node.size) != key.size())
        return false;
    const char* s = tree_->text_.data() + node.payload;
    for (qsizetype i = 0; i < key.size(); ++i)
        if (char16_t(static_cast<unsigned char>(s[i])) != key[i].unicode())
            return false;
    return true;
}

JsonTree::Value JsonTree::Value::member(QStringView key) const
{
    if (!isObject())
        return {};
    Value found;
    for (std::uint32_t k = index_ + 1, end = endOf(index_); k < end; k = endOf(k + 1)) {
        if (Value(tree_, k).keyEquals(key))
            found = Value(tree_, k + 1);
    }
    return found;
}

std::vector<Point2> JsonTree::Value::takePoints() const
{
    if (!isPoints())
        return {};
    return std::move(tree_->pointLists_[std::size_t(tree_->nodes_[index_].payload)]);
}

} // namespace kc
