#include "app/model/editing/AddCommands.h"

#include "LaserCore/document/Shapes.h"
#include "LaserCore/document/TextOutlines.h"
#include "LaserCore/imaging/GrayBitmap.h"
#include "LaserCore/imaging/PictureDecoder.h"
#include "app/model/core/AppModel.h"
#include "app/model/editing/LayerChoice.h"
#include "app/model/editing/Selection.h"
#include "app/model/editing/TextItems.h"
#include "app/model/lasers/MaterialPresets.h"

#include <algorithm>
#include <cmath>

namespace kc {

namespace {

constexpr double textHeight = 15;
constexpr double emptyTextWidth = 40;
constexpr double shapeSize = 30;
constexpr int circleSegments = 96;
constexpr double artSize = 40;
constexpr double pictureWidth = 60;
constexpr double pictureMargin = 20; // kept free of the work area's far edges

// Lengths the user types: anything but a finite number above 0 gives 0.
double atLeastZero(double value)
{
    return std::isfinite(value) && value > 0 ? value : 0;
}

} // namespace

const QString AddCommands::textFont = QStringLiteral("Helvetica-Bold");

AddCommands::AddCommands(AppModel& model)
    : model_(model)
{
}

JobItem AddCommands::newItem(const QString& name, const QUuid& layerID)
{
    JobItem item; // no rotation, flips, group, pen, sheet, clip, nodes; default text style
    item.id = QUuid::createUuid();
    item.name = name;
    item.layerID = layerID;
    return item;
}

void AddCommands::append(Document design, JobItem item)
{
    const QUuid id = item.id;
    design.items.push_back(std::move(item));
    const AppModel::Batch batch(model_);
    model_.setDocument(std::move(design));
    model_.setSelection(id);
}

void AddCommands::addText(const QString& text, double x, double y)
{
    // Measured only for its proportions; the item keeps the text itself.
    const Rect measured = Shapes::bounds(Shapes::text(text, textFont, 100, TextStyle()));
    double width = emptyTextWidth;
    if (!measured.isNull() && measured.height != 0)
        width = measured.width * textHeight / measured.height;
    width = std::min(width, model_.profile().workWidth - x);

    Document design = model_.documentToEdit();
    JobItem item = newItem(TextItems::itemName(text), LayerChoice::layerID(model_, design, LayerMode::fill));
    item.content = TextContent{text, textFont};
    item.x = x;
    item.y = y;
    item.width = width;
    item.height = textHeight;
    append(std::move(design), std::move(item));
}

void AddCommands::addShape(const QString& kind)
{
    Document design = model_.documentToEdit();
    const bool circle = kind == QLatin1String("ellipse");
    JobItem item = newItem(circle ? QStringLiteral("Circle") : QStringLiteral("Rectangle"),
                           LayerChoice::layerID(model_, design, LayerMode::line));
    if (circle) {
        item.content = ShapeContent{Shapes::ellipse(shapeSize, shapeSize, circleSegments)};
    } else {
        item.content = ShapeContent{Shapes::rectangle(shapeSize, shapeSize)};
        item.cornerRadius = 0; // present, so that a radius can be set later
    }
    item.x = 10;
    item.y = 10;
    item.width = shapeSize;
    item.height = shapeSize;
    append(std::move(design), std::move(item));
}

void AddCommands::addArt(const QString& name, const std::vector<Polyline>& outlines)
{
    Document design = model_.documentToEdit();
    JobItem item = newItem(name, LayerChoice::layerID(model_, design, LayerMode::fill));
    item.content = ShapeContent{Shapes::normalised(outlines)};
    item.x = 20;
    item.y = 20;
    item.width = artSize;
    item.height = artSize;
    append(std::move(design), std::move(item));
}

void AddCommands::addPhoto(const QByteArray& data, const QString& name)
{
    const std::optional<QSizeF> pixels = GrayBitmap::pixelSize(data);
    if (!pixels) {
        model_.setLastError(QStringLiteral("Couldn't open that image."));
        return;
    }
    // A picture that could never be shown or burned is not placed; a JPEG read scaled is.
    if (const std::optional<PictureDecoder::OversizedPicture> refused = PictureDecoder::refusal(data)) {
        model_.setLastError(PictureDecoder::tooLargeSentence(QStringLiteral("That picture"), refused->size, refused->why));
        return;
    }
    // A picture whose header reads but whose pixels do not (a PNG cut short) would lie on the bed
    // as an empty frame until the burn refused it.
    if (!PictureDecoder::decodes(data)) {
        model_.setLastError(QStringLiteral("Couldn't open that image."));
        return;
    }
    // A picture always has a pixel; a size below one counts as one.
    const double pixelsWide = std::max(pixels->width(), 1.0);
    const double pixelsHigh = pixels->height();
    const double maxWidth = model_.profile().workWidth - pictureMargin;
    const double maxHeight = model_.profile().workHeight - pictureMargin;

    double width = pictureWidth;
    double height = pictureWidth * pixelsHigh / pixelsWide;
    if (height > maxHeight) {
        height = maxHeight;
        width = maxHeight * pixelsWide / pixelsHigh;
    }
    if (maxWidth < width) {
        width = maxWidth;
        height = pixelsHigh * maxWidth / pixelsWide;
    }

    Document design = model_.documentToEdit();
    JobItem item = newItem(name, LayerChoice::layerID(model_, design, LayerMode::image));
    ImageContent picture;
    picture.data = data;
    picture.adjustments.invert = MaterialPresets::chosenMaterialMarksLight(model_);
    item.content = std::move(picture);
    item.x = 10;
    item.y = 10;
    item.width = width;
    item.height = height;
    append(std::move(design), std::move(item));
}

void AddCommands::addBoxAround(double margin, double cornerRadius)
{
    const std::optional<Rect> bounds = Selection::selectionBounds(model_);
    if (!bounds)
        return;
    const double grow = atLeastZero(margin);
    const Rect box(bounds->x - grow, bounds->y - grow, bounds->width + 2 * grow, bounds->height + 2 * grow);

    const std::vector<std::size_t> selected = Selection::selectedIndices(model_);
    Document design = model_.documentToEdit();
    JobItem item = newItem(QStringLiteral("Box"), LayerChoice::layerID(model_, design, LayerMode::line));
    if (selected.size() == 1)
        item.groupID = design.items[selected.front()].groupID;
    item.content = ShapeContent{Shapes::rectangle(box.width, box.height)};
    item.x = box.x;
    item.y = box.y;
    item.width = box.width;
    item.height = box.height;
    item.cornerRadius = atLeastZero(cornerRadius);

    const AppModel::Batch batch(model_);
    append(std::move(design), std::move(item));
    const MachineProfile& profile = model_.profile();
    if (!Rect(0, 0, profile.workWidth, profile.workHeight).contains(box))
        model_.setLastError(QStringLiteral("The box goes past the edge of the work area — move or shrink the design."));
}

void AddCommands::setCornerRadius(double radius)
{
    std::optional<JobItem> item = Selection::selectedItem(model_);
    if (!item)
        return;
    item->cornerRadius = atLeastZero(radius);
    Selection(model_).setSelectedItem(item);
}

} // namespace kc
