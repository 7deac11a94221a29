#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace kc {

// A cursor over the UTF-8 bytes of an SVG value (path data, point lists, viewBoxes, transform
// lists, rgb() colours). It never owns the text.
class SVGScanner {
public:
    explicit SVGScanner(std::string_view text) : text_(text) {}

    // Tab, line feed, form feed, carriage return, space and comma.
    static bool isSeparator(char byte);

    void skipSeparators();

    // One number of SVG's grammar after optional separators: a sign, digits with at most one
    // point, and an exponent only when "e", an optional sign and a digit follow. "1.5.5" reads as
    // 1.5 then .5, "10-5" as 10 then −5, "5." as 5. A number whose value is not finite ("1e999")
    // is unreadable. When nothing is read the position stays just after the separators.
    std::optional<double> number();

    bool atEnd() const { return position_ >= text_.size(); }
    char peek() const { return atEnd() ? '\0' : text_[position_]; }
    void advance() { ++position_; }
    std::size_t position() const { return position_; }
    std::string_view text() const { return text_; }

private:
    std::string_view text_;
    std::size_t position_ = 0;
};

} // namespace kc
