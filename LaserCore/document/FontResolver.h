#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

#include <optional>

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

    // How a PostScript name was found: the face itself, a metric alias standing in for it
    // ("Helvetica-Bold" burns as Liberation Sans Bold), or only fontconfig's default face.
    enum class Found { exactly, alias, defaultFace };
    struct Lookup {
        Face face;
        Found found = Found::defaultFace;
    };
    static Lookup lookUp(const QString& postScriptName);
    // A face of exactly this family with exactly these traits (bold: weight 600 or more).
    static std::optional<Face> face(const QString& family, bool bold, bool italic);
    // One name per installed family (a face's first family name), without names beginning with
    // ".", in code-unit order; built once per run.
    static QStringList families();

    // A Qt font selecting exactly this face at a size in pixels, unhinted, so that outlines and
    // advances scale linearly with the size.
    static QFont font(const Face& face, int pixelSize);
};

} // namespace kc
