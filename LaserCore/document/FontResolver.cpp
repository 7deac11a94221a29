#include "LaserCore/document/FontResolver.h"

#include <fontconfig/fontconfig.h>

#include <QHash>

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace kc {

namespace {

struct Request {
    QString postScriptName; // empty: match by family and style only
    QStringList families;
    int weight = 400;
    bool italic = false;
};

struct PatternDeleter {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
struct FontSetDeleter {
    void operator()(FcFontSet* set) const { FcFontSetDestroy(set); }
};
struct ObjectSetDeleter {
    void operator()(FcObjectSet* set) const { FcObjectSetDestroy(set); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

// Fontconfig's configuration is process-wide; it is loaded once, and every query goes through
// this lock together with the cache of answers.
std::once_flag fontconfigLoaded;
bool fontconfigReady = false;
std::mutex fontconfigLock;
QHash<QString, FontResolver::Face> answers;
// Names come from design files; the cache is only a shortcut, so it is dropped rather than grown
// without bound.
constexpr qsizetype answerLimit = 512;

void loadFontconfig()
{
    std::call_once(fontconfigLoaded, [] { fontconfigReady = FcInit() == FcTrue; });
}

QString stringOf(FcPattern* pattern, const char* object)
{
    FcChar8* value = nullptr;
    if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch || value == nullptr)
        return {};
    return QString::fromUtf8(reinterpret_cast<const char*>(value));
}

FontResolver::Face faceOf(FcPattern* pattern)
{
    FontResolver::Face face;
    face.file = stringOf(pattern, FC_FILE);
    face.family = stringOf(pattern, FC_FAMILY);
    face.styleName = stringOf(pattern, FC_STYLE);
    face.postScriptName = stringOf(pattern, FC_POSTSCRIPT_NAME);
    int index = 0;
    if (FcPatternGetInteger(pattern, FC_INDEX, 0, &index) == FcResultMatch)
        face.index = index;
    double weight = FC_WEIGHT_REGULAR;
    int integerWeight = 0;
    if (FcPatternGetDouble(pattern, FC_WEIGHT, 0, &weight) != FcResultMatch) {
        weight = FcPatternGetInteger(pattern, FC_WEIGHT, 0, &integerWeight) == FcResultMatch ? integerWeight
                                                                                            : FC_WEIGHT_REGULAR;
    }
    face.weight = FcWeightToOpenType(static_cast<int>(weight));
    int slant = FC_SLANT_ROMAN;
    if (FcPatternGetInteger(pattern, FC_SLANT, 0, &slant) == FcResultMatch)
        face.italic = slant != FC_SLANT_ROMAN;
    return face;
}

// The installed face carrying exactly this PostScript name, if any. Several files may carry
// the same name; the first path wins so that the answer does not depend on the scan order.
std::optional<FontResolver::Face> installedFace(const QString& postScriptName)
{
    Pattern pattern(FcPatternCreate());
    const QByteArray name = postScriptName.toUtf8();
    FcPatternAddString(pattern.get(), FC_POSTSCRIPT_NAME, reinterpret_cast<const FcChar8*>(name.constData()));
    std::unique_ptr<FcObjectSet, ObjectSetDeleter> objects(FcObjectSetBuild(
        FC_FILE, FC_INDEX, FC_FAMILY, FC_STYLE, FC_POSTSCRIPT_NAME, FC_WEIGHT, FC_SLANT, nullptr));
    std::unique_ptr<FcFontSet, FontSetDeleter> fonts(FcFontList(nullptr, pattern.get(), objects.get()));
    if (!fonts)
        return std::nullopt;
    std::optional<FontResolver::Face> best;
    for (int i = 0; i < fonts->nfont; ++i) {
        FontResolver::Face face = faceOf(fonts->fonts[i]);
        if (face.file.isEmpty())
            continue;
        if (!best || face.file < best->file || (face.file == best->file && face.index < best->index))
            best = std::move(face);
    }
    return best;
}

// The face fontconfig chooses for a family and style, its substitutions and default included.
FontResolver::Face matchedFace(const Request& request)
{
    Pattern pattern(FcPatternCreate());
    for (const QString& family : request.families) {
        const QByteArray utf8 = family.toUtf8();
        FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(utf8.constData()));
    }
    FcPatternAddInteger(pattern.get(), FC_WEIGHT, FcWeightFromOpenType(request.weight));
    FcPatternAddInteger(pattern.get(), FC_SLANT, request.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    Pattern match(FcFontMatch(nullptr, pattern.get(), &result));
    if (!match)
        return {};
    return faceOf(match.get());
}

QString withoutSuffix(QString text, const QStringList& suffixes)
{
    for (const QString& suffix : suffixes) {
        if (text.size() > suffix.size() && text.endsWith(suffix)) {
            text.chop(suffix.size());
            break;
        }
    }
    return text;
}

// "TimesNewRoman" → "Times New Roman".
QString spacedWords(const QString& name)
{
    QString spaced;
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (i > 0 && name[i].isUpper() && name[i - 1].isLower())
            spaced += QLatin1Char(' ');
        spaced += name[i];
    }
    return spaced;
}

int weightOfStyle(const QString& style)
{
    const QString s = style.toLower();
    struct Word {
        const char* word;
        int weight;
    };
    // Longer words first: "semibold" must not be read as "bold".
    static const Word words[] = {
        {"extrabold", 800}, {"ultrabold", 800}, {"semibold", 600}, {"demibold", 600}, {"black", 900},
        {"heavy", 900}, {"bold", 700}, {"medium", 500}, {"extralight", 200}, {"ultralight", 200},
        {"light", 300}, {"thin", 100}, {"hairline", 100},
    };
    for (const Word& word : words) {
        if (s.contains(QLatin1String(word.word)))
            return word.weight;
    }
    return 400;
}

// A PostScript name is the family without spaces, a hyphen, then the style:
// "Helvetica-BoldOblique", "Arial-BoldMT", "TimesNewRomanPSMT".
Request requestFromPostScriptName(const QString& postScriptName)
{
    static const QStringList vendorSuffixes{QStringLiteral("PSMT"), QStringLiteral("MT"), QStringLiteral("PS")};
    const qsizetype hyphen = postScriptName.indexOf(QLatin1Char('-'));
    const QString familyPart = withoutSuffix(hyphen < 0 ? postScriptName : postScriptName.left(hyphen), vendorSuffixes);
    const QString stylePart = hyphen < 0 ? QString() : withoutSuffix(postScriptName.mid(hyphen + 1), vendorSuffixes);

    Request request;
    const QString spaced = spacedWords(familyPart);
    if (!spaced.isEmpty())
        request.families << spaced;
    if (familyPart != spaced && !familyPart.isEmpty())
        request.families << familyPart;
    request.weight = weightOfStyle(stylePart);
    const QString lowerStyle = stylePart.toLower();
    request.italic = lowerStyle.contains(QLatin1String("italic")) || lowerStyle.contains(QLatin1String("oblique"));
    return request;
}

FontResolver::Face answer(const QString& key, const std::function<FontResolver::Face()>& look)
{
    loadFontconfig();
    const std::lock_guard lock(fontconfigLock);
    if (const auto found = answers.constFind(key); found != answers.constEnd())
        return *found;
    FontResolver::Face face = fontconfigReady ? look() : FontResolver::Face{};
    if (answers.size() >= answerLimit)
        answers.clear();
    answers.insert(key, face);
    return face;
}

} // namespace

FontResolver::Face FontResolver::resolve(const QString& postScriptName)
{
    return answer(QStringLiteral("ps:") + postScriptName, [&] {
        if (!postScriptName.isEmpty()) {
            if (std::optional<Face> installed = installedFace(postScriptName))
                return *installed;
        }
        return matchedFace(requestFromPostScriptName(postScriptName));
    });
}

FontResolver::Face FontResolver::resolve(const QString& family, bool bold, bool italic)
{
    // One arg() call: a family name holding "%2" must not take the style letters of the key.
    const QString key = QStringLiteral("family:%1:%2%3")
                            .arg(family, QLatin1String(bold ? "b" : "-"), QLatin1String(italic ? "i" : "-"));
    return answer(key, [&] {
        Request request;
        if (!family.isEmpty())
            request.families << family;
        request.weight = bold ? 700 : 400;
        request.italic = italic;
        return matchedFace(request);
    });
}

FontResolver::Lookup FontResolver::lookUp(const QString& postScriptName)
{
    const Face face = resolve(postScriptName);
    if (!face.postScriptName.isEmpty() && face.postScriptName == postScriptName)
        return {face, Found::exactly};
    const Request request = requestFromPostScriptName(postScriptName);
    const Face fallback = answer(QStringLiteral("default:%1%2").arg(request.weight).arg(request.italic ? 1 : 0), [&] {
        Request nothing;
        nothing.weight = request.weight;
        nothing.italic = request.italic;
        nothing.families << QStringLiteral("kc-no-such-family");
        return matchedFace(nothing);
    });
    if (face.file.isEmpty() || (face.family == fallback.family && !request.families.contains(face.family)))
        return {face, Found::defaultFace};
    return {face, Found::alias};
}

std::optional<FontResolver::Face> FontResolver::face(const QString& family, bool bold, bool italic)
{
    Face found = resolve(family, bold, italic);
    if (found.file.isEmpty() || found.family != family || (found.weight >= 600) != bold || found.italic != italic)
        return std::nullopt;
    return found;
}

QStringList FontResolver::families()
{
    static const QStringList names = [] {
        loadFontconfig();
        QStringList list;
        if (!fontconfigReady)
            return list;
        const std::lock_guard lock(fontconfigLock);
        Pattern pattern(FcPatternCreate());
        std::unique_ptr<FcObjectSet, ObjectSetDeleter> objects(FcObjectSetBuild(FC_FAMILY, nullptr));
        std::unique_ptr<FcFontSet, FontSetDeleter> fonts(FcFontList(nullptr, pattern.get(), objects.get()));
        if (!fonts)
            return list;
        for (int i = 0; i < fonts->nfont; ++i) {
            const QString family = stringOf(fonts->fonts[i], FC_FAMILY);
            if (!family.isEmpty() && !family.startsWith(QLatin1Char('.')))
                list << family;
        }
        std::sort(list.begin(), list.end(), [](const QString& a, const QString& b) {
            return QString::compare(a, b, Qt::CaseSensitive) < 0;
        });
        list.erase(std::unique(list.begin(), list.end()), list.end());
        return list;
    }();
    return names;
}

QFont FontResolver::font(const Face& face, int pixelSize)
{
    QFont font;
    if (!face.family.isEmpty()) {
        font.setFamily(face.family);
        font.setStyleName(face.styleName);
        font.setWeight(static_cast<QFont::Weight>(std::clamp(face.weight, 1, 1000)));
        font.setItalic(face.italic);
    }
    font.setPixelSize(std::max(pixelSize, 1));
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::PreferOutline);
    return font;
}

} // namespace kc
