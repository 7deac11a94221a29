/*
 * Lays a selected text along a selected shape, takes it off again, adjusts its place on the path
 * and welds its letters into a shape. Each command works on copies from the selection and measures
 * the laid-out text to get the new box. putTextOnShape then writes to the design itself, because
 * it changes two items and perhaps the layers; the others replace the selected item through
 * Selection. The path is copied into the text's style, so taking the text off or moving it along
 * the path needs no look at the shape.
 */
#include "app/model/editing/TextOnShape.h"

#include "LaserCore/document/Shapes.h"
#include "LaserCore/document/TextOutlines.h"
#include "LaserCore/gcode/GCodeGenerator.h"
#include "LaserCore/vector/PathOps.h"
#include "app/model/core/AppModel.h"
#include "app/model/editing/BurnModes.h"
#include "app/model/editing/Selection.h"
#include "app/model/editing/ShapeJobs.h"
#include "app/model/editing/ShapeOperations.h"
#include "app/model/editing/TextItems.h"

#include <algorithm>

namespace kc {

namespace {

// The size straight text is measured at.
constexpr double measuringSize = 100;

// An empty text is measured as one blank.
QString measurable(const QString& text)
{
    return text.isEmpty() ? QStringLiteral(" ") : text;
}

// A text item whose style lays it along a path.
const TextContent* textOnPath(const std::optional<JobItem>& item)
{
    if (!item || !item->textStyle.onPath)
        return nullptr;
    // The content decides, not the style: welded text is a shape that can still carry a path in
    // its style. The pointer leads into `item` and is good only while that content stays in place.
    return std::get_if<TextContent>(&item->content);
}

// A pen drawing, or editable paths of which one is open: a line drawn to write along, not a
// shape to burn.
bool isDrawnLine(const JobItem& shape)
{
    if (shape.pen)
        return true;
    // A shape without editable paths is taken as one to burn.
    return shape.nodes && std::any_of(shape.nodes->begin(), shape.nodes->end(),
                                      [](const VectorPath& path) { return !path.closed; });
}

JobItem* findItem(Document& design, const QUuid& id)
{
    const auto found =
        std::find_if(design.items.begin(), design.items.end(), [&id](const JobItem& item) { return item.id == id; });
    // The pointer leads into design.items, so it holds only until that list changes or the design
    // is moved away.
    return found == design.items.end() ? nullptr : &*found;
}

} // namespace

TextOnShape::TextOnShape(AppModel& model)
    : model_(model)
{
}

std::optional<std::pair<JobItem, JobItem>> TextOnShape::textAndShapeInSelection(const AppModel& model)
{
    // Asked at every change of a selection of several: counted before anything is copied.
    if (Selection::selectedIndices(model).size() != 2)
        return std::nullopt;
    const std::vector<JobItem> selected = Selection::selectedItems(model);
    const auto text = std::find_if(selected.begin(), selected.end(), [](const JobItem& item) { return item.isText(); });
    if (text == selected.end())
        return std::nullopt;
    // With two texts selected, the first one found is the text and the other serves as the shape.
    // A picture never does.
    const auto shape = std::find_if(selected.begin(), selected.end(), [&text](const JobItem& item) {
        return item.id != text->id && !item.isImage();
    });
    if (shape == selected.end())
        return std::nullopt;
    return std::pair(*text, *shape);
}

void TextOnShape::putTextOnShape()
{
    const std::optional<std::pair<JobItem, JobItem>> pair = textAndShapeInSelection(model_);
    if (!pair)
        return;
    const auto& [text, shape] = *pair;
    const auto& content = std::get<TextContent>(text.content);

    // Text follows a single outline, so a ring offers its outer edge and not the hole. The paths
    // are those that burn, which puts the path where the shape stands on the bed.
    const std::optional<Polyline> path = TextItems::longestPath(GCodeGenerator::paths(shape));
    if (!path)
        return;

    double fontSize = TextItems::pathTextFontSize(text).value_or(0);
    // Text already on a path keeps the size it shows there. For straight text the size is 0 up to
    // here and has to be worked out from its box.
    if (fontSize == 0) {
        const Rect straight = Shapes::bounds(
            Shapes::styledText(measurable(content.text), content.fontName, measuringSize, text.textStyle));
        if (straight.isNull() || !(straight.height > 0))
            return;
        // Scales the measuring size by the box: text 12 high that measures 60 at size 100 has size
        // 20.
        fontSize = text.height * measuringSize / straight.height;
    }

    TextPath onPath;
    onPath.path = *path;
    onPath.fontSize = fontSize;
    onPath.align = 0.5;
    onPath.side = 1;
    onPath.shapeID = shape.id;
    // An open line may have been drawn from either end, so its reading direction is worked out; a
    // closed path keeps the default.
    if (!path->closed)
        onPath.reversed = Shapes::readsReversed(*path);
    TextStyle style = text.textStyle;
    // The path now bends the line, so the bend the text had of its own is dropped.
    style.curve = 0;
    style.onPath = std::move(onPath);

    const Rect laid = Shapes::bounds(Shapes::textAlongPath(content.text, content.fontName, style));
    // Text that leaves no outline on the path has no box to take. The design has not been touched
    // yet, so nothing changes.
    if (laid.isNull())
        return;

    Document design = model_.documentToEdit();
    JobItem* placedText = findItem(design, text.id);
    if (!placedText)
        return;
    // Joining the shape's group, where it has one, keeps its other members together with it; a new
    // group would pull the shape out.
    const QUuid group = shape.groupID.value_or(QUuid::createUuid());
    placedText->textStyle = std::move(style);
    // The laid outline already follows the path on the bed. A rotation or flip left from the
    // straight text would turn it away from the shape.
    placedText->rotation = 0;
    placedText->flipX = false;
    placedText->flipY = false;
    placedText->x = laid.minX();
    placedText->y = laid.minY();
    placedText->width = laid.width;
    placedText->height = laid.height;
    placedText->groupID = group;

    if (JobItem* placedShape = findItem(design, shape.id)) {
        placedShape->groupID = group;
        // A drawn line moves to a guide layer unless it is on one already; a closed shape stays on
        // its layer and burns along with the text.
        if (isDrawnLine(shape) && BurnModes::burnAs(design, shape) != BurnAs::guide) {
            const QUuid guide = BurnModes::layerForBurnAs(model_, design, BurnAs::guide);
            // The layer may have been appended; the item is found again.
            findItem(design, shape.id)->layerID = guide;
        }
    }

    // The text alone is selected afterwards, which is what takeTextOffShape and setTextOnPath ask
    // for.
    const AppModel::Batch batch(model_);
    model_.setDocument(std::move(design));
    model_.setSelection(text.id);
}

void TextOnShape::takeTextOffShape()
{
    std::optional<JobItem> item = Selection::selectedItem(model_);
    const TextContent* content = textOnPath(item);
    if (!content)
        return;
    // The size as shown, stretching included, so the letters do not jump in size when they leave
    // the path.
    const std::optional<double> fontSize = TextItems::pathTextFontSize(*item);
    if (!fontSize)
        return;
    TextStyle style = item->textStyle;
    style.onPath = std::nullopt;
    const Rect straight =
        Shapes::bounds(Shapes::styledText(measurable(content->text), content->fontName, *fontSize, style));

    item->textStyle = std::move(style);
    // Text without an outline keeps its present box. The corner is not moved in either case, so
    // the straight text starts where the box on the path did.
    if (!straight.isNull()) {
        item->width = straight.width;
        item->height = straight.height;
    }
    Selection(model_).setSelectedItem(item);
}

void TextOnShape::setTextOnPath(std::optional<double> align, std::optional<int> side)
{
    std::optional<JobItem> item = Selection::selectedItem(model_);
    const TextContent* content = textOnPath(item);
    if (!content)
        return;
    // Starts from the present path, so an argument left out keeps its value.
    TextPath path = *item->textStyle.onPath;
    if (align)
        path.align = *align;
    if (side)
        path.side = *side;
    TextStyle style = item->textStyle;
    style.onPath = std::move(path);
    // A copy, because `content` points into the item that updateTextItem is about to rewrite.
    const TextContent text = *content;
    // Text and font stay the same and both styles have a path, so the box is moved and resized to
    // the newly laid outline at its present scale.
    TextItems::updateTextItem(*item, style, text.text, text.fontName);
    Selection(model_).setSelectedItem(item);
}

void TextOnShape::weldTextLetters()
{
    const std::optional<JobItem> text = Selection::selectedItem(model_);
    if (!text || !text->isText())
        return;
    // Laid out and welded on the worker threads, within the shape operations' budget: a long
    // text holds many thousands of outline points.
    ShapeJobs::of(model_).start(
        {QStringLiteral("Welding the letters"), ShapeOperations::tooComplexTo(QStringLiteral("weld")), {*text},
         [text = *text](ClipperAdapter::SweepBudget& budget) -> ShapeJobs::Apply {
             // Laid out without rotation and flips because the finished item keeps them. Welding
             // turned outlines would apply them twice: text turned by 30 degrees would end up at
             // 60.
             JobItem upright = text;
             upright.rotation = 0;
             upright.flipX = false;
             upright.flipY = false;
             std::vector<Polyline> welded = PathOps::weld(GCodeGenerator::paths(upright), budget);
             // Blanks only: no outline and no bounds, which would put infinities into the design.
             if (welded.empty())
                 return {};
             const Rect bounds = Shapes::bounds(welded);
             // Built from `text`, not `upright`, so the id, layer, group, rotation and flips carry
             // over and the shape takes the text's place.
             JobItem item = text;
             item.content = ShapeContent{Shapes::normalised(welded)};
             item.x = bounds.minX();
             item.y = bounds.minY();
             item.width = bounds.width;
             item.height = bounds.height;
             item.name += QStringLiteral(" (welded)");
             // The welding itself leaves the model alone. The change is made by the returned
             // function, which owns its item and so does not depend on this one's locals.
             return [item = std::move(item)](AppModel& model) { Selection(model).setSelectedItem(item); };
         }});
}

} // namespace kc
