#include "LaserCore/gcode/GCodeWords.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

namespace kc::GCodeWords {

namespace {

// One word as the controller reads it: a letter and the text of its number (empty when the
// letter has no number, which the controller rejects).
struct ControllerWord {
    char letter;
    std::string number;
    std::optional<double> value;
};

// The characters the controller parses: white space and control characters dropped, comments
// in parentheses and after ";" stripped, letters upper-cased (GRBL's line reader does the same).
std::string controllerText(std::string_view line)
{
    std::string text;
    bool inParentheses = false;
    for (const char c : line) {
        const auto byte = static_cast<unsigned char>(c);
        if (inParentheses) {
            if (c == ')')
                inParentheses = false;
            continue;
        }
        if (c == '(') {
            inParentheses = true;
            continue;
        }
        if (c == ';')
            break;
        if (byte <= ' ' || c == '/' || c == '%')
            continue;
        text.push_back(static_cast<char>(std::toupper(byte)));
    }
    return text;
}

// GRBL's number reader: an optional sign, then digits with at most one decimal point, at least
// one digit.
std::optional<double> readControllerNumber(std::string_view text, std::size_t& position)
{
    const std::size_t start = position;
    std::size_t i = position;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        ++i;
    bool decimal = false;
    int digits = 0;
    while (i < text.size()) {
        if (std::isdigit(static_cast<unsigned char>(text[i]))) {
            ++digits;
        } else if (text[i] == '.' && !decimal) {
            decimal = true;
        } else {
            break;
        }
        ++i;
    }
    if (digits == 0)
        return std::nullopt;
    position = i;
    std::string_view number = text.substr(start, i - start);
    if (number.starts_with('+'))
        number.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error != std::errc{}) // too many digits for a double: count it as a value that fires
        return std::numeric_limits<double>::infinity();
    return value;
}

std::vector<ControllerWord> controllerWords(std::string_view line)
{
    const std::string text = controllerText(line);
    std::vector<ControllerWord> words;
    std::size_t i = 0;
    while (i < text.size()) {
        ControllerWord word{text[i], {}, std::nullopt};
        ++i;
        const std::size_t numberStart = i;
        word.value = readControllerNumber(text, i);
        word.number = text.substr(numberStart, i - numberStart);
        words.push_back(std::move(word));
    }
    return words;
}

// GRBL keeps a command number in 8 bits, so M259 or M-253 arrive as M3; values it cannot hold
// count as firing too.
bool isLaserOn(const ControllerWord& word)
{
    if (word.letter != 'M' || !word.value)
        return false;
    if (!std::isfinite(*word.value))
        return true;
    double command = std::fmod(std::trunc(*word.value), 256.0);
    if (command < 0)
        command += 256;
    return command == 3 || command == 4;
}

bool isPower(const ControllerWord& word)
{
    return word.letter == 'S' && word.value.has_value();
}

// The value of a number too large or too small for a double: infinite or zero, with its sign.
double outOfRange(std::string_view text)
{
    const bool negative = text.starts_with('-');
    const std::size_t exponent = text.find_first_of("eE");
    const bool tiny = exponent != std::string_view::npos && exponent + 1 < text.size() && text[exponent + 1] == '-';
    const double magnitude = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    return negative ? -magnitude : magnitude;
}

} // namespace

std::vector<std::string_view> split(std::string_view line)
{
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ')
            ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ')
            ++i;
        if (i > start)
            words.push_back(line.substr(start, i - start));
    }
    return words;
}

std::optional<double> readNumber(std::string_view text)
{
    if (text.starts_with('+'))
        text.remove_prefix(1);
    if (text.empty() || text.starts_with('+'))
        return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (end != text.data() + text.size())
        return std::nullopt;
    if (error == std::errc::result_out_of_range) // beyond a double's range, still a number
        return outOfRange(text);
    if (error != std::errc{})
        return std::nullopt;
    return value;
}

bool controllerCouldFire(std::string_view line)
{
    const std::size_t first = line.find_first_not_of(" \t");
    if (first != std::string_view::npos && line[first] == '$')
        return false;
    for (const ControllerWord& word : controllerWords(line)) {
        if (isLaserOn(word) || (isPower(word) && !(*word.value == 0)))
            return true;
    }
    return false;
}

std::string withLaserDisabled(std::string_view line)
{
    std::string result;
    for (const ControllerWord& word : controllerWords(line)) {
        if (!result.empty())
            result.push_back(' ');
        if (isLaserOn(word)) {
            result += "M5";
        } else if (isPower(word)) {
            result += "S0";
        } else {
            result.push_back(word.letter);
            result += word.number;
        }
    }
    return result;
}

} // namespace kc::GCodeWords
