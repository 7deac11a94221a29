/*
 * Turns a job problem into the sentence the user reads. The kind alone picks the sentence and the
 * other fields only fill its gaps, so a field the kind does not use is ignored. Names are joined
 * in with plain concatenation, so a name holding something like %1 stays as typed.
 */
#include "LaserCore/gcode/JobProblem.h"

#include "LaserCore/imaging/PictureDecoder.h"

namespace kc {

namespace {

QString quoted(const QString& name)
{
    return QStringLiteral("“") + name + QStringLiteral("”");
}

// “A”, “B” and “C”
QString quotedList(const QStringList& names)
{
    QString text;
    // Handles every name but the last: for A, B and C the loop builds “A”, “B” and the return adds
    // the “C”. The list must not be empty, because back() needs an element.
    for (qsizetype i = 0; i + 1 < names.size(); ++i) {
        if (i > 0)
            text += QStringLiteral(", ");
        text += quoted(names[i]);
    }
    return text + QStringLiteral(" and ") + quoted(names.back());
}

} // namespace

QString JobProblem::description() const
{
    switch (kind) {
    // An empty list also takes the singular sentence, where value(0) yields an empty string, and
    // so never reaches quotedList.
    case Kind::layersOff:
        if (names.size() <= 1)
            return QStringLiteral("Nothing to burn — the “") + names.value(0)
                + QStringLiteral("” layer is switched off. Tick its box in Layers to burn it.");
        return QStringLiteral("Nothing to burn — the ") + quotedList(names)
            + QStringLiteral(" layers are switched off. Tick their boxes in Layers to burn them.");
    case Kind::outsideWorkArea:
        return quoted(name) + QStringLiteral(" goes past the edge of the work area.");
    case Kind::imageDecodeFailed:
        return QStringLiteral("Couldn't read the image ") + quoted(name) + QStringLiteral(".");
    case Kind::empty:
        return QStringLiteral("Nothing to burn — add something to an enabled layer.");
    case Kind::allHidden:
        return QStringLiteral("Nothing to burn — everything is hidden. Open the eye next to it in the Objects list.");
    case Kind::imageTooLarge:
        return QStringLiteral("The picture ") + quoted(name)
            + QStringLiteral(" is too big to engrave at its layer’s line interval. Make it smaller or choose a coarser line interval.");
    case Kind::imageOverBudget:
        return PictureDecoder::tooLargeSentence(QStringLiteral("The picture ") + quoted(name), pixels, refusal);
    case Kind::invalidSpeed:
        return QStringLiteral("The ") + quoted(name)
            + QStringLiteral(" layer has no usable speed. Set its speed in Layers to a number from 1 to 1000000 mm/min.");
    case Kind::unreachablePoints:
        return quoted(name) + QStringLiteral(" has points the laser can't reach. Redraw it or delete it.");
    case Kind::invalidHatch:
        return QStringLiteral("The ") + quoted(name)
            + QStringLiteral(" layer has no usable line interval or scan angle. Choose its detail and scan angle again in Layers.");
    // The limit is spelled out in the text, so it does not follow a change made elsewhere.
    case Kind::tooManyPasses:
        return QStringLiteral("The ") + quoted(name) + QStringLiteral(" layer has too many passes. Set at most 20 passes in Layers.");
    }
    // Reached only by a value outside the enumerators; leaving out a default label lets compilers
    // warn about an unhandled kind.
    return {};
}

} // namespace kc
