#pragma once

#include <QFont>
#include <QString>

namespace kc {

// Finds the installed font face for a name used in designs. Designs name their fonts by
// PostScript name ("Helvetica-Bold"); when that face is not installed, fontconfig picks a
// stand-in for the family and style read from the name (its metric aliases put Liberation Sans
// in place of Helvetica, Liberation Serif in place of Times), and its default face when nothing
// fits. Resolving never fails. Safe to call from any thread.
class FontResolver {
public:
    struct Face {
        QString file;           // the font file; empty only when no font is installed at all
        int index = 0;          // the face inside a collection file
        QString family;
        QString styleName;
        QString postScriptName;
        int weight = 400;       // OpenType weight class: 400 regular, 700 bold
        bool italic = false;

        bool operator==(const Face&) const = default;
    };

    static Face resolve(const QString& postScriptName);
    static Face resolve(const QString& family, bool bold, bool italic);

    // A Qt font selecting exactly this face at a size in pixels, unhinted, so that outlines and
    // advances scale linearly with the size.
    static QFont font(const Face& face, int pixelSize);
};

} // namespace kc
