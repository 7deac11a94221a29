#include "app/model/canvas/CanvasLabels.h"

#include "LaserCore/base/NumberText.h"
#include "app/model/core/AppModel.h"

#include <cmath>

namespace kc::CanvasLabels {

QString rotationLabel(double degrees)
{
    const double whole = std::round(degrees);
    if (!std::isfinite(whole))
        return QStringLiteral("0°");
    return QString::number(qint64(whole)) + QStringLiteral("°");
}

QString rotaryCaption(const Rect& surface)
{
    const auto whole = [](double millimetres) { return NumberText::toQString(NumberText::fixed(millimetres, 0)); };
    return QStringLiteral("Item surface: %1 mm long × %2 mm around").arg(whole(surface.width), whole(surface.height));
}

QString tooLargePicture(QSize pixelSize)
{
    return QStringLiteral("Too large to show: %1 \u00D7 %2 pixels").arg(pixelSize.width()).arg(pixelSize.height());
}

QString unreadablePicture()
{
    return QStringLiteral("Can\u2019t read this picture");
}

std::optional<Point2> headPosition(const AppModel& model, const std::optional<Rect>& rotarySurface)
{
    if (!model.connectionState().isConnected() || !model.status())
        return std::nullopt;
    const Point2 machine(model.status()->machineX, model.status()->machineY);
    if (!model.rotaryOn())
        return machine;
    if (!rotarySurface)
        return std::nullopt;
    Point2 middle = rotarySurface->center();
    if (const std::optional<Point2>& parked = model.rotaryParkedAt())
        middle = middle + (machine - *parked);
    return middle;
}

QColor materialColor(const std::optional<QString>& material)
{
    if (material == QStringLiteral("Denim"))
        return QColor::fromRgbF(0.86f, 0.76f, 0.55f);
    if (material == QStringLiteral("Anodized aluminum"))
        return QColor::fromRgbF(0.84f, 0.86f, 0.88f);
    return QColor::fromRgbF(0.82f, 0.82f, 0.82f);
}

QColor materialColor(const AppModel& model)
{
    return materialColor(model.material());
}

} // namespace kc::CanvasLabels
