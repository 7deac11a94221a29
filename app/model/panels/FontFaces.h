#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace kc {

// The installed fonts as the text controls see them. Text items name their fonts by PostScript
// name; the menu lists families.
class FontFaces {
public:
    struct Face {
        QString postScriptName;
        QString family;
        bool bold = false;
        bool italic = false;
    };

    virtual ~FontFaces() = default;
    // The face a name burns in (found exactly or through a metric alias); nothing when only the
    // default face stands in for it.
    virtual std::optional<Face> byName(const QString& postScriptName) const = 0;
    // A face of exactly this family with exactly these traits.
    virtual std::optional<Face> face(const QString& family, bool bold, bool italic) const = 0;
    virtual QStringList families() const = 0;

    // The fonts fontconfig knows.
    static FontFaces& installed();
};

// The font choices of the text controls.
namespace FontChoice {

// The face with bold (or italic) switched on or off; nothing when the family has no such face
// or it is the same face.
std::optional<QString> boldFace(const FontFaces& faces, const QString& font, bool on);
std::optional<QString> italicFace(const FontFaces& faces, const QString& font, bool on);

// The family shown for a font: "Helvetica" when the font is unknown.
QString familyName(const FontFaces& faces, const QString& font);

// The face a family is shown and, failing a better match, chosen in; kept in `cache`.
QString defaultFaceName(const FontFaces& faces, QHash<QString, QString>& cache, const QString& family);

// The face of `family` that keeps the bold and italic of `like`.
QString fontName(const FontFaces& faces, QHash<QString, QString>& cache, const QString& family, const QString& like);

// The cache the menu rows and the family choice share, for the run.
QHash<QString, QString>& faceNameCache();

} // namespace FontChoice

} // namespace kc
