// The inspector's logic without widgets: curve snapping and label, size rounding, pack wording,
// help texts and the font choices, on fake faces and on the installed fonts.
#include "app/model/panels/FontFaces.h"
#include "app/model/panels/InspectorTexts.h"
#include "LaserCore/document/FontResolver.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace kc {
namespace {

using namespace InspectorTexts;

// The slider's raw angle goes to the nearest multiple of five, and the label is made from the
// curve itself, so the two are checked apart.
TEST(InspectorTexts, CurveSnappingAndLabel)
{
    struct Case {
        double slider;
        double stored;
    };
    // Halves go away from zero on both sides: 2.5 / 5 is 0.5 and gives 5, -2.5 gives -5, while 2.4
    // falls back to 0. 7.4 stays at 5 because the midpoint to 10 is 7.5.
    for (const Case c : {Case{2.5, 5}, Case{-2.5, -5}, Case{2.4, 0}, Case{-2.4, 0}, Case{7.4, 5}, Case{357.6, 360}})
        EXPECT_EQ(snappedCurve(c.slider), c.stored) << c.slider;

    struct Label {
        double curve;
        const char* text;
    };
    // The sign picks the wording and the number is shown without it. -30.5 reads 30, so a half
    // isn't rounded outwards here as it is when snapping. From 360 on the text no longer shows a
    // number, and 400 reads the same as 360.
    for (const Label l : {Label{0, "Straight"}, Label{45, "Arch 45°"}, Label{-30, "Smile 30°"}, Label{-30.5, "Smile 30°"},
                          Label{360, "Full circle"}, Label{400, "Full circle"}, Label{-360, "Smile, full circle"}})
        EXPECT_EQ(curveLabel(l.curve), QString::fromUtf8(l.text)) << l.curve;
}

TEST(InspectorTexts, SizeShownAndCommitted)
{
    // The first argument is in millimetres and the flag asks for inches: 10 / 25.4 is 0.3937,
    // shown as 0.394. Both units are rounded to three decimals, and the exact comparison means the
    // result must be the same double as the literal.
    EXPECT_EQ(shownSize(25.4, true), 1);
    EXPECT_EQ(shownSize(50.8, true), 2);
    EXPECT_EQ(shownSize(10, true), 0.394);
    EXPECT_EQ(shownSize(12.7, true), 0.5);
    EXPECT_EQ(shownSize(12.7, false), 12.7);
    EXPECT_EQ(shownSize(1.0 / 3, false), 0.333);

    // The way back from the field to the document: 2 inches times 25.4 is 50.8 mm, and millimetres
    // pass through as they are.
    EXPECT_EQ(committedSize(2, true), 50.8);
    EXPECT_EQ(committedSize(200, false), 200);
    // Sizes that can't be used give no value, so the caller can tell them from a real size. NaN
    // needs care, since every ordered comparison with it is false and a plain "not above zero"
    // test written as value <= 0 would let it through.
    for (double bad : {0.0, -3.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
        EXPECT_FALSE(committedSize(bad, true).has_value()) << bad;
}

TEST(InspectorTexts, PackWordingByPieces)
{
    // One piece is the special case: it is copied to fill the board. Zero pieces and two pieces
    // share the other title, so a test for "fewer than two" in packWording would break the zero
    // case.
    EXPECT_EQ(packWording(0).title, "Pack the pieces…");
    EXPECT_FALSE(packWording(0).startFilling);
    EXPECT_EQ(packWording(1).title, "Pack copies by shape…");
    EXPECT_TRUE(packWording(1).startFilling);
    EXPECT_EQ(packWording(1).note, "Pack copies by shape tucks copies into each other, so more fit on your board.");
    EXPECT_EQ(packWording(2).title, "Pack the pieces…");
    EXPECT_EQ(packWording(2).note,
              "Pack the pieces fits them close together by their real shapes, so less of your board is wasted.");
}

TEST(InspectorTexts, HelpTexts)
{
    // The distance is shown as a whole number, halves away from zero: 2.5 becomes 3 and -2.5
    // becomes -3, with the sign kept in the text.
    EXPECT_EQ(boxHelp(2.0), "A rectangle cut line round it, 2 mm out: for signs, tags and coasters. Change its corners "
                            "later under Size.");
    EXPECT_TRUE(boxHelp(2.5).contains(" 3 mm out"));
    EXPECT_TRUE(boxHelp(-2.5).contains(" -3 mm out"));
    // A distance beyond the 64-bit range stops at its largest value, 2^63 - 1, and NaN becomes 0.
    // Converting such doubles with a plain cast is undefined in C++, so the limits must be handled
    // before the conversion.
    EXPECT_TRUE(boxHelp(1e300).contains(" 9223372036854775807 mm out"));
    EXPECT_TRUE(boxHelp(std::numeric_limits<double>::quiet_NaN()).contains(" 0 mm out"));
    // The flag is the trait's present state, not the wanted one: with bold on, the switch would
    // lead to the regular face, so that is the one reported as absent.
    EXPECT_EQ(missingBoldMessage(true), "This font doesn't come in a regular version");
    EXPECT_EQ(missingBoldMessage(false), "This font doesn't come in a bold version");
    EXPECT_EQ(missingItalicMessage(true), "This font doesn't come in an upright version");
    EXPECT_EQ(missingItalicMessage(false), "This font doesn't come in an italic version");
    // The count is written without a thousands separator.
    EXPECT_EQ(tooManyPointsCaption(25000),
              "This shape has 25000 points, too many to edit one by one. Simplify it first (Shape menu).");
}

// Faces of made-up families.
class FakeFaces : public FontFaces {
public:
    // Searched from front to back by both lookups, so the first match wins if a test adds a face
    // twice.
    std::vector<Face> faces;

    // The comparison is exact and case-sensitive. The loop variable hides the method of the same
    // name inside the body.
    std::optional<Face> byName(const QString& name) const override
    {
        for (const Face& face : faces) {
            if (face.postScriptName == name)
                return face;
        }
        return std::nullopt;
    }
    // All three properties must match, with no nearest face offered in their place. The tests for
    // absent faces depend on that: a lookup that fell back to another face would make every switch
    // seem possible.
    std::optional<Face> face(const QString& family, bool bold, bool italic) const override
    {
        for (const Face& face : faces) {
            if (face.family == family && face.bold == bold && face.italic == italic)
                return face;
        }
        return std::nullopt;
    }
    // Empty, so the choices tested on these faces can't get their answers from the list of
    // families.
    QStringList families() const override { return {}; }
};

FakeFaces fakeFaces()
{
    FakeFaces faces;
    // Each family stands for one situation: Plain has all four faces, Sturdy lacks a regular one,
    // Thin lacks a bold one, and Mixed has both weights but nothing italic. The two flags are
    // bold, then italic. A face added here can change what the tests below expect to be absent.
    faces.faces = {
        {"Plain-Regular", "Plain", false, false},   {"Plain-Bold", "Plain", true, false},
        {"Plain-BoldItalic", "Plain", true, true},  {"Plain-Italic", "Plain", false, true},
        {"Sturdy-Bold", "Sturdy", true, false},     {"Thin-Regular", "Thin", false, false},
        {"Mixed-Regular", "Mixed", false, false},   {"Mixed-Bold", "Mixed", true, false},
    };
    return faces;
}

TEST(FontChoice, TraitFacesOnFakeFaces)
{
    // A switch changes one trait and keeps the other: from Plain-Bold, turning italic on must lead
    // to Plain-BoldItalic, not to Plain-Italic.
    const FakeFaces faces = fakeFaces();
    EXPECT_EQ(FontChoice::boldFace(faces, "Plain-Regular", true), "Plain-Bold");
    EXPECT_EQ(FontChoice::boldFace(faces, "Plain-Bold", false), "Plain-Regular");
    EXPECT_EQ(FontChoice::italicFace(faces, "Plain-Bold", true), "Plain-BoldItalic");
    // Bold without a regular face: no switched face, so "B" is on and disabled.
    EXPECT_EQ(FontChoice::boldFace(faces, "Sturdy-Bold", false), std::nullopt);
    // The only italic that would do is a bold one, as the weight is kept, and Sturdy has none.
    EXPECT_EQ(FontChoice::italicFace(faces, "Sturdy-Bold", true), std::nullopt);
    // An unknown name has neither.
    EXPECT_EQ(FontChoice::boldFace(faces, "Nowhere-Regular", true), std::nullopt);
    EXPECT_EQ(FontChoice::italicFace(faces, "Nowhere-Regular", true), std::nullopt);
    // With no face to read the family from, the name shown is a fixed one, not a part cut out of
    // the unknown font name.
    EXPECT_EQ(FontChoice::familyName(faces, "Nowhere-Regular"), "Helvetica");
    EXPECT_EQ(FontChoice::familyName(faces, "Sturdy-Bold"), "Sturdy");
}

TEST(FontChoice, FamilyChoiceKeepsTraitsWhereItCan)
{
    const FakeFaces faces = fakeFaces();
    // Maps a family to its default face. One cache serves all the cases below, so an entry made by
    // one case can be used by a later one and must not depend on the font being replaced.
    QHash<QString, QString> cache;
    struct Case {
        const char* family;
        const char* like;
        const char* face;
    };
    // The traits of the second font are looked for in the chosen family first, and its default
    // face is the fallback. Mixed after Plain-BoldItalic: bold italic isn't there, so the default
    // Mixed-Bold is taken.
    for (const Case c : {
             Case{"Thin", "Plain-Regular", "Thin-Regular"},    // plain to a family with a plain face
             Case{"Mixed", "Plain-Bold", "Mixed-Bold"},        // bold to a family with a bold face
             Case{"Mixed", "Plain-BoldItalic", "Mixed-Bold"},  // no bold italic: its default, the bold face
             Case{"Sturdy", "Plain-Regular", "Sturdy-Bold"},   // only bold faces
             Case{"Thin", "Nowhere", "Thin-Regular"},          // unknown font: no traits
             Case{"Absent", "Plain-Regular", "Helvetica-Bold"} // a family with no face at all
         })
        EXPECT_EQ(FontChoice::fontName(faces, cache, c.family, c.like), c.face) << c.family << " " << c.like;
    // The family's shown face is its bold one where it has one.
    EXPECT_EQ(cache.value("Mixed"), "Mixed-Bold");
    // Thin has no bold face, so its default is the regular one.
    EXPECT_EQ(FontChoice::defaultFaceName(faces, cache, "Thin"), "Thin-Regular");
}

TEST(FontChoice, InstalledFonts)
{
    // These checks use the real fonts of the machine, so they need Liberation Sans with its four
    // faces installed.
    FontFaces& faces = FontFaces::installed();
    // New texts are Helvetica-Bold: shown as the face that burns, Liberation Sans Bold, "B" on.
    const std::optional<FontFaces::Face> helvetica = faces.byName("Helvetica-Bold");
    // Must stop the test here, as the next lines dereference the value.
    ASSERT_TRUE(helvetica.has_value());
    EXPECT_EQ(helvetica->family, "Liberation Sans");
    EXPECT_TRUE(helvetica->bold);
    // The regular face's PostScript name has no "-Regular" ending, so it can't be built from the
    // bold one's name by swapping the ending.
    EXPECT_EQ(FontChoice::boldFace(faces, "Helvetica-Bold", false), "LiberationSans");
    EXPECT_EQ(FontChoice::italicFace(faces, "Helvetica-Bold", true), "LiberationSans-BoldItalic");
    EXPECT_EQ(FontChoice::familyName(faces, "NoSuchFontAnywhere-Regular"), "Helvetica");
    EXPECT_EQ(FontResolver::lookUp("LiberationSans-Bold").found, FontResolver::Found::exactly);
    EXPECT_EQ(FontResolver::lookUp("Helvetica-Bold").found, FontResolver::Found::alias);
    EXPECT_EQ(FontResolver::lookUp("NoSuchFontAnywhere-Regular").found, FontResolver::Found::defaultFace);

    const QStringList families = faces.families();
    ASSERT_FALSE(families.isEmpty());
    EXPECT_TRUE(families.contains("Liberation Sans"));
    for (qsizetype i = 0; i < families.size(); ++i) {
        // Families whose names start with a dot are kept out of the list.
        EXPECT_FALSE(families[i].startsWith('.')) << families[i].toStdString();
        if (i > 0) {
            // Strictly less, so this checks the order and that no family is listed twice. The
            // order goes by character code, which puts "Z" before "a".
            EXPECT_LT(QString::compare(families[i - 1], families[i], Qt::CaseSensitive), 0);
        }
    }
}

} // namespace
} // namespace kc
