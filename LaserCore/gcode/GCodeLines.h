#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace kc {

// The lines of a G-code program, held as one UTF-8 buffer in which every line is followed by a
// line feed. A photo job reaches millions of lines of about a dozen bytes: one string per line
// would cost an allocation and a header each, and even an 8-byte start per line would add two
// thirds to the text. Only every `linesPerBlock`-th line's start is kept; a line inside a block
// is found by counting line feeds from the block's start (a few hundred bytes at most), and
// iterating walks the text without the index.
class GCodeLines {
public:
    class Iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = std::string_view;

        Iterator() = default;
        Iterator(const GCodeLines* lines, std::size_t index)
            : lines_(lines), index_(index), start_(lines->startOf(index))
        {
        }

        std::string_view operator*() const { return lines_->lineAt(start_); }
        std::string_view operator[](difference_type offset) const { return (*lines_)[index_ + offset]; }
        Iterator& operator++() { start_ = lines_->nextStart(start_); ++index_; return *this; }
        Iterator operator++(int) { Iterator before = *this; ++*this; return before; }
        Iterator& operator--() { start_ = lines_->previousStart(start_); --index_; return *this; }
        Iterator operator--(int) { Iterator before = *this; --*this; return before; }
        Iterator& operator+=(difference_type offset) { return moveTo(index_ + offset); }
        Iterator& operator-=(difference_type offset) { return moveTo(index_ - offset); }
        friend Iterator operator+(Iterator it, difference_type offset) { return it += offset; }
        friend Iterator operator+(difference_type offset, Iterator it) { return it += offset; }
        friend Iterator operator-(Iterator it, difference_type offset) { return it -= offset; }
        friend difference_type operator-(const Iterator& a, const Iterator& b)
        {
            return static_cast<difference_type>(a.index_) - static_cast<difference_type>(b.index_);
        }
        bool operator==(const Iterator& other) const { return index_ == other.index_; }
        auto operator<=>(const Iterator& other) const { return index_ <=> other.index_; }

    private:
        Iterator& moveTo(std::size_t index)
        {
            index_ = index;
            start_ = lines_->startOf(index);
            return *this;
        }

        const GCodeLines* lines_ = nullptr;
        std::size_t index_ = 0;
        std::size_t start_ = 0; // where line `index_` starts in the text
    };

    // Lines per kept start: the index costs 8 bytes per block, a quarter of a percent of raster
    // text, and reaching a line counts at most this many line feeds (a few kilobytes, well under
    // a microsecond).
    static constexpr std::size_t linesPerBlock = 256;

    GCodeLines() = default;
    GCodeLines(const GCodeLines&) = default;
    GCodeLines& operator=(const GCodeLines&) = default;
    // A moved-from value is empty, count included.
    GCodeLines(GCodeLines&& other) noexcept;
    GCodeLines& operator=(GCodeLines&& other) noexcept;
    GCodeLines(std::initializer_list<std::string_view> lines);
    explicit GCodeLines(const std::vector<std::string>& lines);

    // Appends one line. A line feed or carriage return inside it becomes a space: one entry must
    // stay one line for the controller, or the streamer's count and the controller's would part.
    void append(std::string_view line);
    void append(const char* line) { append(std::string_view(line)); }
    void append(const std::string& line) { append(std::string_view(line)); }
    void append(const QByteArray& line) { append(std::string_view(line.constData(), static_cast<std::size_t>(line.size()))); }
    void reserve(std::size_t lineCount, std::size_t byteCount);

    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }

    // Line `index` without its terminator; indexes are the caller's to keep in range.
    std::string_view operator[](std::size_t index) const;
    // Line `index`, or an empty view when there is no such line.
    std::string_view at(std::size_t index) const;
    std::string_view back() const { return lineAt(previousStart(byteCount())); }
    void removeLast();

    Iterator begin() const { return Iterator(this, 0); }
    Iterator end() const { return Iterator(this, size()); }

    // Every line followed by one line feed (no other separators); shares the buffer, no copy.
    const QByteArray& text() const { return text_; }
    std::size_t byteCount() const { return static_cast<std::size_t>(text_.size()); }

    std::vector<std::string> toVector() const;

    bool operator==(const GCodeLines& other) const { return text_ == other.text_; }

private:
    friend class GCodeEmitter;

    // Appends `lineAndFeed`, a line already followed by its line feed; the caller makes sure it
    // holds no other line break. Moves are written this way, with one copy each and, while the
    // buffer has room, without any call: millions of raster lines come through here.
    void appendTerminated(std::string_view lineAndFeed)
    {
        QByteArray::DataPointer& d = text_.data_ptr();
        const auto length = static_cast<qsizetype>(lineAndFeed.size());
        if (d.needsDetach() || d.freeSpaceAtEnd() <= length) [[unlikely]]
            makeRoom(length);
        lineStarted(static_cast<std::size_t>(d.size));
        char* end = d.data() + d.size;
        std::memcpy(end, lineAndFeed.data(), lineAndFeed.size());
        end[length] = '\0';
        d.size += length;
    }
    // Room for `length` more bytes and the terminating zero, in the buffer's own hands: the
    // capacity at least doubles, so a job written line by line copies its text a few times at
    // most, and a large buffer asks for huge pages (a fault per 2 MiB, not per 4 KiB).
    void makeRoom(qsizetype length);
    void reserveBytes(qsizetype byteCount);
    void lineStarted(std::size_t start)
    {
        if (count_ % linesPerBlock == 0)
            blockStarts_.push_back(static_cast<std::uint64_t>(start));
        ++count_;
    }

    // Where line `index` starts; the text's size for index size().
    std::size_t startOf(std::size_t index) const;
    // The line starting at `start`, without its terminator (empty at the end of the text).
    std::string_view lineAt(std::size_t start) const;
    // The start of the line after (or before) the one starting at `start`.
    std::size_t nextStart(std::size_t start) const;
    std::size_t previousStart(std::size_t start) const;

    QByteArray text_;
    std::vector<std::uint64_t> blockStarts_; // the start of every linesPerBlock-th line
    std::size_t count_ = 0;
};

} // namespace kc
