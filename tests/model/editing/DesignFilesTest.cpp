#include "LaserCore/base/UuidText.h"
#include "LaserCore/base/WorkerThreads.h"
#include "LaserCore/document/DocumentFile.h"
#include "LaserCore/document/DocumentJson.h"
#include "LaserCore/gcode/GCodeGenerator.h"
#include "app/model/core/FormatDuration.h"
#include "app/model/editing/Arrangement.h"
#include "app/model/editing/ClearAndHistory.h"
#include "app/model/editing/DesignFiles.h"
#include "app/model/editing/Selection.h"
#include "app/model/editing/SVGImportQueue.h"
#include "app/model/editing/SheetFilter.h"
#include "app/model/editing/UnsavedWork.h"
#include "tests/model/editing/EditingFixture.h"
#include "tests/support/ClaimedPictures.h"
#include "tests/support/CutShortPicture.h"
#include "tests/support/PoolHold.h"
#include "tests/support/WaitUntil.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <unistd.h>

namespace kc {
namespace {

using test::EditingFixture;
using test::makeLayer;
using test::shapeAt;

Document makeDesign(std::vector<Layer> layers, std::vector<JobItem> items)
{
    Document design;
    design.layers = std::move(layers);
    design.items = std::move(items);
    return design;
}

// Answers the open question with `answer` and remembers what was asked.
class FakeFileDialogs : public FileDialogs {
public:
    std::optional<QUrl> answer;
    std::vector<Question> asked;

    void chooseFileToOpen(const Question& question, Chosen chosen) override
    {
        asked.push_back(question);
        chosen(answer);
    }
    void chooseFileToSave(const Question& question, Chosen chosen) override
    {
        asked.push_back(question);
        chosen(answer);
    }
};

QByteArray pngBytes()
{
    QImage image(8, 4, QImage::Format_RGB32);
    image.fill(Qt::gray);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

const QByteArray drawing = R"(<svg xmlns="http://www.w3.org/2000/svg" width="20mm" height="10mm" viewBox="0 0 20 10">)"
                           R"(<rect width="20" height="10" fill="red"/></svg>)";

struct FilesFixture : EditingFixture, ::testing::Test {
    QTemporaryDir folder;

    QUrl file(const QString& name, const QByteArray& bytes)
    {
        const QString path = folder.filePath(name);
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            ADD_FAILURE() << "could not write " << path.toStdString();
        return QUrl::fromLocalFile(path);
    }

    QUrl saved(const QString& name, const Document& design)
    {
        const QString path = folder.filePath(name);
        DocumentFile::save(design, path);
        return QUrl::fromLocalFile(path);
    }

    QByteArray bytesOf(const QUrl& url) const
    {
        QFile in(url.toLocalFile());
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }

    QString lastConsoleLine() const { return app.console().empty() ? QString() : app.console().back().text; }

    DesignFiles files() { return DesignFiles(app); }

    // The file operations, each waited for: design files are read and written off the UI thread.
    void settle(const std::function<void(std::function<void()>)>& start)
    {
        bool finished = false;
        start([&finished] { finished = true; });
        ASSERT_TRUE(test::waitUntil([&finished] { return finished; }));
    }
    void openFile(const QUrl& url) { settle([&](auto done) { files().openFile(url, done); }); }
    void importProject(const QUrl& url) { settle([&](auto done) { files().importProject(url, done); }); }
    void openPendingInstead() { settle([&](auto done) { files().openPendingInstead(done); }); }
    void addPendingToDesign() { settle([&](auto done) { files().addPendingToDesign(done); }); }
    bool saveProject(const QUrl& url)
    {
        bool written = false;
        settle([&](auto done) { files().saveProject(url, [&written, done](bool saved) { written = saved; done(); }); });
        return written;
    }
};

// A saved design of two items on a line layer of its own.
Document savedDesign()
{
    Document design;
    design.layers = {makeLayer(QStringLiteral("Scoring"), LayerMode::line)};
    design.items = {shapeAt(design.layers[0].id, 10, 10, 5, 5, QStringLiteral("a")),
                    shapeAt(design.layers[0].id, 20, 10, 5, 5, QStringLiteral("b"))};
    return design;
}

TEST(DesignFilesTypes, OpenQuestionOffersEveryKindThenEachKind)
{
    const FileDialogs::Question question = DesignFiles::openQuestion();
    EXPECT_EQ(question.message, "Choose a saved design, a photo, or an SVG");
    ASSERT_EQ(question.nameFilters.size(), 10);
    EXPECT_TRUE(question.nameFilters[0].endsWith(
        "(*.laserjob *.svg *.png *.jpg *.jpeg *.heic *.heif *.tif *.tiff *.bmp *.gif *.webp)"));
    EXPECT_EQ(question.nameFilters[1], "Kestrelcut design (*.laserjob)");
    EXPECT_EQ(question.nameFilters[2], "SVG image (*.svg)");
    EXPECT_EQ(DesignFiles::exportGCodeQuestion().nameFilters, QStringList{"G-code (*.gcode)"});
    EXPECT_EQ(DesignFiles::exportGCodeQuestion().proposedName, "job.gcode");
    EXPECT_EQ(DesignFiles::saveDesignQuestion().proposedName, "Untitled.laserjob");
    EXPECT_EQ(DesignFiles::saveDesignQuestion().defaultSuffix, "laserjob");
}

TEST(DesignFilesTypes, SecondsAsTheConsoleSaysThem)
{
    EXPECT_EQ(formatDuration(303), "5 min 3 s");
    EXPECT_EQ(formatDuration(59.4), "59 s");
}

using DesignFilesTest = FilesFixture;

TEST_F(DesignFilesTest, ExtensionsAreRoutedWithoutRegardToCase)
{
    struct Case {
        QString name;
        QByteArray bytes;
        std::size_t items; // after opening onto an empty bed
        bool becomesTheDesignFile;
        QString error;
    };
    const QByteArray designBytes = DocumentJson::encode(savedDesign());
    const std::vector<Case> cases{
        {"Plan.LASERJOB", designBytes, 2, true, {}},
        {"Plan.laserjob", designBytes, 2, true, {}},
        {"Logo.SVG", drawing, 1, false, {}},
        {"photo.PnG", pngBytes(), 1, false, {}},
        {"no-extension", pngBytes(), 1, false, {}},
        {"notes.png", "plain text", 0, false, "Couldn't open that image."},
        {"cut-short.png", test::cutShortPicture("PNG"), 0, false, "Couldn't open that image."},
        {"broken.laserjob", "{", 0, false,
         "Couldn't open that file. The file is not valid JSON (unterminated object at character 1)."},
    };
    for (const Case& c : cases) {
        this->design({});
        app.setFileURL(std::nullopt);
        app.setLastError(std::nullopt);
        const QUrl url = file(c.name, c.bytes);
        openFile(url);
        // Drawings are read off the UI thread and placed when they are ready.
        ASSERT_TRUE(test::waitUntil([this] { return SVGImportQueue::of(app).waiting() == 0; }));
        // The cancelled "Importing" notice ends on the event loop's next turn.
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(app.document().items.size(), c.items) << c.name.toStdString();
        EXPECT_EQ(app.fileURL() == url, c.becomesTheDesignFile) << c.name.toStdString();
        EXPECT_EQ(app.lastError().value_or(QString()), c.error) << c.name.toStdString();
    }
    openFile(QUrl::fromLocalFile(folder.filePath("gone.png")));
    EXPECT_EQ(app.lastError(), "Couldn't open that image.");

    // A picture over the limit is refused unread (the file is sparse: it takes no disk).
    app.setLastError(std::nullopt);
    const QUrl huge = file("huge.png", pngBytes());
    ASSERT_TRUE(QFile(huge.toLocalFile()).resize(DesignFiles::maximumPictureSize + 1));
    openFile(huge);
    EXPECT_EQ(app.lastError(), "Couldn't open that image.");
    EXPECT_TRUE(app.document().items.empty());
}

TEST_F(DesignFilesTest, AFileThatCannotBeOpenedIsSaidSoEvenOnAFullBed)
{
    // Named on the command line or handed over by the desktop, a file may be gone or no file at
    // all; the sentence is that of File ▸ Open, and a full bed asks nothing first.
    struct Case {
        QString name;
        bool fullBed;
        QString error;
    };
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("Folder.laserjob")));
    const QString gone = QStringLiteral(
        "Couldn't open that file. The design \u201CGone.laserjob\u201D couldn\u2019t be opened. The system reported: No "
        "such file or directory.");
    const std::vector<Case> cases{
        {"Gone.laserjob", false, gone},
        {"Gone.laserjob", true, gone},
        {"Folder.laserjob", true,
         QStringLiteral("Couldn't open that file. The design \u201CFolder.laserjob\u201D couldn\u2019t be opened. It is a "
                        "folder, not a file.")},
        {"gone.png", true, "Couldn't open that image."},
    };
    for (const Case& c : cases) {
        design(c.fullBed ? std::vector<JobItem>{item(0, 0, 10, 10)} : std::vector<JobItem>{});
        app.setLastError(std::nullopt);
        openFile(QUrl::fromLocalFile(folder.filePath(c.name)));
        EXPECT_EQ(app.lastError().value_or(QString()), c.error) << c.name.toStdString();
        EXPECT_EQ(app.pendingDesignFile(), std::nullopt) << c.name.toStdString();
        EXPECT_EQ(app.document().items.size(), c.fullBed ? 1u : 0u) << c.name.toStdString();
    }
}

TEST_F(DesignFilesTest, ADesignOpenedOnAnEmptyBedReplacesItAndUndoBringsTheOldOneBack)
{
    const std::vector<Layer> before{makeLayer(QStringLiteral("Mine"), LayerMode::fill)};
    design({}, before);
    app.setSelection(QUuid::createUuid());
    const QUrl url = saved(QStringLiteral("Plan.laserjob"), savedDesign());

    openFile(url);
    EXPECT_EQ(app.document(), DocumentFile::open(url.toLocalFile()));
    EXPECT_EQ(app.document().items.size(), 2u);
    EXPECT_EQ(app.fileURL(), url);
    EXPECT_EQ(app.selection(), std::nullopt);
    EXPECT_EQ(app.pendingDesignFile(), std::nullopt);

    app.undo();
    EXPECT_EQ(app.document().layers, before);
    EXPECT_TRUE(app.document().items.empty());
}

// Opening the file a design was saved to over that design: the points read equal the design's, and
// the design opened shares them with the step that brings the old one back.
TEST_F(DesignFilesTest, ADesignOpenedOverItselfSharesItsPointsWithTheDesignItReplaced)
{
    const auto pointsOf = [](const JobItem& item) -> const PolylineList& {
        return std::get<ShapeContent>(item.content).paths;
    };
    Document plan = savedDesign();
    std::get<ShapeContent>(plan.items[1].content).paths = Shapes::ellipse(1, 1, 12);
    design(plan.items, plan.layers);
    const QUrl url = saved(QStringLiteral("Plan.laserjob"), app.document());
    clock.advance(std::chrono::seconds(1));
    Document changed = app.document();
    changed.items[1].content = ShapeContent{Shapes::rectangle(1, 1)};
    app.setDocument(changed);
    clock.advance(std::chrono::seconds(1));

    openFile(url);
    openPendingInstead();
    ASSERT_EQ(app.document(), DocumentFile::open(url.toLocalFile()));
    const DesignSnapshot& replaced = app.undoStack().back();
    EXPECT_TRUE(pointsOf(app.document().items[0]).sharesWith(pointsOf(replaced.item(0))));
    EXPECT_FALSE(pointsOf(app.document().items[1]).sharesWith(pointsOf(replaced.item(1))))
        << "the ellipse read is not the rectangle it replaced";
    app.undo();
    EXPECT_EQ(app.document(), changed);
}

// A design holding three GIFs of 35 bytes that each claim 16000 × 16000 pixels.
TEST_F(DesignFilesTest, ADesignWithPicturesTooLargeToDecodeOpensAndSaysWhyTheyAreBlank)
{
    QByteArray gif = QByteArray("GIF89a\x80\x3E\x80\x3E\x00\x00\x00\x2C\x00\x00\x00\x00\x80\x3E\x80\x3E\x00\x08\x0A", 25);
    gif += QByteArray(10, '\x00');
    const Layer& photo = Document::defaultLayers()[2];
    std::vector<JobItem> items;
    for (int n = 1; n <= 3; ++n) {
        JobItem bomb = shapeAt(photo.id, 10.0 * n, 10, 8, 8, QStringLiteral("Bomb %1").arg(n));
        bomb.content = ImageContent{gif, {}};
        items.push_back(bomb);
    }
    JobItem fine = shapeAt(photo.id, 50, 10, 8, 4, QStringLiteral("Fine"));
    fine.content = ImageContent{pngBytes(), {}};
    items.insert(items.begin(), fine);
    const QUrl bombs = saved(QStringLiteral("Bombs.laserjob"), makeDesign(Document::defaultLayers(), items));

    design({});
    openFile(bombs);
    EXPECT_EQ(app.document().items.size(), 4u) << "the design opens, its pictures left blank";
    EXPECT_EQ(app.lastError(), QStringLiteral("3 pictures in this design can\u2019t be shown or burned. The first, "
                                              "\u201CBomb 1\u201D, is 16000 \u00D7 16000 pixels, larger than the 128 "
                                              "megapixels Kestrelcut can open."));

    app.setLastError(std::nullopt);
    items.resize(2);
    importProject(saved(QStringLiteral("One.laserjob"), makeDesign(Document::defaultLayers(), items)));
    EXPECT_EQ(app.lastError(), QStringLiteral("The picture \u201CBomb 1\u201D is 16000 \u00D7 16000 pixels, larger "
                                              "than the 128 megapixels Kestrelcut can open. It can\u2019t be shown "
                                              "or burned."));

    app.setLastError(std::nullopt);
    JobItem phone = shapeAt(photo.id, 70, 10, 8, 6, QStringLiteral("Phone"));
    phone.content = ImageContent{test::flatJpeg({QSize(16320, 12240)}), {}};
    importProject(saved(QStringLiteral("Fine.laserjob"), makeDesign(Document::defaultLayers(), {fine, phone})));
    EXPECT_EQ(app.lastError(), std::nullopt) << "pictures within the budget and JPEGs read scaled say nothing";
    EXPECT_EQ(std::get<ImageContent>(app.document().items.back().content),
              std::get<ImageContent>(phone.content)) << "the JPEG comes back as it was saved";

    // A JPEG that a baseline JPEG of its size would open says what keeps it out and what to do.
    JobItem progressive = shapeAt(photo.id, 90, 10, 8, 6, QStringLiteral("Progressive"));
    progressive.content = ImageContent{test::progressiveJpegClaiming(16320, 12240), {}};
    app.setLastError(std::nullopt);
    importProject(saved(QStringLiteral("Progressive.laserjob"),
                                makeDesign(Document::defaultLayers(), {fine, progressive})));
    EXPECT_EQ(app.lastError(), QStringLiteral("The picture “Progressive” is 16320 × 12240 pixels, and a progressive "
                                              "JPEG that size can’t be read in parts. It can’t be shown or burned. "
                                              "Save it as a baseline JPEG, or at 128 megapixels or less."));
    app.setLastError(std::nullopt);
    importProject(saved(QStringLiteral("Both.laserjob"),
                                makeDesign(Document::defaultLayers(), {progressive, items[1]})));
    EXPECT_EQ(app.lastError(), QStringLiteral("2 pictures in this design can’t be shown or burned. The first, "
                                              "“Progressive”, is 16320 × 12240 pixels, and a progressive JPEG that "
                                              "size can’t be read in parts. Save it as a baseline JPEG, or at 128 "
                                              "megapixels or less."));
}

// A design saved with a picture that no longer decodes still opens: the picture stays in the
// design (the canvas shows it crossed out), and the burn refuses it by name.
TEST_F(DesignFilesTest, ADesignHoldingAnUnreadablePictureStillOpens)
{
    JobItem broken = shapeAt(Document::defaultLayers()[2].id, 10, 10, 30, 20, QStringLiteral("Broken"));
    broken.content = ImageContent{test::cutShortPicture("PNG"), {}};
    const Document withBroken = makeDesign(Document::defaultLayers(), {broken});

    design({});
    openFile(saved(QStringLiteral("Broken.laserjob"), withBroken));
    EXPECT_EQ(app.document(), withBroken);
    EXPECT_EQ(app.lastError(), std::nullopt);

    files().exportGCode(QUrl::fromLocalFile(folder.filePath("job.gcode")));
    ASSERT_TRUE(test::waitUntil([&] { return app.lastError().has_value(); }));
    EXPECT_EQ(app.lastError(), QStringLiteral("Couldn't read the image “Broken”."));
    EXPECT_FALSE(QFile::exists(folder.filePath("job.gcode")));
}

TEST_F(DesignFilesTest, ADesignOpenedOnAFullBedWaitsForTheAnswer)
{
    enum class Answer { instead, add, cancel };
    struct Case {
        Answer answer;
        bool deleteFirst;
        std::size_t items;
        bool becomesTheDesignFile;
        QString error;
    };
    const std::vector<Case> cases{
        {Answer::instead, false, 2, true, {}},
        {Answer::add, false, 3, false, {}},
        {Answer::cancel, false, 1, false, {}},
        {Answer::instead, true, 1, false, QStringLiteral("Couldn't open that file. The design \u201CPlan.laserjob\u201D couldn\u2019t be opened. The system reported: No such file or directory.")},
        {Answer::add, true, 1, false, QStringLiteral("Couldn't open that file. The design \u201CPlan.laserjob\u201D couldn\u2019t be opened. The system reported: No such file or directory.")},
    };
    for (const Case& c : cases) {
        design({item(0, 0, 10, 10)});
        const QUuid selected = idAt(0);
        app.setSelection(selected);
        app.setFileURL(std::nullopt);
        app.setLastError(std::nullopt);
        const QUrl url = saved(QStringLiteral("Plan.laserjob"), savedDesign());

        openFile(url);
        EXPECT_EQ(app.pendingDesignFile(), url);
        ASSERT_EQ(app.document().items.size(), 1u);
        EXPECT_EQ(app.selection(), selected);

        if (c.deleteFirst)
            QFile::remove(url.toLocalFile());
        switch (c.answer) {
        case Answer::instead: openPendingInstead(); break;
        case Answer::add: addPendingToDesign(); break;
        case Answer::cancel: files().cancelPending(); break;
        }
        const int index = int(&c - cases.data());
        EXPECT_EQ(app.pendingDesignFile(), std::nullopt) << index;
        EXPECT_EQ(app.document().items.size(), c.items) << index;
        EXPECT_EQ(app.fileURL() == url, c.becomesTheDesignFile) << index;
        EXPECT_EQ(app.lastError().value_or(QString()), c.error) << index;
        if (c.answer == Answer::cancel) {
            EXPECT_EQ(app.selection(), selected);
        }
    }
}

TEST_F(DesignFilesTest, ImportedLayersJoinTheirNamesakesOfTheSameMode)
{
    const std::vector<Layer> current{makeLayer("Engrave", LayerMode::fill, 40, 2000),
                                     makeLayer("Cut / score", LayerMode::line, 100, 300)};
    design({shapeAt(current[0].id, 0, 0, 5, 5)}, current);

    Layer sameName = makeLayer("Engrave", LayerMode::fill, 90, 100);
    Layer otherMode = makeLayer("Cut / score", LayerMode::fill);
    Layer collides = makeLayer("Photo", LayerMode::image);
    collides.id = current[1].id;
    Document imported;
    imported.layers = {sameName, otherMode, collides};
    imported.items = {shapeAt(sameName.id, 1, 1, 5, 5), shapeAt(otherMode.id, 2, 2, 5, 5),
                      shapeAt(collides.id, 3, 3, 5, 5), shapeAt(QUuid::createUuid(), 4, 4, 5, 5)};
    importProject(saved("Parts.laserjob", imported));

    const Document& result = app.document();
    ASSERT_EQ(result.layers.size(), 4u);
    EXPECT_EQ(result.layers[0], current[0]) << "the existing layer keeps its settings";
    EXPECT_EQ(result.layers[1], current[1]);
    EXPECT_EQ(result.layers[2], otherMode);
    EXPECT_EQ(result.layers[3].name, "Photo");
    EXPECT_NE(result.layers[3].id, current[1].id);
    ASSERT_EQ(result.items.size(), 5u);
    EXPECT_EQ(result.items[1].layerID, current[0].id);
    EXPECT_EQ(result.items[2].layerID, otherMode.id);
    EXPECT_EQ(result.items[3].layerID, result.layers[3].id);
    EXPECT_EQ(result.items[4].layerID, imported.items[3].layerID) << "an unknown layer id is kept";
    EXPECT_EQ(Selection::selectedIDs(app), ids({1, 2, 3, 4}));
    EXPECT_EQ(lastConsoleLine(), "Added Parts: 4 objects.");
}

TEST_F(DesignFilesTest, EachImportIsAFreshCopy)
{
    design({});
    const QUuid group = QUuid::createUuid();
    const Layer& fill = Document::defaultLayers()[0];
    Document imported;
    imported.layers = Document::defaultLayers();
    JobItem circle = shapeAt(fill.id, 0, 0, 20, 20, "circle", group);
    JobItem text = shapeAt(fill.id, 0, 0, 20, 5, "text", group);
    text.content = TextContent{QStringLiteral("Hi"), QStringLiteral("Helvetica")};
    text.textStyle.onPath = TextPath{};
    text.textStyle.onPath->shapeID = circle.id;
    imported.items = {circle, text};
    imported.groupNames = std::map<QString, QString>{{UuidText::canonical(group), QStringLiteral("Badge")}};
    const QUrl url = saved("Badge.laserjob", imported);

    importProject(url);
    clock.advance(std::chrono::seconds(1));
    importProject(url);

    const Document& result = app.document();
    ASSERT_EQ(result.items.size(), 4u);
    EXPECT_EQ(result.layers, Document::defaultLayers());
    QSet<QUuid> seen{circle.id, text.id, group};
    for (const JobItem& copy : result.items) {
        EXPECT_FALSE(seen.contains(copy.id));
        seen.insert(copy.id);
    }
    for (std::size_t first : {0u, 2u}) {
        const JobItem& shape = result.items[first];
        const JobItem& label = result.items[first + 1];
        ASSERT_TRUE(shape.groupID);
        EXPECT_NE(*shape.groupID, group);
        EXPECT_EQ(label.groupID, shape.groupID);
        EXPECT_EQ(label.textStyle.onPath->shapeID, shape.id) << "text follows its own copy of the shape";
        ASSERT_TRUE(result.groupNames);
        EXPECT_EQ(result.groupNames->at(UuidText::canonical(*shape.groupID)), "Badge");
    }
    EXPECT_NE(result.items[0].groupID, result.items[2].groupID);
    EXPECT_EQ(result.groupNames->size(), 2u);
}

TEST_F(DesignFilesTest, TheConsoleCountsTheAddedObjects)
{
    design({});
    const Layer& fill = Document::defaultLayers()[0];
    const std::vector<std::pair<std::vector<JobItem>, QString>> cases{
        {{shapeAt(fill.id, 0, 0, 5, 5)}, "Added Tag: 1 object."},
        {{}, "Added Tag: 0 objects."},
    };
    for (const auto& [items, line] : cases) {
        importProject(saved("Tag.laserjob", makeDesign(Document::defaultLayers(), items)));
        EXPECT_EQ(lastConsoleLine(), line);
    }
    const std::size_t lines = app.console().size();
    importProject(file("Tag.laserjob", "not json"));
    EXPECT_EQ(app.lastError(), "Couldn't open that file. The file is not valid JSON (illegal value at character 0).");
    EXPECT_EQ(app.console().size(), lines);
}

// A design may hold as many objects as the window works through: a file beyond that is refused
// with a sentence, and so is an addition that would take the design past it.
TEST_F(DesignFilesTest, DesignsBeyondTheCountsOfADesignAreRefusedWithASentence)
{
    const DocumentJson::Limits limits;
    QByteArray layers = R"({"items":[],"layers":[)";
    for (qsizetype index = 0; index <= limits.maximumLayers; ++index) {
        layers += (index > 0 ? "," : "");
        layers += R"({"id":")" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces)
            + R"(","mode":"line","name":"L","powerPercent":50,"speed":1000})";
    }
    layers += "]}";
    design({});
    openFile(file("Layers.laserjob", layers));
    EXPECT_EQ(app.lastError(), QStringLiteral("Couldn't open that file. The design holds more than %1 layers, more than "
                                              "Kestrelcut can open. The problem is at layers.")
                                   .arg(limits.maximumLayers));
    EXPECT_TRUE(app.document().items.empty());

    const Layer& fill = Document::defaultLayers()[0];
    std::vector<JobItem> full;
    for (qsizetype index = 0; index < limits.maximumItems; ++index)
        full.push_back(shapeAt(fill.id, double(index % 300), double(index / 300 % 300), 1, 1));
    design(full);
    app.setLastError(std::nullopt);
    importProject(saved("Tag.laserjob", makeDesign(Document::defaultLayers(), {shapeAt(fill.id, 0, 0, 5, 5)})));
    EXPECT_EQ(app.lastError(), QStringLiteral("Couldn't add \u201CTag\u201D: the design would hold more than %1 objects, "
                                              "more than Kestrelcut can work with.")
                                   .arg(limits.maximumItems));
    EXPECT_EQ(qsizetype(app.document().items.size()), limits.maximumItems);
}

TEST_F(DesignFilesTest, AFailedSaveKeepsTheDesignFileAndTheOldFile)
{
    design({item(0, 0, 10, 10)});
    const QUrl first = QUrl::fromLocalFile(folder.filePath("First.laserjob"));
    saveProject(first);
    ASSERT_EQ(app.fileURL(), first);
    const QByteArray old = bytesOf(first);
    EXPECT_EQ(DocumentFile::open(first.toLocalFile()), app.document());

    design({item(5, 5, 10, 10)});
    file("plain", "a file, not a folder");
    std::vector<QString> destinations{folder.filePath("missing/Plan.laserjob"), folder.filePath("plain/Plan.laserjob")};
    QDir(folder.path()).mkdir("locked");
    const QString lockedOld = folder.filePath("locked/Plan.laserjob");
    DocumentFile::save(Document{}, lockedOld);
    QFile::setPermissions(folder.filePath("locked"), QFile::ReadOwner | QFile::ExeOwner);
    if (geteuid() != 0) // the superuser writes into read-only folders
        destinations.push_back(lockedOld);
    for (const QString& path : destinations) {
        app.setLastError(std::nullopt);
        saveProject(QUrl::fromLocalFile(path));
        EXPECT_TRUE(app.lastError().value_or(QString()).startsWith("Couldn't save: The design couldn\u2019t be saved as"))
            << path.toStdString();
        EXPECT_EQ(app.fileURL(), first);
    }
    EXPECT_EQ(bytesOf(first), old);
    EXPECT_EQ(DocumentFile::open(lockedOld), Document{});
    QFile::setPermissions(folder.filePath("locked"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    JobItem broken = item(0, 0, 10, 10);
    broken.x = std::numeric_limits<double>::quiet_NaN();
    design({broken});
    EXPECT_FALSE(saveProject(QUrl::fromLocalFile(folder.filePath("Second.laserjob"))));
    EXPECT_TRUE(app.lastError().value_or(QString()).startsWith("Couldn't save: ")) << app.lastError()->toStdString();
    EXPECT_GT(app.lastError()->size(), QString("Couldn't save: ").size() + 10);
    EXPECT_EQ(app.fileURL(), first);
    EXPECT_FALSE(QFile::exists(folder.filePath("Second.laserjob")));
}

TEST_F(DesignFilesTest, SVGExportWritesTheDesignOrTheSelection)
{
    design({item(0, 0, 10, 10), item(20, 20, 10, 10)});
    const QUrl all = QUrl::fromLocalFile(folder.filePath("all.svg"));
    const QUrl none = QUrl::fromLocalFile(folder.filePath("none.svg"));
    files().exportSVG(all, false);
    files().exportSVG(none, true);
    EXPECT_EQ(bytesOf(all).count("<path "), 2);
    EXPECT_FALSE(bytesOf(none).contains("<g "));
    EXPECT_TRUE(bytesOf(none).endsWith("</svg>\n"));
    EXPECT_EQ(app.fileURL(), std::nullopt);
    EXPECT_EQ(app.lastError(), std::nullopt);

    files().exportSVG(QUrl::fromLocalFile(folder.filePath("missing/x.svg")), false);
    EXPECT_TRUE(app.lastError().value_or(QString()).startsWith("Couldn't save the SVG: The file \u201Cx.svg\u201D"));

    EXPECT_EQ(DesignFiles::exportSVGQuestion(app).proposedName, "Design.svg");
    app.setFileURL(QUrl::fromLocalFile("/somewhere/Keyring.laserjob"));
    EXPECT_EQ(DesignFiles::exportSVGQuestion(app).proposedName, "Keyring.svg");
}

TEST_F(DesignFilesTest, GCodeExportWritesTheShownSheet)
{
    JobItem first = item(10, 10, 10, 10);
    first.sheet = 1;
    JobItem second = item(50, 50, 10, 10);
    second.sheet = 2;
    design({first, second});
    app.setSheetFilter(2);
    const QUrl url = QUrl::fromLocalFile(folder.filePath("job.gcode"));
    const std::size_t lines = app.console().size();
    files().exportGCode(url);
    ASSERT_TRUE(test::waitUntil([&] { return app.console().size() > lines; }));

    GCodeGenerator generator(app.profile());
    const GeneratedJob job = generator.generate(sheetFilteredDocument(app));
    EXPECT_NE(job.fileContents(), generator.generate(app.document()).fileContents());
    EXPECT_EQ(bytesOf(url), job.fileContents());
    EXPECT_TRUE(bytesOf(url).endsWith("\n"));
    EXPECT_FALSE(bytesOf(url).endsWith("\n\n"));
    EXPECT_EQ(lastConsoleLine(), QStringLiteral("Saved G-code to job.gcode (%1 lines, about %2)")
                                     .arg(job.lines.size())
                                     .arg(formatDuration(job.estimatedSeconds)));
    EXPECT_EQ(app.lastError(), std::nullopt);
}

TEST_F(DesignFilesTest, AGenerationFailureWritesNothing)
{
    design({});
    const QUrl url = QUrl::fromLocalFile(folder.filePath("job.gcode"));
    const std::size_t lines = app.console().size();
    files().exportGCode(url);
    ASSERT_TRUE(test::waitUntil([&] { return app.lastError().has_value(); }));
    EXPECT_FALSE(QFile::exists(url.toLocalFile()));
    EXPECT_EQ(app.console().size(), lines);

    design({item(10, 10, 10, 10)});
    app.setLastError(std::nullopt);
    files().exportGCode(QUrl::fromLocalFile(folder.filePath("missing/job.gcode")));
    ASSERT_TRUE(test::waitUntil([&] { return app.lastError().has_value(); }));
    EXPECT_TRUE(app.lastError().value_or(QString()).startsWith("The file \u201Cjob.gcode\u201D couldn\u2019t be written."));
    EXPECT_EQ(app.console().size(), lines);
}

// Generating a large design takes seconds: the export returns at once and the job is made on the
// worker threads. With every one of them held, the call still returns, and nothing is written
// until a thread is free.
TEST_F(DesignFilesTest, GCodeExportRunsOffTheWindowThread)
{
    design({item(10, 10, 10, 10)});
    test::PoolHold hold(WorkerThreads::pool());
    const QUrl url = QUrl::fromLocalFile(folder.filePath("job.gcode"));
    const std::size_t lines = app.console().size();
    files().exportGCode(url);
    QCoreApplication::processEvents();
    EXPECT_FALSE(QFile::exists(url.toLocalFile()));
    EXPECT_EQ(app.console().size(), lines);

    hold.release();
    ASSERT_TRUE(test::waitUntil([&] { return app.console().size() > lines; }));
    EXPECT_TRUE(lastConsoleLine().startsWith(QStringLiteral("Saved G-code to job.gcode (")));
    EXPECT_EQ(bytesOf(url), GCodeGenerator(app.profile()).generate(app.document()).fileContents());
    EXPECT_EQ(app.lastError(), std::nullopt);
    WorkerThreads::pool().waitForDone();
}

TEST_F(DesignFilesTest, TheOpenDialogOpensWhatIsChosen)
{
    design({});
    const Document before = app.document();
    const std::size_t steps = undoSteps();
    FakeFileDialogs dialogs;
    files().chooseAndOpenFile(dialogs);
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].message, "Choose a saved design, a photo, or an SVG");
    EXPECT_EQ(app.document(), before);
    EXPECT_EQ(undoSteps(), steps);

    dialogs.answer = file("Logo.svg", drawing);
    files().chooseAndOpenFile(dialogs);
    ASSERT_TRUE(test::waitUntil([this] { return SVGImportQueue::of(app).waiting() == 0; }));
    // The cancelled "Importing" notice ends on the event loop's next turn.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(app.document().items.size(), 1u);
}

// The window's changed mark and Quit's question follow the design against the one last saved or
// opened: undo and redo back to it leave nothing unsaved.
TEST_F(DesignFilesTest, UnsavedChangesFollowSavingOpeningUndoAndRedo)
{
    const auto unsaved = [this] { return UnsavedWork::asksBeforeQuit(app); };
    const auto marked = [this] { return UnsavedWork::showsChanged(app); };
    EXPECT_FALSE(marked()) << "a fresh bed";
    EXPECT_EQ(UnsavedWork::designName(app), "Untitled");

    design({item(0, 0, 10, 10)});
    EXPECT_TRUE(unsaved());
    EXPECT_TRUE(marked());
    EXPECT_EQ(UnsavedWork::quitQuestion(app), "Save changes to \u201cUntitled\u201d before quitting?");

    const QUrl plan = QUrl::fromLocalFile(folder.filePath("Plan.laserjob"));
    ASSERT_TRUE(saveProject(plan));
    EXPECT_FALSE(unsaved());
    EXPECT_FALSE(marked());
    EXPECT_EQ(UnsavedWork::designName(app), "Plan.laserjob");

    design({item(5, 5, 10, 10)});
    EXPECT_TRUE(unsaved());
    app.undo();
    EXPECT_FALSE(marked()) << "undone back to the saved design";
    app.undo();
    EXPECT_TRUE(marked()) << "undone past it, to the empty bed";
    app.redo();
    EXPECT_FALSE(marked()) << "redone to it";
    app.redo();
    EXPECT_TRUE(unsaved());

    // A save that fails leaves the changes unsaved.
    EXPECT_FALSE(saveProject(QUrl::fromLocalFile(folder.filePath("missing/Plan.laserjob"))));
    EXPECT_TRUE(unsaved());

    // An opened design is unchanged until it is edited; undo to the design before it is a change.
    const QUrl other = saved(QStringLiteral("Other.laserjob"), savedDesign());
    ClearAndHistory(app).clearNow();
    EXPECT_FALSE(unsaved()) << "a new design";
    EXPECT_FALSE(marked());
    clock.advance(std::chrono::seconds(1));
    openFile(other);
    EXPECT_FALSE(unsaved());
    EXPECT_EQ(UnsavedWork::designName(app), "Other.laserjob");
    app.undo();
    EXPECT_TRUE(marked()) << "the file's design is no longer the one shown";
    EXPECT_FALSE(unsaved()) << "but the bed is empty";

    // Emptying a saved design is a change the window marks, and nothing to ask about at Quit.
    clock.advance(std::chrono::seconds(1));
    openFile(other);
    design({});
    EXPECT_TRUE(marked());
    EXPECT_FALSE(unsaved());
}

TEST_F(DesignFilesTest, AFileTooLargeToOpenSaysSoInsteadOfTheGenericSentence)
{
    // Sparse files: they take no disk.
    design({});
    const QUrl enormous = file("Enormous.laserjob", "{}");
    ASSERT_TRUE(QFile(enormous.toLocalFile()).resize(DocumentFile::maximumSize + 1));
    openFile(enormous);
    EXPECT_EQ(app.lastError(), QStringLiteral("Couldn't open that file. The file \u201CEnormous.laserjob\u201D is too "
                                              "large to be a design."));
    EXPECT_TRUE(app.document().items.empty());
    EXPECT_EQ(app.fileURL(), std::nullopt);

    app.setLastError(std::nullopt);
    design({item(0, 0, 10, 10)});
    importProject(enormous);
    EXPECT_EQ(app.lastError(), QStringLiteral("Couldn't open that file. The file \u201CEnormous.laserjob\u201D is too "
                                              "large to be a design."));
    EXPECT_EQ(app.document().items.size(), 1u);
}

TEST_F(DesignFilesTest, AnEditMadeWhileTheDesignIsWrittenStaysUnsaved)
{
    design({item(0, 0, 10, 10)});
    const Document written = app.document();
    const QUrl plan = QUrl::fromLocalFile(folder.filePath("Plan.laserjob"));
    bool finished = false;
    {
        const test::PoolHold hold(WorkerThreads::pool()); // the save waits until the edit is made
        files().saveProject(plan, [&finished](bool) { finished = true; });
        design({item(0, 0, 10, 10), item(20, 0, 10, 10)});
    }
    ASSERT_TRUE(test::waitUntil([&finished] { return finished; }));
    EXPECT_EQ(app.fileURL(), plan);
    EXPECT_EQ(DocumentFile::open(plan.toLocalFile()), written) << "the file holds the design as it was asked for";
    EXPECT_TRUE(app.designModified()) << "the later edit is not in the file";
}

// However the design is edited while its save waits for a worker, the file holds the design as
// it was when Save was pressed, byte for byte as saving it there and then writes it, and the
// edits stay in the design and its history.
TEST_F(DesignFilesTest, EditsMadeWhileTheDesignIsWrittenLeaveTheFileAsItWasWhenSaveWasPressed)
{
    struct Case {
        const char* name;
        std::function<void(FilesFixture&)> edit;
    };
    const auto moveFirst = [](FilesFixture& f) {
        Selection(f.app).selectItems({f.idAt(0)});
        Arrangement(f.app).moveSelection(5, 0);
    };
    const Case cases[] = {
        {"a move recorded as a step", moveFirst},
        {"moves joined into one step",
         [&moveFirst](FilesFixture& f) {
             moveFirst(f);
             f.clock.advance(std::chrono::milliseconds(100));
             moveFirst(f);
         }},
        {"everything deleted",
         [](FilesFixture& f) {
             Selection(f.app).selectAll();
             ClearAndHistory(f.app).deleteSelection();
         }},
        {"undone past the press, then redone and moved",
         [&moveFirst](FilesFixture& f) {
             f.app.undo();
             f.app.redo();
             f.clock.advance(std::chrono::seconds(1));
             moveFirst(f);
         }},
        {"the design replaced", [](FilesFixture& f) { f.app.setDocument(Document{}); }},
    };
    for (const Case& c : cases) {
        std::vector<JobItem> items;
        for (int index = 0; index < 130; ++index)
            items.push_back(item(index % 10 * 12.0, index / 10 * 12.0, 10, 10, std::nullopt, QString::number(index)));
        design(items);
        const Document pressed = app.document();
        const QUrl plan = QUrl::fromLocalFile(folder.filePath("Plan.laserjob"));
        std::optional<bool> written;
        {
            const test::PoolHold hold(WorkerThreads::pool()); // the save waits until the edits are made
            files().saveProject(plan, [&written](bool ok) { written = ok; });
            c.edit(*this);
        }
        const Document edited = app.document();
        ASSERT_TRUE(test::waitUntil([&written] { return written.has_value(); })) << c.name;
        EXPECT_TRUE(*written) << c.name;
        EXPECT_EQ(bytesOf(plan), bytesOf(saved("Pressed.laserjob", pressed))) << c.name;
        EXPECT_EQ(app.document(), edited) << c.name;
        EXPECT_TRUE(app.designModified()) << c.name;

        clock.advance(std::chrono::seconds(1));
        Document next = app.document(); // once the save has let go of the design
        next.items.push_back(item(300, 200, 5, 5));
        app.setDocument(next);
        app.undo();
        EXPECT_EQ(app.document(), edited) << c.name;
        while (!app.undoStack().empty() && app.document() != pressed)
            app.undo();
        EXPECT_EQ(app.document(), pressed) << c.name << ": the history still holds the design as it was saved";
        clock.advance(std::chrono::seconds(1));
    }
}

} // namespace
} // namespace kc
