/*
 * Saves designs through DocumentFile, opens them again, and checks both the bytes on disk and the
 * sentences given on refusal. Committed fixtures pin the written text, and temporary folders take
 * whatever the tests write. The failing saves share one pattern: put known bytes in place, make
 * the save fail, then check that the bytes are unchanged and, in most cases, that the folder holds
 * just that one file. Errors come in different types: DocumentFile::Error for the file itself,
 * ReadError for its text, WriteError for a value that cannot be written, and TooLarge for a design
 * beyond the limits.
 */
#include "DocumentSamples.h"

#include "LaserCore/document/DocumentFile.h"
#include "LaserCore/document/DocumentJson.h"
#include "LaserCore/svg/SVGImporter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <limits>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace kc;

namespace {

// A file that cannot be opened is reported as a failure and yields empty bytes; the calling test
// goes on.
QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(path);
    return file.readAll();
}

// An assertion that fails here leaves this helper, not the test that called it.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(path);
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// The sample design as this program writes it, and pretty-printed as earlier versions wrote it.
const QString fixturePath = QStringLiteral(KC_TEST_DATA_DIR "/documents/every-field-compact.laserjob");
const QString prettyFixturePath = QStringLiteral(KC_TEST_DATA_DIR "/documents/every-field.laserjob");

// Limits the size of files this process may write, so that writing fails even for root.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved_);
        // The signal has to be ignored before the limit is lowered: by default it ends the process
        // at the first write beyond the limit.
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN); // the write fails with EFBIG instead
        // Starting from the saved values keeps the hard limit as it is. Lowering that one could
        // not be undone without privileges, whereas the soft limit can be raised again up to it.
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        // The limit is lifted first, while the signal is still ignored; the handler follows. Both
        // settings belong to the whole process, so an object of this class should live no longer
        // than the one write it is meant for.
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }

private:
    rlimit saved_{};
    void (*previousHandler_)(int) = nullptr;
};

} // namespace

TEST(DocumentFile, CommittedFixtureReadsAndWritesBackByteForByte)
{
    const QByteArray committed = contentsOf(fixturePath);
    // An empty fixture would make the comparisons below meaningless, so the test stops here.
    ASSERT_FALSE(committed.isEmpty());
    const Document document = DocumentFile::open(fixturePath);
    EXPECT_EQ(document, kc::test::everyFieldDocument()) << "the fixture no longer reads as the sample design";
    EXPECT_EQ(DocumentJson::encode(document), committed) << "the writer's text has changed";

    QTemporaryDir dir;
    const QString saved = dir.filePath(QStringLiteral("design.laserjob"));
    DocumentFile::save(document, saved);
    EXPECT_EQ(contentsOf(saved), committed) << "a saved file differs from the encoded text";
}

TEST(DocumentFile, PrettyPrintedFilesOfEarlierVersionsOpenToTheSameDesign)
{
    const QByteArray pretty = contentsOf(prettyFixturePath);
    // Makes sure that the fixture still has its indented layout; in compact form the test would
    // repeat the one above.
    ASSERT_TRUE(pretty.contains("\n    \"items\": [\n")) << "the fixture is no longer the pretty-printed form";
    EXPECT_EQ(DocumentFile::open(prettyFixturePath), kc::test::everyFieldDocument());
}

TEST(DocumentFile, SaveThenOpenGivesTheSameDesign)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("design.laserjob"));
    const Document document = kc::test::everyFieldDocument();
    DocumentFile::save(document, path);
    EXPECT_EQ(DocumentFile::open(path), document);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("design.laserjob")})
        << "the temporary file of the atomic save was left behind";
}

TEST(DocumentFile, FailedSaveLeavesTheOldFileAsItWas)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("design.laserjob"));
    const QByteArray old = "previous design";
    writeFile(path, old);

    Document unwritable = kc::test::everyFieldDocument();
    // JSON has no way to write a value that is not a number, so encoding has to fail, and to do so
    // before the old file is replaced.
    unwritable.layers[0].powerPercent = std::numeric_limits<double>::quiet_NaN();
    EXPECT_THROW(DocumentFile::save(unwritable, path), JsonFields::WriteError);
    EXPECT_EQ(contentsOf(path), old) << "a design that cannot be encoded touched the file";

    {
        // The limit ends with this block, so the checks and the save that follow run under the
        // normal one.
        const FileSizeLimit limit(64); // far smaller than the design's text
        QString message;
        try {
            DocumentFile::save(kc::test::everyFieldDocument(), path);
        } catch (const DocumentFile::Error& error) {
            message = QString::fromUtf8(error.what());
        }
        // If nothing was thrown, the message is still empty and this comparison fails.
        EXPECT_EQ(message, QStringLiteral("The design couldn\u2019t be saved as \u201Cdesign.laserjob\u201D. The system reported: File too large."))
            << "a short write must fail with the system's reason";
    }
    EXPECT_EQ(contentsOf(path), old) << "a failed write replaced the file";
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("design.laserjob")});

    // The folder "missing" does not exist, and saving does not create it.
    EXPECT_THROW(DocumentFile::save(Document{}, dir.filePath(QStringLiteral("missing/design.laserjob"))),
                 DocumentFile::Error);
}

TEST(DocumentFile, OpeningFailuresAreTypedSentences)
{
    QTemporaryDir dir;
    try {
        DocumentFile::open(dir.filePath(QStringLiteral("absent.laserjob")));
        ADD_FAILURE() << "opened a file that does not exist";
    } catch (const DocumentFile::Error& error) {
        EXPECT_TRUE(QString::fromUtf8(error.what()).startsWith(QStringLiteral("The design \u201Cabsent.laserjob\u201D couldn\u2019t be opened.")))
            << error.what();
    }

    const QString big = dir.filePath(QStringLiteral("big.laserjob"));
    writeFile(big, QByteArray(2000, ' '));
    EXPECT_THROW(DocumentFile::readBytes(big, 1000), DocumentFile::Error);
    // The size limit is inclusive: 2000 bytes pass a limit of 2000, and the same file is refused
    // at 1000.
    EXPECT_EQ(DocumentFile::readBytes(big, 2000).size(), 2000);

    const QString enormous = dir.filePath(QStringLiteral("enormous.laserjob"));
    {
        QFile file(enormous);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(DocumentFile::maximumSize + 1)); // sparse: no disk space is used
    }
    EXPECT_THROW(DocumentFile::open(enormous), DocumentFile::Error) << "refused before reading";

    const QString notJson = dir.filePath(QStringLiteral("picture.laserjob"));
    writeFile(notJson, "\x89PNG\r\n");
    // The file itself can be read, so the complaint is about its text and has the other error
    // type.
    EXPECT_THROW(DocumentFile::open(notJson), JsonFields::ReadError);
}

TEST(DocumentFile, OnlyRegularFilesAreRead)
{
    // A pipe with no writer would block a reader for ever (or until the test's time-out).
    QTemporaryDir dir;
    const QString pipe = dir.filePath(QStringLiteral("pipe.laserjob"));
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString folder = dir.filePath(QStringLiteral("folder.laserjob"));
    ASSERT_TRUE(QDir().mkdir(folder));
    // The check follows links: this one is refused for the pipe behind it, while the link to a
    // design opens normally.
    const QString linkToPipe = dir.filePath(QStringLiteral("link.laserjob"));
    ASSERT_TRUE(QFile::link(pipe, linkToPipe));
    const QString linkToDesign = dir.filePath(QStringLiteral("design link.laserjob"));
    ASSERT_TRUE(QFile::link(fixturePath, linkToDesign));

    struct Case { QString path; const char* reason; };
    const Case refused[] = {
        {pipe, "It is a device or a pipe, not a file."},
        {folder, "It is a folder, not a file."},
        {linkToPipe, "It is a device or a pipe, not a file."},
        {QStringLiteral("/dev/null"), "It is a device or a pipe, not a file."},
    };
    for (const Case& c : refused) {
        // The sentence names the path as it was given, so the link to the pipe appears as
        // "link.laserjob", not under its target's name.
        const QString expected = QStringLiteral("The design \u201C%1\u201D couldn\u2019t be opened. %2")
                                     .arg(QFileInfo(c.path).fileName(), QString::fromUtf8(c.reason));
        try {
            DocumentFile::open(c.path);
            ADD_FAILURE() << "opened " << qPrintable(c.path);
        } catch (const DocumentFile::Error& error) {
            EXPECT_EQ(error.sentence(), expected);
        }
    }
    EXPECT_EQ(DocumentFile::open(linkToDesign), kc::test::everyFieldDocument()) << "a link to a design is read";
}

namespace {

// A design of `points` points in outlines of up to 5000 points, with coordinates of the
// precision an import gives them (hundred-thousandths of a millimetre).
Document designOfPoints(std::size_t points)
{
    Document document;
    document.layers = Document::defaultLayers();
    // A fixed seed gives the same coordinates on every run.
    std::uint64_t seed = 12345;
    auto next = [&seed] {
        // The product wraps round at 64 bits, which is well defined for an unsigned type and is
        // what this kind of generator relies on.
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        // The shift leaves 31 bits, and the remainder runs from 0 to 39,999,999, so coordinates
        // run from 0 to 399.99999 and fit the item's 400 by 400 frame.
        return double((seed >> 33) % 40'000'000) / 100'000.0;
    };
    constexpr std::size_t perOutline = 5000;
    constexpr std::size_t outlinesPerItem = 200;
    // An item takes up to 200 · 5000 = 1,000,000 points, and the next ones go into a new item. A
    // count of 10,001 gives one item with outlines of 5000, 5000 and 1 points.
    while (points > 0) {
        JobItem item;
        // Identifiers are random, so two calls with the same count give different designs. A test
        // has to compare with the very design it saved.
        item.id = QUuid::createUuid();
        item.name = QStringLiteral("Import %1").arg(document.items.size() + 1);
        item.layerID = document.layers[0].id;
        item.width = 400;
        item.height = 400;
        ShapeContent shape;
        for (std::size_t o = 0; o < outlinesPerItem && points > 0; ++o) {
            Polyline outline;
            outline.closed = true;
            const std::size_t count = std::min(points, perOutline);
            outline.points.reserve(count);
            for (std::size_t p = 0; p < count; ++p)
                outline.points.push_back({next(), next()});
            points -= count;
            shape.paths.edit().push_back(std::move(outline));
        }
        item.content = std::move(shape);
        document.items.push_back(std::move(item));
    }
    return document;
}

// Returns the sentence of a refusal, or an empty string when the save went through. Errors of
// other types are not caught here and fail the test.
QString refusal(const std::function<void()>& save)
{
    try {
        save();
    } catch (const DocumentJson::TooLarge& error) {
        return error.sentence();
    }
    return {};
}

} // namespace

TEST(DocumentFile, DesignAtTheImportsPointBudgetSavesAndOpensAgain)
{
    const Document design = designOfPoints(SVGImporter::maxPoints);
    // Checked when the tests are compiled, so raising the import's budget above the file's limit
    // stops the build.
    static_assert(DocumentJson::Limits{}.maximumPoints >= SVGImporter::maxPoints,
                  "a design file must hold whatever one import brings");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("large.laserjob"));
    DocumentFile::save(design, path);
    EXPECT_EQ(DocumentFile::open(path), design);
}

TEST(DocumentFile, SavingRefusesWhatOpeningWouldRefuseAndKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("design.laserjob"));
    const QByteArray old = "previous design";
    writeFile(path, old);

    DocumentJson::Limits limits;
    limits.maximumPoints = 10'000;
    const Document atTheLimit = designOfPoints(10'000);
    // Exactly 10,000 points are within the limit of 10,000, so this save replaces the old bytes;
    // the next refusals are measured against the new content.
    DocumentFile::save(atTheLimit, path, limits);
    EXPECT_EQ(DocumentFile::open(path, limits), atTheLimit) << "a design at the limit opens again";

    const QByteArray saved = contentsOf(path);
    EXPECT_EQ(refusal([&] { DocumentFile::save(designOfPoints(10'001), path, limits); }),
              QStringLiteral("This design holds 10001 points, more than the 10000 a design file can hold. "
                             "Remove or simplify some shapes, then save again."));
    EXPECT_EQ(contentsOf(path), saved) << "a refused save touched the file";
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("design.laserjob")});

    // The point limit still applies, but the sample design now goes beyond the container limit.
    // The wording is not compared here, just that there was a refusal.
    limits.maximumContainers = 10;
    EXPECT_FALSE(refusal([&] { DocumentFile::save(kc::test::everyFieldDocument(), path, limits); }).isEmpty())
        << "a design of more objects than a file may hold was saved";
    EXPECT_EQ(contentsOf(path), saved);

    try {
        // The third value is the point limit. The file still holds the 10,000 points saved above,
        // one more than the 9,999 allowed here, so reading enforces the limit as saving does.
        DocumentFile::open(path, DocumentJson::Limits{2'000'000, 16'000'000, 9'999});
        ADD_FAILURE() << "opened more points than allowed";
    } catch (const JsonFields::ReadError& error) {
        EXPECT_EQ(error.sentence(), QStringLiteral("The design holds more than 9999 points, more than Kestrelcut can open."));
    }
}
