#include "app/model/editing/SVGImport.h"

#include "LaserCore/base/Rounding.h"
#include "LaserCore/base/UserError.h"
#include "LaserCore/base/UserFile.h"
#include "LaserCore/document/DocumentJson.h"
#include "LaserCore/document/Shapes.h"
#include "LaserCore/svg/SVGImporter.h"
#include "app/model/core/AppModel.h"
#include "app/model/editing/LayerChoice.h"
#include "app/model/editing/Selection.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>

namespace kc {

namespace {

constexpr double margin = 10;        // mm from the bed's corner to the drawing
constexpr double workAreaSpare = 20; // mm of the work area a drawing leaves free
constexpr double smallestSize = 0.01;
// Drawings of this many fill colours or more share four shades of engraving.
constexpr int shadedEngraveParts = 5;

// Shrinks a drawing larger than the work area less its spare evenly; never enlarges.
double fittingScale(const MachineProfile& profile, const SVGImporter::Result& result)
{
    const double width = std::max(result.widthMM, 0.001);
    const double height = std::max(result.heightMM, 0.001);
    return std::min({1.0, (profile.workWidth - workAreaSpare) / width, (profile.workHeight - workAreaSpare) / height});
}

QString itemName(const QString& name, std::size_t partCount, bool engrave, int index, const QString& colorName)
{
    if (partCount == 1)
        return name;
    QString itemName = name + (engrave ? QStringLiteral(" engrave") : QStringLiteral(" cut"));
    if (index >= 1)
        itemName += u' ' + colorName;
    return itemName;
}

} // namespace

SVGImport::SVGImport(AppModel& model, ResourceLookup resources)
    : model_(model), resources_(std::move(resources))
{
}

QByteArray SVGImport::readFile(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    QFile file(path);
    if (const std::optional<QString> reason = UserFile::openForReading(file))
        throw UserError(QStringLiteral("The file \u201C%1\u201D couldn\u2019t be opened. %2").arg(name, *reason));
    UserFile::ReadOutcome read = UserFile::readAll(file, maximumFileSize);
    if (read.tooLarge)
        throw UserError(QStringLiteral("The file \u201C%1\u201D is too large to import.").arg(name));
    if (!read.bytes)
        throw UserError(QStringLiteral("The file \u201C%1\u201D couldn\u2019t be opened. %2").arg(name, read.reason));
    return std::move(*read.bytes);
}

void SVGImport::importSVG(const QString& path)
{
    QByteArray bytes;
    try {
        bytes = readFile(path);
    } catch (const UserError&) {
        model_.report(std::current_exception());
        return;
    }
    // "my.logo.svg" is named "my.logo": only the last extension goes.
    importBytes(bytes, QFileInfo(path).completeBaseName());
}

void SVGImport::addMascotDesign()
{
    const std::optional<QByteArray> mascot = resources_.read(mascotResource);
    if (!mascot)
        return;
    importBytes(*mascot, QFileInfo(mascotResource).completeBaseName());
}

void SVGImport::importBytes(const QByteArray& bytes, const QString& name)
{
    SVGImporter::Result result;
    try {
        result = SVGImporter::importSVG(bytes);
    } catch (const SVGImporter::ImportError&) {
        model_.report(std::current_exception());
        return;
    }
    place(std::move(result), name);
}

SVGImport::Prepared SVGImport::prepare(SVGImporter::Result result, std::stop_token stop)
{
    Prepared prepared;
    if (result.parts.empty())
        result.parts.push_back(SVGImporter::Part{std::move(result.paths), false, QStringLiteral("#000000"),
                                                 QStringLiteral("black")});
    result.paths = {};
    prepared.bounds.reserve(result.parts.size());
    for (SVGImporter::Part& part : result.parts) {
        if (stop.stop_requested())
            throw Cancelled();
        prepared.bounds.push_back(Shapes::bounds(part.paths));
        part.paths = Shapes::normalised(part.paths);
    }
    prepared.result = std::move(result);
    return prepared;
}

void SVGImport::place(SVGImporter::Result result, const QString& name)
{
    place(prepare(std::move(result)), name);
}

void SVGImport::place(Prepared prepared, const QString& name)
{
    SVGImporter::Result& result = prepared.result;
    const double scale = fittingScale(model_.profile(), result);
    std::vector<SVGImporter::Part>& parts = result.parts;
    const std::optional<QUuid> group = parts.size() > 1 ? std::optional(QUuid::createUuid()) : std::nullopt;
    const int engraveParts = int(std::count_if(parts.begin(), parts.end(), [](const auto& part) { return part.engrave; }));

    Document design = model_.documentToEdit();
    std::vector<JobItem> items;
    int engraveIndex = 0;
    int cutIndex = 0;
    for (std::size_t partIndex = 0; partIndex < parts.size(); ++partIndex) {
        SVGImporter::Part& part = parts[partIndex];
        const Rect bounds = prepared.bounds[partIndex];
        if (bounds.isNull())
            continue;
        const int index = part.engrave ? engraveIndex++ : cutIndex++;
        QUuid layerID;
        if (part.engrave && engraveParts >= shadedEngraveParts)
            layerID = shadeLayerID(model_, design, index * 4 / engraveParts);
        else
            layerID = partLayerID(model_, design, part.engrave, index, part.colorName);

        JobItem item; // no rotation, flips, pen, sheet, clip, corner radius or nodes; default text style
        item.id = QUuid::createUuid();
        item.name = itemName(name, parts.size(), part.engrave, index, part.colorName);
        item.layerID = layerID;
        item.content = ShapeContent{std::move(part.paths)};
        item.x = bounds.x * scale + margin;
        item.y = bounds.y * scale + margin;
        item.width = std::max(smallestSize, bounds.width * scale);
        item.height = std::max(smallestSize, bounds.height * scale);
        item.groupID = group;
        items.push_back(std::move(item));
    }
    if (items.empty())
        return;

    ItemIDs ids;
    int engraveItems = 0;
    for (const JobItem& item : items) {
        ids.insert(item.id);
        const Layer* layer = design.findLayer(item.layerID);
        if (layer && layer->mode == LayerMode::fill)
            ++engraveItems;
    }
    const int cutItems = int(items.size()) - engraveItems;
    const QUuid firstID = items.front().id;
    design.items.insert(design.items.end(), std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
    if (group)
        design.setGroupName(name, *group);
    if (const std::optional<DocumentJson::CountExcess> excess = DocumentJson::countExcess(design)) {
        model_.setLastError(QStringLiteral("Couldn't import \u201C%1\u201D: the design would hold more than %2, "
                                           "more than Kestrelcut can work with.")
                                .arg(name, excess->amount));
        return;
    }

    const AppModel::Batch batch(model_);
    model_.setDocument(std::move(design));
    if (ids.size() == 1)
        model_.setSelection(firstID);
    else
        Selection(model_).selectItems(ids);
    if (scale < 1)
        model_.log(QStringLiteral("Scaled \u201C%1\u201D down to fit the work area.").arg(name));
    if (ids.size() >= 2)
        model_.log(QStringLiteral("Imported \u201C%1\u201D by colour: %2 to engrave, %3 to cut or score. "
                                  "Check each layer's settings before burning.")
                       .arg(name)
                       .arg(engraveItems)
                       .arg(cutItems));
    if (result.clippedElements > 0)
        model_.log(QStringLiteral("This design has %1 clipped or masked element(s) that were imported whole: the "
                                  "laser burns what the clip or mask hides. In your design app, apply the clip or "
                                  "mask to the shapes and export again.")
                       .arg(result.clippedElements));
    if (result.solidDashedStrokes > 0)
        model_.log(QStringLiteral("This design has %1 dashed line(s) whose dashes are too fine to cut: they were "
                                  "imported as solid lines. In your design app, make the dashes longer and export "
                                  "again.")
                       .arg(result.solidDashedStrokes));
    if (result.skippedText > 0)
        model_.setLastError(QStringLiteral("This design has %1 text element(s) that weren't imported. In your design "
                                           "app, convert text to outlines/paths and export again.")
                                .arg(result.skippedText));
}

QUuid SVGImport::partLayerID(const AppModel& model, Document& design, bool engrave, int index, const QString& colorName)
{
    const LayerMode mode = engrave ? LayerMode::fill : LayerMode::line;
    const QUuid base = LayerChoice::layerID(model, design, mode);
    if (index < 1)
        return base;
    const QString wanted = (engrave ? QStringLiteral("Engrave ") : QStringLiteral("Cut ")) + colorName;
    for (const Layer& layer : design.layers)
        if (layer.mode == mode && layer.name == wanted)
            return layer.id;
    Layer copy = *design.findLayer(base);
    copy.id = QUuid::createUuid();
    copy.name = wanted;
    design.layers.push_back(std::move(copy));
    return design.layers.back().id;
}

QUuid SVGImport::shadeLayerID(const AppModel& model, Document& design, int level)
{
    const QUuid base = LayerChoice::layerID(model, design, LayerMode::fill);
    if (level < 1)
        return base;
    static const std::array<QString, 4> shades{QString(), QStringLiteral("medium"), QStringLiteral("light"),
                                               QStringLiteral("lightest")};
    static constexpr std::array<double, 4> powerFactors{1.0, 0.75, 0.55, 0.35};
    const std::size_t k = std::size_t(std::min(level, 3));
    const QUuid shadeID = partLayerID(model, design, true, level, shades[k]);
    const double basePower = design.findLayer(base)->powerPercent;
    for (Layer& layer : design.layers) {
        // A fresh copy, or one whose power the user left alone, takes the shade's power.
        if (layer.id == shadeID && layer.powerPercent == basePower)
            layer.powerPercent = roundHalfAwayFromZero(basePower * powerFactors[k]);
    }
    return shadeID;
}

} // namespace kc
