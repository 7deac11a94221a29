#include "app/model/machine/JogLine.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string_view>

namespace kc::JogLine {

std::optional<QString> number(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    if (value == 0)
        return QStringLiteral("0.0");
    // Enough for the longest fixed-point double: 309 integer digits, or 324 places after the
    // point for the smallest subnormal, plus sign and point.
    std::array<char, 400> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                            std::chars_format::fixed);
    if (error != std::errc())
        return std::nullopt;
    QString text = QString::fromLatin1(buffer.data(), int(end - buffer.data()));
    if (std::string_view(buffer.data(), std::size_t(end - buffer.data())).find('.') == std::string_view::npos)
        text += QStringLiteral(".0");
    return text;
}

std::optional<QString> text(double dx, double dy, double feed)
{
    const std::optional<QString> x = number(dx);
    const std::optional<QString> y = number(dy);
    const std::optional<QString> f = number(feed);
    if (!x || !y || !f)
        return std::nullopt;
    return QStringLiteral("$J=G91 G21 X") + *x + QStringLiteral(" Y") + *y + QStringLiteral(" F") + *f;
}

} // namespace kc::JogLine
