#include "app/model/designs/MaterialChoice.h"

#include "LaserCore/base/NumberText.h"
#include "LaserCore/base/Rounding.h"
#include "LaserCore/designs/TestCard.h"
#include "LaserCore/svg/SVGImporter.h"
#include "app/model/core/AppModel.h"
#include "app/model/designs/StarterDesigns.h"
#include "app/model/lasers/MaterialPresets.h"

#include <algorithm>

namespace kc {

namespace {

constexpr StarterDesigns::PowerAndSpeed defaultFill{70, 2500};
constexpr StarterDesigns::PowerAndSpeed defaultImage{60, 3000};

// A card size in whole millimetres, the fraction dropped.
QString wholeMillimetres(double length)
{
    return NumberText::toQString(NumberText::integer(checkedTruncate<qint64>(length).value_or(0)));
}

// Every outline of the mascot drawing, colours ignored; nothing when the drawing is missing or
// does not import.
std::optional<std::vector<Polyline>> mascotOutlines(const DesignArtwork& artwork)
{
    const std::optional<QByteArray> drawing = artwork.mascot();
    if (!drawing)
        return std::nullopt;
    try {
        return SVGImporter::importSVG(*drawing).paths;
    } catch (const SVGImporter::ImportError&) {
        return std::nullopt;
    }
}

} // namespace

MaterialChoice::MaterialChoice(AppModel& model, DesignArtwork artwork)
    : model_(model)
    , artwork_(std::move(artwork))
{
}

void MaterialChoice::chooseMaterial(const std::optional<QString>& name)
{
    const auto& items = model_.document().items;
    const bool cardOnBed = std::any_of(items.begin(), items.end(),
                                       [](const JobItem& item) { return item.name == grayStepsName; });
    if (name && cardOnBed) {
        addTestCard(name);
        return;
    }

    const AppModel::Batch batch(model_);
    model_.setMaterial(name);
    model_.applyMaterial();
    if (name) {
        QString line = QStringLiteral("Material: ") + *name;
        if (MaterialPresets::chosenMaterialMarksLight(model_))
            line += QStringLiteral(" (marks light, so photos burn as a negative)");
        model_.log(line);
    }
}

void MaterialChoice::addTestCard(const std::optional<QString>& name)
{
    const AppModel::Batch batch(model_);
    if (name)
        model_.setMaterial(name);

    const std::optional<std::vector<Polyline>> outlines = mascotOutlines(artwork_);
    if (!outlines) {
        model_.setLastError(QStringLiteral("Couldn't load the test card artwork."));
        return;
    }
    const std::vector<Polyline>& mascot = *outlines;

    const std::optional<QString>& material = model_.material();
    const StarterDesigns::PowerAndSpeed fill =
        StarterDesigns::powerAndSpeed(model_, LayerMode::fill, material).value_or(defaultFill);
    const StarterDesigns::PowerAndSpeed image =
        StarterDesigns::powerAndSpeed(model_, LayerMode::image, material).value_or(defaultImage);

    const bool marksLight = MaterialPresets::chosenMaterialMarksLight(model_);
    const std::optional<QByteArray> picture = marksLight ? artwork_.samplePicture() : std::nullopt;

    const QSizeF size = TestCard::size(mascot, picture);
    const MachineProfile& profile = model_.profile();
    const double x = std::max(0.0, (profile.workWidth - size.width()) / 2);
    const double y = std::max(0.0, (profile.workHeight - size.height()) / 2);

    model_.setDocument(TestCard::document(mascot, fill.powerPercent, fill.speed, image.powerPercent, image.speed, x,
                                          y, picture, /*invertPicture*/ picture.has_value()));
    // A new design: saving must not write it over the file of the one it replaced.
    model_.setFileURL(std::nullopt);
    model_.setSelection(std::nullopt);

    QString line = QStringLiteral("Kestrelcut test card");
    if (material)
        line += QStringLiteral(" for ") + *material;
    line += QStringLiteral(" (") + wholeMillimetres(size.width()) + QStringLiteral("×") + wholeMillimetres(size.height())
            + QStringLiteral(" mm). Fit it to your material if you like, frame, burn.");
    model_.log(line);
}

} // namespace kc
