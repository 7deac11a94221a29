/*
 * Gives each failure kind one fixed sentence for the user, which the constructor passes to
 * UserError while keeping the kind for comparison.
 */
#include "LaserCore/imaging/ISNetBackgroundFailure.h"

namespace kc::ISNetBackground {

namespace {

QString sentenceFor(Failure::Kind kind)
{
    switch (kind) {
    case Failure::Kind::download:
        return QStringLiteral("Couldn't download the background remover. Check the internet connection and try again.");
    case Failure::Kind::damaged:
        return QStringLiteral("The background remover didn't download correctly. Please try again.");
    case Failure::Kind::unreadable:
        return QStringLiteral("Couldn't read that picture.");
    case Failure::Kind::render:
        return QStringLiteral("Couldn't create the cut-out.");
    }
    // Reached only by a value outside the four enumerators; without a default label, compilers can
    // warn about an unhandled kind.
    return QStringLiteral("Couldn't create the cut-out.");
}

} // namespace

Failure::Failure(Kind kind) : UserError(sentenceFor(kind)), kind_(kind) {}

} // namespace kc::ISNetBackground
