/*
 * Keeps a text item's name and box in step with its words, font and style, and measures outlines
 * that text can follow. updateTextItem saves the old content and style, writes the new ones, then
 * passes both to one of two refits, which lay the text out before and after the change as needed
 * and scale the box to match. Nothing is stored between calls, and the item passed in is the one
 * thing changed.
 */
#include "app/model/editing/TextItems.h"

#include "LaserCore/base/UserText.h"
#include "LaserCore/document/Shapes.h"
#include "LaserCore/document/TextOutlines.h"

#include <cmath>

namespace kc::TextItems {

namespace {

// Also a sign that nobody chose the name: updateTextItem renames an item called this, whatever its
// old text was.
const QString defaultName = QStringLiteral("Text");
constexpr qsizetype longestName = 24;
// The size text is measured at when only proportions matter.
constexpr double measuringSize = 100;

// Line feed, vertical tab, form feed, carriage return, next line, line and paragraph separators;
// a carriage return followed by a line feed ends one line, which dropping empty pieces gives.
bool isNewline(QChar c)
{
    switch (c.unicode()) {
    case 0x000A:
    case 0x000B:
    case 0x000C:
    case 0x000D:
    case 0x0085:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

// Spaces of every width and tabs; never a newline.
bool isBlank(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QString trimmedBlanks(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text.at(begin)))
        ++begin;
    // Stops at `begin`, so text of blanks alone gives an empty string and never a negative length.
    while (end > begin && isBlank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

std::optional<QString> firstLine(const QString& text)
{
    qsizetype begin = 0;
    while (begin < text.size()) {
        qsizetype end = begin;
        while (end < text.size() && !isNewline(text.at(end)))
            ++end;
        // An empty piece is skipped: in "\r\nHello" the first two pieces are empty and "Hello" is
        // returned. A line of blanks does count, so itemName falls back to the default name for
        // it.
        if (end > begin)
            return text.mid(begin, end - begin);
        begin = end + 1;
    }
    return std::nullopt;
}

// No outline at all, or no area to scale by.
bool isEmpty(const Rect& bounds)
{
    return bounds.isNull() || bounds.width == 0 || bounds.height == 0;
}

const TextContent* textContent(const JobItem& item)
{
    return std::get_if<TextContent>(&item.content);
}

QString measurable(const QString& text)
{
    return text.isEmpty() ? QStringLiteral(" ") : text;
}

// Text along a path: the box follows the outline's own bounds, at the scale the old outline had.
void refitAlongPath(JobItem& item, const TextContent& old, const TextStyle& oldStyle, const TextContent& now,
                    const TextStyle& newStyle)
{
    const Rect before = Shapes::bounds(Shapes::textAlongPath(old.text, old.fontName, oldStyle));
    const Rect after = Shapes::bounds(Shapes::textAlongPath(now.text, now.fontName, newStyle));
    // Without a usable measure before and after there is no scale, so the box stays as it was
    // although the text has already changed.
    if (isEmpty(before) || isEmpty(after) || !(before.width > 0))
        return;
    // One factor, taken from the width, serves both sides and the shift. A box 60 wide over an
    // outline 30 wide gives 2; if the new outline starts 5 further right and is 40 wide, the box
    // moves by 10 and becomes 80 wide.
    const double scale = item.width / before.width;
    item.x += (after.minX() - before.minX()) * scale;
    item.y += (after.minY() - before.minY()) * scale;
    item.width = after.width * scale;
    item.height = after.height * scale;
}

// Straight or curved text: the box grows or shrinks from its corner so the letters keep their size.
void refitStyled(JobItem& item, const TextContent& old, const TextStyle& oldStyle, const TextContent& now,
                 const TextStyle& newStyle)
{
    const Rect after = Shapes::bounds(Shapes::styledText(measurable(now.text), now.fontName, measuringSize, newStyle));
    if (isEmpty(after) || !(after.height > 0))
        return;
    // Bending or unbending changes the height of the line, so keeping the box height would resize
    // the letters. If the old text cannot be measured, the rule for straight text below applies.
    if (oldStyle.curve != 0 || newStyle.curve != 0) {
        const Rect before =
            Shapes::bounds(Shapes::styledText(measurable(old.text), old.fontName, measuringSize, oldStyle));
        if (!isEmpty(before) && before.height > 0) {
            // A curved line may change height, so the scale comes from the old letters.
            const double scale = item.height / before.height;
            // Both measures use the same size, so it cancels out. An old height of 100 in a box 20
            // high gives 0.2, and a new outline of 300 by 150 becomes 60 by 30.
            item.width = after.width * scale;
            item.height = after.height * scale;
            return;
        }
    }
    // The height stays and the width follows the proportions: measured 200 by 50, a box 10 high
    // becomes 40 wide.
    item.width = after.width * item.height / after.height;
}

} // namespace

QString itemName(const QString& text)
{
    const std::optional<QString> line = firstLine(text);
    const QString name = line ? trimmedBlanks(*line) : QString();
    if (name.isEmpty())
        return defaultName;
    const QString shortened = UserText::firstCharacters(name, longestName);
    // Whether the name was cut shows in the two lengths, not in a comparison with longestName: 24
    // emoji take more than 24 QChars and still fit uncut.
    if (shortened.size() < name.size())
        return trimmedBlanks(shortened) + QChar(0x2026);
    return name;
}

void updateTextItem(JobItem& item, const std::optional<TextStyle>& style, const QString& text,
                    const QString& fontName)
{
    const TextStyle newStyle = style.value_or(item.textStyle);
    const TextStyle oldStyle = item.textStyle;
    const TextContent* current = textContent(item);
    if (!current)
        return;
    // A copy, because `current` points into the content that is overwritten below.
    const TextContent old = *current;
    const TextContent now{text, fontName};

    // Must run while the old text is at hand. An item named "Hello" after its text becomes "Bye"
    // along with it; one named "Logo" keeps its name.
    if (item.name == defaultName || item.name == itemName(old.text))
        item.name = itemName(now.text);
    item.content = now;
    item.textStyle = newStyle;

    // Text that joins or leaves a path in this call takes the second way, as the first compares
    // two outlines on paths.
    if (oldStyle.onPath && newStyle.onPath)
        refitAlongPath(item, old, oldStyle, now, newStyle);
    else
        refitStyled(item, old, oldStyle, now, newStyle);
}

std::optional<double> pathTextFontSize(const JobItem& item)
{
    const TextContent* content = textContent(item);
    if (!content || !item.textStyle.onPath)
        return std::nullopt;
    const double fontSize = item.textStyle.onPath->fontSize;
    const Rect bounds = Shapes::bounds(Shapes::textAlongPath(content->text, content->fontName, item.textStyle));
    if (isEmpty(bounds) || !(bounds.width > 0 && bounds.height > 0) || !(item.width > 0 && item.height > 0))
        return fontSize;
    // An uneven stretch is averaged as the geometric mean of both factors: size 10 in a box four
    // times as wide and equally high shows as 10 × √4 = 20.
    return fontSize * std::sqrt((item.height / bounds.height) * (item.width / bounds.width));
}

std::optional<Polyline> longestPath(const std::vector<Polyline>& outlines)
{
    const Polyline* longest = nullptr;
    double longestLength = 0;
    for (const Polyline& outline : outlines) {
        const double length = outline.length();
        // The null test lets an outline of length 0 be taken when it comes first, so the result is
        // empty only for an empty list.
        if (!longest || length > longestLength) {
            longest = &outline;
            longestLength = length;
        }
    }
    return longest ? std::optional<Polyline>(*longest) : std::nullopt;
}

bool canEditPoints(const JobItem& item)
{
    // The shape test is needed beside the limit, since nodeCount gives 0 for pictures and text,
    // which would pass.
    return item.isShape() && !item.textStyle.onPath && nodeCount(item) <= maxEditablePoints;
}

std::size_t nodeCount(const JobItem& item)
{
    const auto* shape = std::get_if<ShapeContent>(&item.content);
    if (!shape)
        return 0;
    std::size_t count = 0;
    for (const Polyline& outline : shape->paths)
        count += outline.points.size();
    return count;
}

} // namespace kc::TextItems
