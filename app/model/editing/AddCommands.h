#pragma once

#include "LaserCore/document/Document.h"
#include "LaserCore/geometry/Polyline.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace kc {

class AppModel;

// Putting new things on the bed: a line of text, a circle or rectangle, a ready-made outline
// design, a picture, and a cut line boxed around the selection; and the corner radius of the
// selected item. Each new item goes on top of the design on the first layer of its kind (added
// when missing), in one change of the design, and becomes the only selected item.
class AddCommands {
public:
    // The font new text items are set in.
    static const QString textFont;

    // `model` must outlive this object.
    explicit AddCommands(AppModel& model);

    // A fill item 15 mm tall in the text's own proportions (40 mm wide when the text has no
    // outline), never reaching past the work area's right edge; named after its text.
    void addText(const QString& text, double x, double y);

    // "ellipse": a 30 mm circle; any other kind: a 30 mm square cut line with corner radius 0.
    void addShape(const QString& kind);

    // A 40 × 40 mm fill item at (20, 20) holding the outlines, named `name`.
    void addArt(const QString& name, const std::vector<Polyline>& outlines);

    // A picture 60 mm wide (or less, to stay within the work area less 20 mm) in its own
    // proportions, burned as a negative on a material that marks light. Data that does not read
    // as a picture (its pixels, not only its header) adds nothing and says so; the picture is
    // decoded once, small, on the calling thread to find out.
    void addPhoto(const QByteArray& data, const QString& name);

    // A cut-line rectangle around the selection grown by `margin` (at least 0), with the corner
    // radius (at least 0); it joins the group of a lone selected item. A box that passes the
    // work area's edge is still added, and the user is told.
    void addBoxAround(double margin, double cornerRadius);

    // The selected item's corner radius; a negative radius or one that is not a finite number
    // gives 0.
    void setCornerRadius(double radius);

private:
    // Appends `item` to the design (built in `design`, a working copy with any layer it needed)
    // and selects it alone.
    void append(Document design, JobItem item);
    static JobItem newItem(const QString& name, const QUuid& layerID);

    AppModel& model_;
};

} // namespace kc
