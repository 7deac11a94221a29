#include "app/model/designs/StarterDesigns.h"

#include "LaserCore/base/NumberText.h"
#include "LaserCore/machine/ProfileFitting.h"
#include "app/model/core/AppModel.h"
#include "app/model/editing/DesignBounds.h"
#include "app/model/editing/StackedSheets.h"
#include "app/model/lasers/MaterialPresets.h"

#include <algorithm>

namespace kc {

StarterDesigns::StarterDesigns(AppModel& model, DesignArtwork artwork)
    : model_(model)
    , artwork_(std::move(artwork))
{
}

void StarterDesigns::openStarterProject(const StarterProjects::Project& project)
{
    const std::optional<QByteArray> picture = project.needsPicture ? artwork_.samplePicture() : std::nullopt;
    const MachineProfile& profile = model_.profile();
    Document design = project.document(profile, picture);
    if (const std::optional<Rect> bounds = designBounds(design)) {
        const double dx = (profile.workWidth - bounds->width) / 2 - bounds->minX();
        const double dy = (profile.workHeight - bounds->height) / 2 - bounds->minY();
        for (JobItem& item : design.items) {
            item.x += dx;
            item.y += dy;
        }
    }

    QString line = project.name + QStringLiteral(": ") + project.howTo;
    if (project.fixedSize)
        line += QStringLiteral(" Keep it at this size so the pieces fit.");

    const AppModel::Batch batch(model_);
    model_.setDocument(std::move(design));
    // A new design: saving must not write it over the file of the one it replaced.
    model_.setFileURL(std::nullopt);
    StackedSheets::forgetMissingSheetFilter(model_);
    model_.setMaterial(project.material);
    model_.setSelection(std::nullopt);
    model_.log(line);
}

void StarterDesigns::addMaterialTest(MaterialTest test)
{
    const MachineProfile& profile = model_.profile();
    if (test.mode == LayerMode::line) {
        const ProfileFitting::StartingSettings fill = ProfileFitting::startingSettings(profile, LayerMode::fill);
        test.labelSettings = MaterialTest::LabelSettings{fill.power, fill.speed};
    }
    const QSizeF size = test.size();
    const double x = std::max(0.0, (profile.workWidth - size.width()) / 2);
    const double y = std::max(0.0, (profile.workHeight - size.height()) / 2);

    const QString line = QStringLiteral("Material test: ")
                         + NumberText::toQString(NumberText::integer(qint64(test.powers.size())))
                         + QStringLiteral(" powers × ")
                         + NumberText::toQString(NumberText::integer(qint64(test.speeds.size())))
                         + QStringLiteral(" speeds. Frame, then burn — pick the square you like.");

    const AppModel::Batch batch(model_);
    model_.setDocument(test.document(x, y));
    model_.setFileURL(std::nullopt);
    StackedSheets::forgetMissingSheetFilter(model_);
    model_.setSelection(std::nullopt);
    model_.log(line);
}

QStringList StarterDesigns::materialNames(const AppModel& model)
{
    QStringList names;
    for (const MaterialPreset& preset : MaterialPresets::materialPresets(model)) {
        if (!names.contains(preset.material))
            names.push_back(preset.material);
    }
    return names;
}

QStringList StarterDesigns::builtInMaterialNames(const AppModel& model)
{
    const QStringList saved = MaterialPresets::savedMaterialsForLaser(model);
    QStringList names = materialNames(model);
    names.removeIf([&saved](const QString& name) { return saved.contains(name); });
    return names;
}

std::optional<StarterDesigns::PowerAndSpeed> StarterDesigns::powerAndSpeed(const AppModel& model, LayerMode mode,
                                                                           const std::optional<QString>& material)
{
    if (material) {
        if (const std::optional<MaterialPreset> preset = MaterialPresets::materialPreset(model, *material, mode))
            return PowerAndSpeed{preset->powerPercent, preset->speed};
    }
    const auto& layers = model.document().layers;
    const auto layer = std::find_if(layers.begin(), layers.end(), [mode](const Layer& l) { return l.mode == mode; });
    if (layer == layers.end())
        return std::nullopt;
    return PowerAndSpeed{layer->powerPercent, layer->speed};
}

} // namespace kc
