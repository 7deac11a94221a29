/*
 * Looks up installed faces through FontResolver and works out which PostScript name a text item
 * gets when its bold, italic or family changes. The FontChoice functions see only the FontFaces
 * interface, so they run on whatever set of faces the caller passes. A family change goes through
 * fontName, which tries to keep the traits and otherwise falls back to defaultFaceName, where the
 * cache is filled.
 */
#include "app/model/panels/FontFaces.h"

#include "LaserCore/document/FontResolver.h"

namespace kc {

namespace {

class InstalledFaces final : public FontFaces {
public:
    std::optional<Face> byName(const QString& postScriptName) const override
    {
        const FontResolver::Lookup found = FontResolver::lookUp(postScriptName);
        if (found.found == FontResolver::Found::defaultFace)
            return std::nullopt;
        return faceOf(found.face);
    }

    std::optional<Face> face(const QString& family, bool bold, bool italic) const override
    {
        if (std::optional<FontResolver::Face> found = FontResolver::face(family, bold, italic))
            return faceOf(*found);
        return std::nullopt;
    }

    QStringList families() const override { return FontResolver::families(); }

private:
    static Face faceOf(const FontResolver::Face& face)
    {
        // The weight becomes a yes or no here: 600 counts as bold, 599 does not. The trait checks
        // in switched and fontName rest on this limit.
        return {face.postScriptName, face.family, face.weight >= 600, face.italic};
    }
};

} // namespace

FontFaces& FontFaces::installed()
{
    static InstalledFaces faces;
    return faces;
}

namespace FontChoice {

namespace {

// Replaces one trait and keeps the other from the current face. Switching bold on for an italic
// regular face asks the family for bold and italic together.
std::optional<QString> switched(const FontFaces& faces, const QString& font, bool boldTrait, bool on)
{
    const std::optional<FontFaces::Face> current = faces.byName(font);
    if (!current)
        return std::nullopt;
    const bool bold = boldTrait ? on : current->bold;
    const bool italic = boldTrait ? current->italic : on;
    const std::optional<FontFaces::Face> converted = faces.face(current->family, bold, italic);
    // The traits are compared again, so a near match from the lookup counts as no face. A result
    // with the same name is no switch either.
    if (!converted || converted->bold != bold || converted->italic != italic || converted->postScriptName == font)
        return std::nullopt;
    return converted->postScriptName;
}

} // namespace

std::optional<QString> boldFace(const FontFaces& faces, const QString& font, bool on)
{
    return switched(faces, font, true, on);
}

std::optional<QString> italicFace(const FontFaces& faces, const QString& font, bool on)
{
    return switched(faces, font, false, on);
}

QString familyName(const FontFaces& faces, const QString& font)
{
    const std::optional<FontFaces::Face> face = faces.byName(font);
    return face && !face->family.isEmpty() ? face->family : QStringLiteral("Helvetica");
}

QString defaultFaceName(const FontFaces& faces, QHash<QString, QString>& cache, const QString& family)
{
    // The key is the family alone, so one cache belongs to one set of faces.
    if (const auto found = cache.constFind(family); found != cache.constEnd())
        return *found;
    // Bold is tried first, then the upright regular face. A family with neither gets
    // Helvetica-Bold, and that answer is cached too.
    std::optional<FontFaces::Face> face = faces.face(family, true, false);
    if (!face)
        face = faces.face(family, false, false);
    const QString name = face ? face->postScriptName : QStringLiteral("Helvetica-Bold");
    cache.insert(family, name);
    return name;
}

QString fontName(const FontFaces& faces, QHash<QString, QString>& cache, const QString& family, const QString& like)
{
    const std::optional<FontFaces::Face> current = faces.byName(like);
    // An unknown font counts as regular and upright.
    const bool bold = current && current->bold;
    const bool italic = current && current->italic;
    if (std::optional<FontFaces::Face> face = faces.face(family, bold, italic);
        face && face->bold == bold && face->italic == italic)
        return face->postScriptName;
    return defaultFaceName(faces, cache, family);
}

QHash<QString, QString>& faceNameCache()
{
    static QHash<QString, QString> cache;
    return cache;
}

} // namespace FontChoice

} // namespace kc
