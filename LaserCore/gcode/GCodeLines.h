#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace kc {

// The lines of a G-code program, held as one UTF-8 buffer in which every line is followed by a
// line feed, plus the offset where each line starts. A photo job reaches millions of lines; one
// string per line would cost an allocation and a header each.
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
        Iterator(const GCodeLines* lines, std::size_t index) : lines_(lines), index_(index) {}

        std::string_view operator*() const { return (*lines_)[index_]; }
        std::string_view operator[](difference_type offset) const { return (*lines_)[index_ + offset]; }
        Iterator& operator++() { ++index_; return *this; }
        Iterator operator++(int) { Iterator before = *this; ++index_; return before; }
        Iterator& operator--() { --index_; return *this; }
        Iterator operator--(int) { Iterator before = *this; --index_; return before; }
        Iterator& operator+=(difference_type offset) { index_ += offset; return *this; }
        Iterator& operator-=(difference_type offset) { index_ -= offset; return *this; }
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
        const GCodeLines* lines_ = nullptr;
        std::size_t index_ = 0;
    };

    GCodeLines() = default;
    GCodeLines(std::initializer_list<std::string_view> lines);
    explicit GCodeLines(const std::vector<std::string>& lines);

    // Appends one line. A line feed or carriage return inside it becomes a space: one entry must
    // stay one line for the controller, or the streamer's count and the controller's would part.
    void append(std::string_view line);
    void append(const char* line) { append(std::string_view(line)); }
    void append(const std::string& line) { append(std::string_view(line)); }
    void append(const QByteArray& line) { append(std::string_view(line.constData(), static_cast<std::size_t>(line.size()))); }
    void reserve(std::size_t lineCount, std::size_t byteCount);

    std::size_t size() const { return starts_.size(); }
    bool empty() const { return starts_.empty(); }

    // Line `index` without its terminator; indexes are the caller's to keep in range.
    std::string_view operator[](std::size_t index) const;
    // Line `index`, or an empty view when there is no such line.
    std::string_view at(std::size_t index) const;
    std::string_view back() const { return (*this)[size() - 1]; }
    void removeLast();

    Iterator begin() const { return Iterator(this, 0); }
    Iterator end() const { return Iterator(this, size()); }

    // Every line followed by one line feed (no other separators); shares the buffer, no copy.
    const QByteArray& text() const { return text_; }
    std::size_t byteCount() const { return static_cast<std::size_t>(text_.size()); }

    std::vector<std::string> toVector() const;

    bool operator==(const GCodeLines& other) const { return text_ == other.text_; }

private:
    QByteArray text_;
    std::vector<std::uint64_t> starts_;
};

} // namespace kc
