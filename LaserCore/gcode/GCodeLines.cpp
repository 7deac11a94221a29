#include "LaserCore/gcode/GCodeLines.h"

#include <algorithm>

namespace kc {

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

void GCodeLines::append(std::string_view line)
{
    const qsizetype start = text_.size();
    starts_.push_back(static_cast<std::uint64_t>(start));
    text_.append(line.data(), static_cast<qsizetype>(line.size()));
    if (std::any_of(line.begin(), line.end(), [](char c) { return c == '\n' || c == '\r'; })) {
        char* data = text_.data() + start;
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (data[i] == '\n' || data[i] == '\r')
                data[i] = ' ';
        }
    }
    text_.append('\n');
}

void GCodeLines::reserve(std::size_t lineCount, std::size_t byteCount)
{
    starts_.reserve(lineCount);
    text_.reserve(static_cast<qsizetype>(byteCount));
}

std::string_view GCodeLines::operator[](std::size_t index) const
{
    const std::size_t start = static_cast<std::size_t>(starts_[index]);
    const std::size_t next = index + 1 < starts_.size() ? static_cast<std::size_t>(starts_[index + 1])
                                                         : static_cast<std::size_t>(text_.size());
    // `next` is one past this line's terminator.
    return std::string_view(text_.constData() + start, next - start - 1);
}

std::string_view GCodeLines::at(std::size_t index) const
{
    if (index >= starts_.size())
        return {};
    return (*this)[index];
}

void GCodeLines::removeLast()
{
    if (starts_.empty())
        return;
    text_.truncate(static_cast<qsizetype>(starts_.back()));
    starts_.pop_back();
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
