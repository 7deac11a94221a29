#include "LaserCore/base/UserError.h"
#include "LaserCore/document/Shapes.h"
#include "LaserCore/svg/SVGImporter.h"
#include "app/model/editing/SVGImport.h"
#include "tests/model/editing/EditingFixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kc {
namespace {

using test::EditingFixture;
using test::makeLayer;

// A model with a folder for the files a case imports.
struct ImportFixture : EditingFixture {
    QTemporaryDir folder;

    QString file(const QString& name, const QByteArray& text)
    {
        const QString path = folder.filePath(name);
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size())
            ADD_FAILURE() << "could not write " << path.toStdString();
        return path;
    }

    void importFile(const QString& name, const QByteArray& text) { SVGImport(app).importSVG(file(name, text)); }

    std::vector<QString> consoleTexts() const
    {
        std::vector<QString> texts;
        for (const ConsoleLine& line : app.console())
            texts.push_back(line.text);
        return texts;
    }

    const Layer& layerOf(const JobItem& item) const { return *app.document().findLayer(item.layerID); }
};

// Three parts: a red and a blue filled rectangle and a black line (not filled).
const QByteArray logo = R"(<svg xmlns="http://www.w3.org/2000/svg" width="60mm" height="30mm" viewBox="0 0 60 30">
  <rect width="20" height="10" fill="red"/>
  <rect x="30" width="20" height="10" fill="#0000ff"/>
  <path d="M0 25 L50 25 L50 30" fill="none" stroke="#000"/>
</svg>)";

const Layer& defaultLayer(std::size_t index) { return Document::defaultLayers().at(index); }

void expectFrame(const JobItem& item, double x, double y, double width, double height)
{
    EXPECT_NEAR(item.x, x, 1e-9) << item.name.toStdString();
    EXPECT_NEAR(item.y, y, 1e-9) << item.name.toStdString();
    EXPECT_NEAR(item.width, width, 1e-9) << item.name.toStdString();
    EXPECT_NEAR(item.height, height, 1e-9) << item.name.toStdString();
}

// What a worker does before a drawing is placed: each part's outlines moved to start at (0, 0)
// with the part's own bounds kept, a drawing without parts given its black part, the list of
// every outline dropped; placing the prepared drawing gives the design placing it whole gives.
TEST(SVGImport, ADrawingIsMadeReadyToPlaceBeforeItIsPlaced)
{
    const SVGImporter::Result parsed = SVGImporter::importSVG(logo);
    ASSERT_EQ(parsed.parts.size(), 3u);
    const SVGImport::Prepared prepared = SVGImport::prepare(parsed);
    EXPECT_TRUE(prepared.result.paths.empty());
    ASSERT_EQ(prepared.result.parts.size(), parsed.parts.size());
    ASSERT_EQ(prepared.bounds.size(), parsed.parts.size());
    for (std::size_t index = 0; index < parsed.parts.size(); ++index) {
        EXPECT_EQ(prepared.bounds[index], Shapes::bounds(parsed.parts[index].paths)) << index;
        EXPECT_EQ(prepared.result.parts[index].paths, Shapes::normalised(parsed.parts[index].paths)) << index;
        EXPECT_EQ(prepared.result.parts[index].colorName, parsed.parts[index].colorName) << index;
    }

    SVGImporter::Result partless = parsed;
    partless.parts.clear();
    const SVGImport::Prepared black = SVGImport::prepare(partless);
    ASSERT_EQ(black.result.parts.size(), 1u);
    EXPECT_EQ(black.result.parts[0].colorName, QStringLiteral("black"));
    EXPECT_FALSE(black.result.parts[0].engrave);
    EXPECT_EQ(black.bounds[0], Shapes::bounds(parsed.paths));

    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(SVGImport::prepare(parsed, stop.get_token()), Cancelled);

    EditingFixture whole, ready;
    SVGImport(whole.app).place(parsed, QStringLiteral("logo"));
    SVGImport(ready.app).place(SVGImport::prepare(parsed), QStringLiteral("logo"));
    ASSERT_EQ(whole.app.document().items.size(), ready.app.document().items.size());
    for (std::size_t index = 0; index < whole.app.document().items.size(); ++index) {
        const JobItem& a = whole.app.document().items[index];
        const JobItem& b = ready.app.document().items[index];
        EXPECT_EQ(a.content, b.content) << index;
        EXPECT_EQ(a.frame(), b.frame()) << index;
        EXPECT_EQ(a.name, b.name) << index;
    }
}

TEST(SVGImport, ALargeDrawingIsScaledDownToTheWorkArea)
{
    ImportFixture f;
    f.setWorkArea(150, 200);
    f.design({});
    f.importFile("wide.svg", R"(<svg width="300mm" height="100mm" viewBox="0 0 300 100"><rect width="300" height="100"/></svg>)");

    ASSERT_EQ(f.app.document().items.size(), 1u);
    const JobItem& item = f.itemAt(0);
    const double scale = 130.0 / 300.0; // min(1, 130 / 300, 180 / 100)
    expectFrame(item, 10, 10, 300 * scale, 100 * scale);
    EXPECT_EQ(item.name, "wide");
    EXPECT_EQ(Shapes::bounds(std::get<ShapeContent>(item.content).paths), Rect(0, 0, 300, 100))
        << "the outlines keep their real size; the frame scales them";
    EXPECT_EQ(f.consoleTexts(), (std::vector<QString>{QStringLiteral("Scaled \u201Cwide\u201D down to fit the work area.")}));
}

TEST(SVGImport, OneBlackStrokeIsOneItemOnTheCutLayer)
{
    ImportFixture f;
    f.design({});
    f.importFile("hook.svg", R"(<svg width="50mm" height="20mm" viewBox="0 0 50 20"><path d="M0 0 L50 0 L50 20" fill="none" stroke="black"/></svg>)");

    ASSERT_EQ(f.app.document().items.size(), 1u);
    const JobItem& item = f.itemAt(0);
    EXPECT_EQ(item.name, "hook");
    EXPECT_EQ(item.layerID, defaultLayer(1).id);
    EXPECT_EQ(item.groupID, std::nullopt);
    expectFrame(item, 10, 10, 50, 20);
    EXPECT_EQ(item.rotation, 0);
    EXPECT_FALSE(item.hidden);
    EXPECT_EQ(f.app.document().layers, Document::defaultLayers());
    EXPECT_EQ(f.app.document().groupNames, std::nullopt);
    EXPECT_TRUE(f.consoleTexts().empty());
    EXPECT_EQ(f.app.selection(), item.id);
    EXPECT_TRUE(f.app.extraSelection().isEmpty());
}

TEST(SVGImport, PartsGoOnLayersByKindAndColour)
{
    ImportFixture f;
    f.design({});
    const std::size_t stepsBefore = f.undoSteps();
    f.importFile("logo.svg", logo);

    const Document& design = f.app.document();
    ASSERT_EQ(design.items.size(), 3u);
    const JobItem& blue = f.itemAt(0);
    const JobItem& red = f.itemAt(1);
    const JobItem& cut = f.itemAt(2);
    EXPECT_EQ(blue.name, "logo engrave") << "the darker fill comes first";
    EXPECT_EQ(red.name, "logo engrave red");
    EXPECT_EQ(cut.name, "logo cut");
    EXPECT_EQ(blue.layerID, defaultLayer(0).id);
    EXPECT_EQ(cut.layerID, defaultLayer(1).id);

    // A new layer for red, copied from the first fill layer.
    ASSERT_EQ(design.layers.size(), 4u);
    Layer expectedRed = defaultLayer(0);
    expectedRed.id = design.layers[3].id;
    expectedRed.name = QStringLiteral("Engrave red");
    EXPECT_EQ(design.layers[3], expectedRed);
    EXPECT_NE(expectedRed.id, defaultLayer(0).id);
    EXPECT_EQ(red.layerID, expectedRed.id);

    // Grouped, named after the file, with the drawing's own layout 10 mm in from the corner.
    ASSERT_TRUE(blue.groupID.has_value());
    EXPECT_EQ(red.groupID, blue.groupID);
    EXPECT_EQ(cut.groupID, blue.groupID);
    EXPECT_EQ(design.groupName(*blue.groupID), "logo");
    expectFrame(blue, 40, 30, 20, 10);
    expectFrame(red, 10, 30, 20, 10);
    expectFrame(cut, 10, 10, 50, 5);

    EXPECT_EQ(f.app.selection(), cut.id) << "the topmost new item is primary";
    EXPECT_EQ(f.app.extraSelection(), f.ids({0, 1}));
    EXPECT_EQ(f.consoleTexts(), (std::vector<QString>{QStringLiteral(
                                    "Imported \u201Clogo\u201D by colour: 2 to engrave, 1 to cut or score. Check each "
                                    "layer's settings before burning.")}));
    EXPECT_EQ(f.undoSteps(), stepsBefore + 1) << "one undo step, layers included";
    EXPECT_EQ(f.app.lastError(), std::nullopt);
}

TEST(SVGImport, ASecondImportReusesTheColourLayers)
{
    ImportFixture f;
    f.design({});
    f.importFile("logo.svg", logo);
    f.clock.advance(std::chrono::seconds(1));
    const std::size_t stepsBefore = f.undoSteps();
    f.importFile("logo.svg", logo);

    const Document& design = f.app.document();
    ASSERT_EQ(design.items.size(), 6u);
    EXPECT_EQ(design.layers.size(), 4u);
    EXPECT_EQ(f.itemAt(4).layerID, f.itemAt(1).layerID);
    EXPECT_NE(f.itemAt(3).groupID, f.itemAt(0).groupID);
    EXPECT_EQ(f.undoSteps(), stepsBefore + 1);
    EXPECT_EQ(f.app.selection(), f.idAt(5));
    EXPECT_EQ(f.app.extraSelection(), f.ids({3, 4}));
}

TEST(SVGImport, FiveOrMoreFillColoursShareFourShades)
{
    ImportFixture f;
    f.design({}, std::vector<Layer>{makeLayer("Engrave", LayerMode::fill, 80), makeLayer("Cut", LayerMode::line)});
    std::string rectangles;
    const char* fills[] = {"#000000", "#202020", "#404040", "#606060", "#808080", "#a0a0a0"};
    for (int i = 0; i < 6; ++i)
        rectangles += "<rect x='" + std::to_string(i * 10) + "' width='5' height='5' fill='" + fills[i] + "'/>";
    f.importFile("six.svg", QByteArray::fromStdString("<svg viewBox='0 0 60 5' width='60mm'>" + rectangles + "</svg>"));

    const Document& design = f.app.document();
    ASSERT_EQ(design.items.size(), 6u);
    const QString expectedLayers[] = {"Engrave", "Engrave", "Engrave medium", "Engrave light", "Engrave light",
                                      "Engrave lightest"};
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(f.layerOf(f.itemAt(i)).name, expectedLayers[i]) << "part " << i << ": level " << i * 4 / 6;
    ASSERT_EQ(design.layers.size(), 5u);
    EXPECT_EQ(design.layers[2].powerPercent, 60);
    EXPECT_EQ(design.layers[3].powerPercent, 44);
    EXPECT_EQ(design.layers[4].powerPercent, 28);
    EXPECT_EQ(design.layers[4].mode, LayerMode::fill);
    EXPECT_EQ(f.consoleTexts().back(),
              "Imported \u201Csix\u201D by colour: 6 to engrave, 0 to cut or score. Check each layer's settings before burning.");

    // A shade whose power the user changed keeps it on the next import.
    Document changed = design;
    changed.layers[3].powerPercent = 50;
    f.app.setDocument(changed);
    f.clock.advance(std::chrono::seconds(1));
    f.importFile("six.svg", QByteArray::fromStdString("<svg viewBox='0 0 60 5' width='60mm'>" + rectangles + "</svg>"));
    EXPECT_EQ(f.app.document().layers.size(), 5u);
    EXPECT_EQ(f.app.document().layers[3].powerPercent, 50);
    EXPECT_EQ(f.app.document().layers[2].powerPercent, 60);
}

TEST(SVGImport, ADesignWithoutAFillLayerGetsEngraveOne)
{
    ImportFixture f;
    f.design({}, std::vector<Layer>{defaultLayer(1), defaultLayer(2)});
    f.importFile("dot.svg", R"(<svg viewBox="0 0 10 10" width="10mm"><circle cx="5" cy="5" r="4" fill="#333"/></svg>)");

    const Document& design = f.app.document();
    ASSERT_EQ(design.layers.size(), 3u);
    EXPECT_EQ(design.layers[2].name, "Engrave 1");
    EXPECT_EQ(design.layers[2].mode, LayerMode::fill);
    ASSERT_EQ(design.items.size(), 1u);
    EXPECT_EQ(f.itemAt(0).layerID, design.layers[2].id);
}

TEST(SVGImport, SkippedTextIsExplainedAfterTheImport)
{
    ImportFixture f;
    f.design({});
    test::ChangeLog changes(f.app);
    f.importFile("sign.svg", R"(<svg viewBox="0 0 10 10" width="10mm"><text>Open</text><rect width="4" height="4"/>)"
                             R"(<rect x="5" width="4" height="4" fill="none" stroke="red"/><text>Closed</text></svg>)");

    EXPECT_EQ(f.app.document().items.size(), 2u);
    EXPECT_EQ(f.app.lastError(), "This design has 2 text element(s) that weren't imported. In your design app, convert "
                                 "text to outlines/paths and export again.");

    // One design assignment, then the selection, then the console, then the banner.
    const auto position = [&](AppModel::Field field) {
        return std::find(changes.fields.begin(), changes.fields.end(), field) - changes.fields.begin();
    };
    EXPECT_EQ(changes.count(AppModel::Field::document), 1);
    EXPECT_LT(position(AppModel::Field::document), position(AppModel::Field::selection));
    EXPECT_LT(position(AppModel::Field::selection), position(AppModel::Field::console));
    EXPECT_LT(position(AppModel::Field::console), position(AppModel::Field::lastError));
}

TEST(SVGImport, DashesTooFineToCutAreExplainedInOneConsoleLine)
{
    ImportFixture f;
    f.design({});
    f.importFile("folds.svg", R"(<svg viewBox="0 0 100 50" width="100mm">)"
                              R"(<rect width="20" height="20" fill="red"/>)"
                              R"(<line x1="30" y1="10" x2="100" y2="10" stroke="#000" stroke-dasharray="0.000001"/>)"
                              R"(<line x1="30" y1="30" x2="100" y2="30" stroke="#000" stroke-dasharray="0.00001 1e-6"/>)"
                              R"(<line x1="30" y1="40" x2="100" y2="40" stroke="#000" stroke-dasharray="5 5"/></svg>)");

    // The square is engraved; both fine lines are cut solid beside the dashed one.
    const std::vector<JobItem>& items = f.app.document().items;
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].name, "folds engrave");
    EXPECT_EQ(items[1].name, "folds cut");
    const auto* cut = std::get_if<ShapeContent>(&items[1].content);
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->paths.size(), 2u + 7u);
    EXPECT_EQ(f.app.lastError(), std::nullopt) << "a note for the console, not an alert";

    const std::vector<QString> console = f.consoleTexts();
    EXPECT_EQ(std::count(console.begin(), console.end(),
                         QStringLiteral("This design has 2 dashed line(s) whose dashes are too fine to cut: they were "
                                        "imported as solid lines. In your design app, make the dashes longer and "
                                        "export again.")),
              1);

    // A file whose dashes are all cut says nothing about them.
    f.importFile("plain.svg", R"(<svg viewBox="0 0 100 50" width="100mm"><rect width="20" height="20" fill="red"/>)"
                              R"(<line x1="30" y1="40" x2="100" y2="40" stroke="#000" stroke-dasharray="5 5"/></svg>)");
    const std::vector<QString> after = f.consoleTexts();
    EXPECT_EQ(std::count_if(after.begin(), after.end(),
                            [](const QString& text) { return text.contains(QStringLiteral("dashed line")); }),
              1);
}

TEST(SVGImport, FilesThatCannotBeImportedChangeNothing)
{
    ImportFixture f;
    f.design({f.item(0, 0, 10, 10)});
    const Document before = f.app.document();
    const std::size_t stepsBefore = f.undoSteps();

    const QString tooLarge = f.file("huge.svg", "<svg/>");
    ASSERT_TRUE(QFile::resize(tooLarge, SVGImport::maximumFileSize + 1));
    ASSERT_TRUE(QDir(f.folder.path()).mkdir("folder.svg"));

    const struct {
        QString path;
        QString error;
    } cases[] = {
        {f.folder.filePath("missing.svg"),
         QStringLiteral("The file \u201Cmissing.svg\u201D couldn\u2019t be opened. The system reported: No such file or directory.")},
        {f.folder.filePath("folder.svg"),
         QStringLiteral("The file \u201Cfolder.svg\u201D couldn\u2019t be opened. It is a folder, not a file.")},
        {tooLarge, QStringLiteral("The file \u201Chuge.svg\u201D is too large to import.")},
        {f.file("page.svg", "<html><body/></html>"), QStringLiteral("The file isn't an SVG (root element is <html>).")},
        {f.file("empty.svg", "<svg><text>a</text></svg>"),
         SVGImporter::ImportError::noGeometry(1).sentence()},
    };
    for (const auto& c : cases) {
        f.app.setLastError(std::nullopt);
        SVGImport(f.app).importSVG(c.path);
        EXPECT_EQ(f.app.lastError(), c.error) << c.path.toStdString();
    }
    SVGImport(f.app).importSVG(f.file("broken.svg", "<svg><rect>"));
    EXPECT_TRUE(f.app.lastError().value_or("").startsWith("The file isn't valid SVG/XML: "));

    EXPECT_EQ(f.app.document(), before);
    EXPECT_EQ(f.undoSteps(), stepsBefore);
    EXPECT_TRUE(f.consoleTexts().empty());
}

TEST(SVGImport, OnlyTheLastExtensionLeavesTheName)
{
    ImportFixture f;
    f.design({});
    f.importFile("my.logo.svg", logo);
    EXPECT_EQ(f.itemAt(0).name, "my.logo engrave");
    EXPECT_EQ(f.app.document().groupName(*f.itemAt(0).groupID), "my.logo");
}

TEST(SVGImport, TheMascotComesFromTheApplicationsResources)
{
    ImportFixture f;
    f.design({});
    const Document before = f.app.document();

    const auto lookup = [](std::optional<QByteArray> bytes) {
        return ResourceLookup([bytes](const QString& name) {
            EXPECT_EQ(name, "KestrelcutMascot.svg");
            return bytes;
        });
    };
    SVGImport(f.app, lookup(std::nullopt)).addMascotDesign();
    EXPECT_EQ(f.app.document(), before) << "a missing drawing does nothing";
    EXPECT_EQ(f.app.lastError(), std::nullopt);

    SVGImport(f.app, lookup(QByteArray("<svg><path"))).addMascotDesign();
    EXPECT_EQ(f.app.document(), before);
    EXPECT_TRUE(f.app.lastError().value_or("").startsWith("The file isn't valid SVG/XML: "));

    // The drawing the application ships.
    QFile shipped(QStringLiteral(KC_TEST_DATA_DIR "/../../resources/KestrelcutMascot.svg"));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    f.app.setLastError(std::nullopt);
    SVGImport(f.app, lookup(shipped.readAll())).addMascotDesign();
    const Document& design = f.app.document();
    ASSERT_GE(design.items.size(), 2u);
    EXPECT_EQ(design.items.front().name, "KestrelcutMascot engrave");
    EXPECT_EQ(design.groupName(*design.items.front().groupID), "KestrelcutMascot");
    EXPECT_EQ(f.app.lastError(), std::nullopt);
    for (const JobItem& item : design.items) {
        EXPECT_EQ(f.layerOf(item).mode, LayerMode::fill) << item.name.toStdString() << ": the mascot is filled outlines";
        EXPECT_LE(item.x + item.width, f.app.profile().workWidth);
        EXPECT_LE(item.y + item.height, f.app.profile().workHeight);
    }
}

} // namespace
} // namespace kc
