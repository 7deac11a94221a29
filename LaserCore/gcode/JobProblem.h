#pragma once

#include "LaserCore/imaging/PictureDecoder.h"

#include <QSize>
#include <QString>
#include <QStringList>

namespace kc {

// A reason a design cannot be burned, with the sentence that tells the user what to do.
struct JobProblem {
    enum class Kind {
        layersOff,         // the only visible items sit on switched-off layers (`names`)
        outsideWorkArea,   // this item (`name`) leaves the machine's work area
        imageDecodeFailed, // this picture's (`name`) data cannot be decoded
        empty,             // nothing is on an enabled layer and nothing explains why
        allHidden,         // every item is hidden
        invalidSpeed,      // this layer's (`name`) speed is not a number from 1 to 1,000,000 mm/min
        imageTooLarge,     // this picture (`name`) needs more pixels than a raster may hold
        imageOverBudget,   // this picture (`name`) stores more pixels (`pixels`) than may be decoded
        tooManyPasses,     // this layer (`name`) asks for more passes than a job may repeat
        unreachablePoints, // this item's (`name`) outline has points off the bed or not numbers
        invalidHatch,      // this layer's (`name`) line interval or scan angle cannot be hatched
    };

    Kind kind = Kind::empty;
    QStringList names; // layersOff: layer names in layer order, never empty
    QString name;      // the item or layer the problem is about
    QSize pixels;      // imageOverBudget: the picture's size in pixels
    PictureDecoder::Refusal refusal = PictureDecoder::Refusal::tooLarge; // imageOverBudget: why

    static JobProblem layersOff(QStringList layerNames) { return {Kind::layersOff, std::move(layerNames), {}, {}}; }
    static JobProblem outsideWorkArea(QString item) { return {Kind::outsideWorkArea, {}, std::move(item), {}}; }
    static JobProblem imageDecodeFailed(QString item) { return {Kind::imageDecodeFailed, {}, std::move(item), {}}; }
    static JobProblem emptyDesign() { return {Kind::empty, {}, {}, {}}; }
    static JobProblem allHidden() { return {Kind::allHidden, {}, {}, {}}; }
    static JobProblem invalidSpeed(QString layer) { return {Kind::invalidSpeed, {}, std::move(layer), {}}; }
    static JobProblem imageTooLarge(QString item) { return {Kind::imageTooLarge, {}, std::move(item), {}}; }
    static JobProblem imageOverBudget(QString item, QSize pixels,
                                      PictureDecoder::Refusal why = PictureDecoder::Refusal::tooLarge)
    {
        return {Kind::imageOverBudget, {}, std::move(item), pixels, why};
    }
    static JobProblem tooManyPasses(QString layer) { return {Kind::tooManyPasses, {}, std::move(layer), {}}; }
    static JobProblem unreachablePoints(QString item) { return {Kind::unreachablePoints, {}, std::move(item), {}}; }
    static JobProblem invalidHatch(QString layer) { return {Kind::invalidHatch, {}, std::move(layer), {}}; }

    // The problem's message, names inserted as they are.
    QString description() const;

    bool operator==(const JobProblem&) const = default;
};

} // namespace kc
