#pragma once

#include "LaserCore/document/JobItem.h"
#include "LaserCore/geometry/Polyline.h"
#include "LaserCore/document/TextStyle.h"

#include <QString>

#include <cstddef>
#include <optional>
#include <vector>

// Pure operations on text items and on the outlines that text can follow; the model's commands
// and the side panels call them and keep what they return.
namespace kc::TextItems {

// The first non-empty line, blanks trimmed, at most 24 characters as a reader counts them (a
// longer line is cut, trimmed again and ends in "…"); "Text" when no words are left.
QString itemName(const QString& text);

// Gives a text item new text, font and style (nothing keeps its style) and resizes its box so
// that its letters keep their scale. A name the user gave stays; a name taken from the old text
// follows the new one. Items that are not text are left alone.
void updateTextItem(JobItem& item, const std::optional<TextStyle>& style, const QString& text,
                    const QString& fontName);

// The font size that text laid along a path shows once its box was stretched; nothing for items
// that are not text on a path.
std::optional<double> pathTextFontSize(const JobItem& item);

// The longest outline (closing segment counted), the first of equally long ones; nothing for none.
std::optional<Polyline> longestPath(const std::vector<Polyline>& outlines);

// Outlines with more points than this are too heavy to edit node by node.
inline constexpr std::size_t maxEditablePoints = 20000;

// Only shape items not laid along a path, with at most maxEditablePoints points in all.
bool canEditPoints(const JobItem& item);

// All points of a shape item's outlines; 0 for pictures and text.
std::size_t nodeCount(const JobItem& item);

} // namespace kc::TextItems
