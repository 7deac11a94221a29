#include "LaserCore/document/FontResolver.h"

#include <QFileInfo>
#include <QRawFont>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace kc {
namespace {

struct NamedFace {
    const char* postScriptName;
    const char* family;
    bool bold;
    bool italic;
};

// Names as designs made on other systems carry them; the bootstrap installs only the
// Liberation and DejaVu families, so most of these are stand-ins.
const NamedFace namedFaces[] = {
    {"Helvetica", "Liberation Sans", false, false},
    {"Helvetica-Bold", "Liberation Sans", true, false},
    {"Helvetica-BoldOblique", "Liberation Sans", true, true},
    {"Arial-BoldMT", "Liberation Sans", true, false},
    {"ArialMT", "Liberation Sans", false, false},
    {"Times-Roman", "Liberation Serif", false, false},
    {"TimesNewRomanPSMT", "Liberation Serif", false, false},
    {"Times-Italic", "Liberation Serif", false, true},
    {"Courier", "Liberation Mono", false, false},
    {"LiberationSans-Bold", "Liberation Sans", true, false},
    {"DejaVuSans-Oblique", "DejaVu Sans", false, true},
    {"DejaVuSerif", "DejaVu Serif", false, false},
};

TEST(FontResolver, PostScriptNamesResolveToTheFaceOrAMetricStandIn)
{
    for (const NamedFace& expected : namedFaces) {
        SCOPED_TRACE(expected.postScriptName);
        const FontResolver::Face face = FontResolver::resolve(QString::fromLatin1(expected.postScriptName));
        EXPECT_TRUE(QFileInfo::exists(face.file)) << face.file.toStdString();
        EXPECT_EQ(face.family.toStdString(), expected.family);
        EXPECT_EQ(face.weight >= 700, expected.bold) << "weight " << face.weight;
        EXPECT_EQ(face.italic, expected.italic);
    }
}

TEST(FontResolver, InstalledPostScriptNameGivesThatVeryFile)
{
    const FontResolver::Face face = FontResolver::resolve(QStringLiteral("LiberationSans-Bold"));
    EXPECT_TRUE(face.file.endsWith(QStringLiteral("/LiberationSans-Bold.ttf"))) << face.file.toStdString();
    EXPECT_EQ(face.postScriptName, QStringLiteral("LiberationSans-Bold"));
}

TEST(FontResolver, HelveticaBoldGivesQtABoldFace)
{
    const QRawFont raw = QRawFont::fromFont(FontResolver::font(FontResolver::resolve(QStringLiteral("Helvetica-Bold")), 100));
    ASSERT_TRUE(raw.isValid());
    EXPECT_EQ(raw.familyName(), QStringLiteral("Liberation Sans"));
    EXPECT_EQ(raw.styleName(), QStringLiteral("Bold"));
    EXPECT_GE(raw.weight(), 700);
}

TEST(FontResolver, MissingNamesFallBackToAnInstalledFace)
{
    for (const char* name : {"NoSuchFont-Bold", "", "-", "Avenir-Next-Heavy", "   "}) {
        SCOPED_TRACE(name);
        const FontResolver::Face face = FontResolver::resolve(QString::fromLatin1(name));
        EXPECT_TRUE(QFileInfo::exists(face.file)) << face.file.toStdString();
        EXPECT_TRUE(QRawFont::fromFont(FontResolver::font(face, 50)).isValid());
    }
    EXPECT_GE(FontResolver::resolve(QStringLiteral("NoSuchFont-Bold")).weight, 700);
}

TEST(FontResolver, FamilyWithBoldAndItalic)
{
    const FontResolver::Face face = FontResolver::resolve(QStringLiteral("Liberation Serif"), true, true);
    EXPECT_TRUE(face.file.endsWith(QStringLiteral("/LiberationSerif-BoldItalic.ttf"))) << face.file.toStdString();
    const FontResolver::Face plain = FontResolver::resolve(QStringLiteral("Liberation Serif"), false, false);
    EXPECT_TRUE(plain.file.endsWith(QStringLiteral("/LiberationSerif-Regular.ttf"))) << plain.file.toStdString();
}

TEST(FontResolver, FamilyNamesWithPercentSignsAreNotTakenForOthers)
{
    // Answers are cached by family and style; a name holding "%2" must not share the key of the
    // name it would become with the style letter put in its place.
    const FontResolver::Face real = FontResolver::resolve(QStringLiteral("Liberation Sans"), true, false);
    ASSERT_EQ(real.family, QStringLiteral("Liberation Sans"));
    const FontResolver::Face odd = FontResolver::resolve(QStringLiteral("Li%2eration Sans"), true, false);
    EXPECT_EQ(odd, FontResolver::resolve(QStringLiteral("Li%2eration Sans"), true, false));
    EXPECT_NE(odd.family, QStringLiteral("Liberation Sans")) << "the cached face of another family came back";
}

TEST(FontResolver, ThreadsGetTheSameAnswers)
{
    const FontResolver::Face expected = FontResolver::resolve(QStringLiteral("Helvetica-Oblique"));
    std::vector<FontResolver::Face> answers(4);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < answers.size(); ++i) {
        threads.emplace_back([&answers, i] {
            for (int round = 0; round < 50; ++round) {
                FontResolver::resolve(QStringLiteral("Thread%1Font%2-Bold").arg(i).arg(round));
                answers[i] = FontResolver::resolve(QStringLiteral("Helvetica-Oblique"));
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (const FontResolver::Face& answer : answers)
        EXPECT_EQ(answer, expected);
}

} // namespace
} // namespace kc
