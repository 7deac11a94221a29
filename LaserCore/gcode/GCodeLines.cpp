#include "LaserCore/gcode/GCodeLines.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace kc {

namespace {

// Just past the `count`-th line feed from `p` on; the caller knows that many come before `end`.
// Eight bytes at a time: reaching a line inside a block crosses a few hundred bytes of short
// raster lines.
const char* afterLineFeeds(const char* p, const char* end, std::size_t count)
{
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::uint64_t ones = 0x0101010101010101ULL;
        constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7FULL;
        // Whole words are read only while they stay before the last line feed wanted.
        while (count > 8) {
            std::uint64_t word;
            std::memcpy(&word, p, sizeof word);
            const std::uint64_t x = word ^ (ones * '\n');
            // The top bit of every byte that is a line feed, exactly (no carries between bytes).
            const std::uint64_t feeds = ~(((x & low7) + low7) | x | low7);
            count -= static_cast<std::size_t>(std::popcount(feeds));
            p += sizeof word;
        }
    }
    while (count > 0) {
        p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p))) + 1;
        --count;
    }
    return p;
}

} // namespace

GCodeLines::GCodeLines(std::initializer_list<std::string_view> lines)
{
    for (std::string_view line : lines)
        append(line);
}

GCodeLines::GCodeLines(const std::vector<std::string>& lines)
{
    for (const std::string& line : lines)
        append(line);
}

GCodeLines::GCodeLines(GCodeLines&& other) noexcept
    : text_(std::move(other.text_)), blockStarts_(std::move(other.blockStarts_)),
      count_(std::exchange(other.count_, 0))
{
    other.text_.clear();
    other.blockStarts_.clear();
}

GCodeLines& GCodeLines::operator=(GCodeLines&& other) noexcept
{
    if (this != &other) {
        text_ = std::move(other.text_);
        blockStarts_ = std::move(other.blockStarts_);
        count_ = std::exchange(other.count_, 0);
        other.text_.clear();
        other.blockStarts_.clear();
    }
    return *this;
}

void GCodeLines::append(std::string_view line)
{
    const qsizetype start = text_.size();
    lineStarted(static_cast<std::size_t>(start));
    text_.append(line.data(), static_cast<qsizetype>(line.size()));
    bool breaks = false;
    for (const char c : line)
        breaks |= c == '\n' || c == '\r';
    if (breaks) {
        char* data = text_.data() + start;
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (data[i] == '\n' || data[i] == '\r')
                data[i] = ' ';
        }
    }
    text_.append('\n');
}

void GCodeLines::makeRoom(qsizetype length)
{
    const qsizetype needed = text_.size() + length + 1;
    const qsizetype doubled = text_.capacity() > 0 ? 2 * text_.capacity() : 0;
    constexpr qsizetype smallest = 4096;
    reserveBytes(std::max({needed, doubled, smallest}));
}

void GCodeLines::reserveBytes(qsizetype byteCount)
{
    // A shared buffer is copied by reserve() as well, so the text is always ours afterwards.
    text_.reserve(byteCount);
    text_.detach();
#if defined(__linux__)
    // Only whole huge pages inside the buffer are marked; the kernel fills them on first touch,
    // and pages never written are never taken.
    constexpr std::uintptr_t hugePage = std::uintptr_t{2} << 20;
    if (text_.capacity() >= qsizetype{4} * static_cast<qsizetype>(hugePage)) {
        const auto first = reinterpret_cast<std::uintptr_t>(text_.data());
        const std::uintptr_t start = (first + hugePage - 1) & ~(hugePage - 1);
        const std::uintptr_t end = (first + static_cast<std::uintptr_t>(text_.capacity())) & ~(hugePage - 1);
        if (end > start)
            ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
    }
#endif
}

void GCodeLines::reserve(std::size_t lineCount, std::size_t byteCount)
{
    blockStarts_.reserve(lineCount / linesPerBlock + 1);
    if (static_cast<qsizetype>(byteCount) > text_.capacity())
        reserveBytes(static_cast<qsizetype>(byteCount));
}

std::size_t GCodeLines::startOf(std::size_t index) const
{
    if (index >= count_)
        return byteCount();
    const std::size_t blockStart = static_cast<std::size_t>(blockStarts_[index / linesPerBlock]);
    const char* first = text_.constData();
    const char* line = afterLineFeeds(first + blockStart, first + byteCount(), index % linesPerBlock);
    return static_cast<std::size_t>(line - first);
}

std::string_view GCodeLines::lineAt(std::size_t start) const
{
    const std::size_t size = byteCount();
    if (start >= size)
        return {};
    const char* line = text_.constData() + start;
    // Every line ends with a line feed, so there is always one ahead.
    const auto* feed = static_cast<const char*>(std::memchr(line, '\n', size - start));
    return std::string_view(line, static_cast<std::size_t>(feed - line));
}

std::size_t GCodeLines::nextStart(std::size_t start) const
{
    const std::size_t size = byteCount();
    if (start >= size)
        return size;
    const char* first = text_.constData();
    const auto* feed = static_cast<const char*>(std::memchr(first + start, '\n', size - start));
    return static_cast<std::size_t>(feed - first) + 1;
}

std::size_t GCodeLines::previousStart(std::size_t start) const
{
    if (start == 0)
        return 0;
    const char* first = text_.constData();
    // start − 1 is the previous line's own terminator.
    std::size_t at = start - 1;
    while (at > 0 && first[at - 1] != '\n')
        --at;
    return at;
}

std::string_view GCodeLines::operator[](std::size_t index) const
{
    return lineAt(startOf(index));
}

std::string_view GCodeLines::at(std::size_t index) const
{
    if (index >= count_)
        return {};
    return (*this)[index];
}

void GCodeLines::removeLast()
{
    if (count_ == 0)
        return;
    text_.truncate(static_cast<qsizetype>(previousStart(byteCount())));
    --count_;
    if (count_ % linesPerBlock == 0)
        blockStarts_.pop_back();
}

std::vector<std::string> GCodeLines::toVector() const
{
    std::vector<std::string> result;
    result.reserve(size());
    for (std::string_view line : *this)
        result.emplace_back(line);
    return result;
}

} // namespace kc
