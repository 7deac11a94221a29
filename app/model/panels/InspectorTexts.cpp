/*
 * Turns the inspector's numbers and states into the values and sentences it shows, and typed sizes
 * back into millimetres. The functions keep no state and don't call each other. shownSize and
 * committedSize must use the same inch factor, or a size would change on its way through the
 * field.
 */
#include "app/model/panels/InspectorTexts.h"

#include "LaserCore/base/Rounding.h"

#include <cmath>

namespace kc::InspectorTexts {

double snappedCurve(double value)
{
    // 47 gives 9.4, then 9, so 45; 47.5 gives 9.5, then 10, so 50, and -47.5 gives -50.
    return 5 * roundHalfAwayFromZero(value / 5);
}

QString curveLabel(double curve)
{
    if (curve == 0)
        return QStringLiteral("Straight");
    if (curve >= 360)
        return QStringLiteral("Full circle");
    if (curve <= -360)
        return QStringLiteral("Smile, full circle");
    const QString word = curve > 0 ? QStringLiteral("Arch") : QStringLiteral("Smile");
    // The fraction is cut off, not rounded, so 359.9 reads 359° and 360° is left to the full
    // circle wordings. The sign is dropped because the word already tells it.
    return QStringLiteral("%1 %2°").arg(word).arg(saturatingRound<long long>(std::trunc(std::abs(curve))));
}

double shownSize(double millimetres, bool inches)
{
    const double factor = inches ? 25.4 : 1;
    // Scaling by 1000 before rounding keeps three decimals: 10 mm in inches is 0.3937…, shown as
    // 0.394.
    return roundHalfAwayFromZero(millimetres / factor * 1000) / 1000;
}

std::optional<double> committedSize(double value, bool inches)
{
    // The finite test comes on top of the sign test because NaN fails every comparison and
    // infinity is above zero.
    if (!std::isfinite(value) || value <= 0)
        return std::nullopt;
    return value * (inches ? 25.4 : 1);
}

PackWording packWording(std::size_t pieces)
{
    // Only a single piece is offered copies; zero takes the wording for several pieces.
    if (pieces == 1)
        return {QStringLiteral("Pack copies by shape…"), true,
                QStringLiteral("Pack copies by shape tucks copies into each other, so more fit on your board.")};
    return {QStringLiteral("Pack the pieces…"), false,
            QStringLiteral("Pack the pieces fits them close together by their real shapes, so less of your "
                           "board is wasted.")};
}

QString missingBoldMessage(bool bold)
{
    // The flag is the state being left: true asks for the regular face, so that is the one named
    // as absent.
    return QStringLiteral("This font doesn't come in %1 version").arg(bold ? QStringLiteral("a regular") : QStringLiteral("a bold"));
}

QString missingItalicMessage(bool italic)
{
    return QStringLiteral("This font doesn't come in %1 version").arg(italic ? QStringLiteral("an upright") : QStringLiteral("an italic"));
}

QString boxHelp(double margin)
{
    return QStringLiteral("A rectangle cut line round it, ") + QString::number(saturatingRound<long long>(margin))
        + QStringLiteral(" mm out: for signs, tags and coasters. Change its corners later under Size.");
}

QString tooManyPointsCaption(std::size_t count)
{
    return QStringLiteral("This shape has ") + QString::number(count)
        + QStringLiteral(" points, too many to edit one by one. Simplify it first (Shape menu).");
}

} // namespace kc::InspectorTexts
