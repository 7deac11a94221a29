#include "LaserCore/imaging/ISNetBackgroundRender.h"
#include "LaserCore/imaging/ISNetBackgroundSession.h"
#include "app/model/photo/BackgroundRemover.h"
#include "app/model/photo/PhotoEditing.h"
#include "tests/model/photo/PhotoFixture.h"
#include "tests/support/LoopbackHttpServer.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kc {
namespace {

using test::PhotoFixture;
using test::photoItem;
using test::photoPNG;

// The downloaded remover as the application sets it up, on a model served over loopback and a
// network that keeps the dark parts of the photo.
struct DownloadedRemoverTest : PhotoFixture, ::testing::Test {
    QTemporaryDir folder;
    // Not a real network. That is enough here because darkIsSubject ignores the path it is given,
    // so only the size and the digest of these bytes matter.
    QByteArray served = QByteArray(300'000, 'n');
    // The body is read from served at each request, so a case may replace the bytes after the
    // fixture is built.
    test::LoopbackHttpServer server{[this](const test::LoopbackHttpServer::Request&) {
        test::LoopbackHttpServer::Response response;
        response.body = served;
        return response;
    }};
    std::vector<QString> statuses;
    JobItem photo = photoItem(photoPNG(200, 100), 10, 20, 40, 20);

    DownloadedRemoverTest()
    {
        // Negating the input gives dark pixels the highest output, which marks them as the part to
        // keep. Only the first planeSize values of the input are read.
        auto darkIsSubject = [](const QString&) -> ISNetBackground::Inference {
            return [](const std::vector<float>& input) {
                std::vector<float> output(ISNetBackground::planeSize);
                for (std::size_t i = 0; i < output.size(); ++i)
                    output[i] = -input[i];
                return output;
            };
        };
        workers().remover = std::make_shared<DownloadedBackgroundRemover>(
            defaults, folder.filePath(QStringLiteral("models/matte-v1.onnx")), darkIsSubject);
        workers().builtInRemoval = [](const QByteArray&) { return photoPNG(100, 100, Qt::darkGray); };
        // An empty status is recorded as "(none)", so that the end of a removal shows up in the
        // list like the other steps.
        QObject::connect(&app, &AppModel::changed, &app, [this](AppModel::Field field) {
            if (field == AppModel::Field::backgroundStatus)
                statuses.push_back(app.backgroundStatus().value_or(QStringLiteral("(none)")));
        });
    }

    // Size and digest are taken from served as it is now, so a case that swaps the model must do
    // so before calling this. The remover already exists by then and has to pick the settings up
    // when it is asked for a cut-out.
    void configure()
    {
        defaults.setString(DownloadedBackgroundRemover::addressKey,
                           QStringLiteral("http://%1/kestrelcut/matte.onnx").arg(server.host()));
        defaults.setInteger(DownloadedBackgroundRemover::sizeKey, served.size());
        defaults.setString(DownloadedBackgroundRemover::digestKey,
                           QString::fromLatin1(QCryptographicHash::hash(served, QCryptographicHash::Sha256).toHex()));
    }

    // Bytes that do not decode leave a null image, which the size checks of the cases then catch.
    QImage shown() const
    {
        QImage image;
        image.loadFromData(std::get<ImageContent>(only().content).data);
        return image;
    }
};

TEST_F(DownloadedRemoverTest, UnconfiguredTheBuiltInRemoverDoesItWithoutClaimingADownload)
{
    selectOnly(photo);
    PhotoEditing(app).setBackgroundRemoved(true);
    ASSERT_TRUE(test::pumpUntil([&] { return !app.removingBackground(); }));
    // Nothing was fetched, so nothing says a download was started or failed, and nothing is
    // wrong: the console says which remover did it and why, and no alert comes up.
    EXPECT_EQ(app.lastError(), std::nullopt);
    ASSERT_FALSE(app.console().empty());
    EXPECT_EQ(app.console().back().text,
              "Used the built-in background remover: no background-removal network is configured (see the README).");
    for (const QString& status : statuses)
        EXPECT_FALSE(status.contains(QStringLiteral("Downloading"))) << status.toStdString();
    // 100 × 100 is the built-in result; the network would have kept 200 × 100.
    EXPECT_EQ(shown().size(), QSize(100, 100));
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("models"))));
}

TEST_F(DownloadedRemoverTest, UnconfiguredTheBuiltInRemoverIsNotedOnceARun)
{
    const JobItem second = photoItem(photoPNG(120, 100), 60, 20, 30, 25, QStringLiteral("Cat"));
    design({photo, second});
    // The first two passes each need a new cut-out from the built-in remover. The third reuses the
    // stored one, so a note for every removal would give at least two.
    for (const JobItem& item : {photo, second, photo}) {
        app.setSelection(item.id);
        // The first photo the second time: off, then on again (its stored cut-out comes back).
        if (item.id == photo.id && PhotoEditing::isBackgroundRemoved(app, item.id))
            PhotoEditing(app).setBackgroundRemoved(false);
        PhotoEditing(app).setBackgroundRemoved(true);
        // The name is waited for as well as the flag, because the suffix shows that the cut-out
        // has reached this very item.
        ASSERT_TRUE(test::pumpUntil([&] {
            const auto shown = std::find_if(app.document().items.begin(), app.document().items.end(),
                                            [&](const JobItem& candidate) { return candidate.id == item.id; });
            return !app.removingBackground() && shown->name.endsWith(QStringLiteral(" (cut out)"));
        }));
    }
    int notes = 0;
    for (const ConsoleLine& line : app.console())
        notes += line.text.startsWith(QStringLiteral("Used the built-in background remover")) ? 1 : 0;
    EXPECT_EQ(notes, 1) << "said once, not after every cut-out";
    EXPECT_EQ(app.lastError(), std::nullopt);
    for (const JobItem& item : app.document().items)
        EXPECT_TRUE(item.name.endsWith(QStringLiteral(" (cut out)"))) << item.name.toStdString();
}

TEST_F(DownloadedRemoverTest, ConfiguredTheModelIsDownloadedWithStatusAndTheCutOutApplied)
{
    configure();
    selectOnly(photo);
    PhotoEditing(app).setBackgroundRemoved(true);
    ASSERT_TRUE(test::pumpUntil([&] { return !app.removingBackground(); }));
    EXPECT_EQ(app.lastError(), std::nullopt);
    ASSERT_GE(statuses.size(), 3u);
    EXPECT_EQ(statuses.front(), "Downloading the background remover (47 MB, once)…");
    // Between the opening text and the last two entries there may be any number of percentages,
    // even none. Writing i + 2 on the left avoids subtracting from an unsigned size.
    for (std::size_t i = 1; i + 2 < statuses.size(); ++i)
        EXPECT_TRUE(statuses[i].startsWith(QStringLiteral("Downloading the background remover… "))) << statuses[i].toStdString();
    EXPECT_EQ(statuses[statuses.size() - 2], "Removing the background…");
    EXPECT_EQ(statuses.back(), "(none)");

    // The photo's own size, its white background gone and its dark disc kept.
    const QImage cutOut = shown();
    ASSERT_EQ(cutOut.size(), QSize(200, 100));
    EXPECT_EQ(qAlpha(cutOut.pixel(2, 2)), 0);
    EXPECT_EQ(qAlpha(cutOut.pixel(100, 50)), 255);
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(DownloadedRemoverTest, AServedNetworkIsDownloadedCheckedAndRunByTheRuntime)
{
    // A network of the real interface that keeps the left half of any photo.
    QFile network(QStringLiteral(KC_TEST_DATA_DIR "/networks/left-kept.onnx"));
    ASSERT_TRUE(network.open(QIODevice::ReadOnly));
    served = network.readAll();
    // Replaces the fixture's remover with one that really loads the downloaded file, so served has
    // to hold a working network here.
    workers().remover = std::make_shared<DownloadedBackgroundRemover>(
        defaults, folder.filePath(QStringLiteral("models/matte-v1.onnx")), &ISNetBackground::runtimeInference);
    configure();

    selectOnly(photo);
    PhotoEditing(app).setBackgroundRemoved(true);
    ASSERT_TRUE(test::pumpUntil([&] { return !app.removingBackground(); }));
    EXPECT_EQ(app.lastError(), std::nullopt);
    EXPECT_EQ(statuses, (std::vector<QString>{QStringLiteral("Downloading the background remover (47 MB, once)…"),
                                              QStringLiteral("Removing the background…"), QStringLiteral("(none)")}));

    // The network's cut-out, not the built-in one: the photo's size, its right half gone.
    const QImage cutOut = shown();
    ASSERT_EQ(cutOut.size(), QSize(200, 100));
    // The photo is 200 wide, so the cut falls at column 100. Columns 98 and 102 pin it to within
    // two pixels, and columns 2 and 198 check the outer ends.
    EXPECT_EQ(qAlpha(cutOut.pixel(2, 50)), 255);
    EXPECT_EQ(qAlpha(cutOut.pixel(98, 50)), 255);
    EXPECT_EQ(qAlpha(cutOut.pixel(102, 50)), 0);
    EXPECT_EQ(qAlpha(cutOut.pixel(198, 50)), 0);
    // The item carries the very bytes kept in the record, which is what lets a later switch bring
    // the cut-out back without another run.
    EXPECT_EQ(std::get<ImageContent>(only().content).data, app.photoEdits().value(photo.id).cutout);
    EXPECT_EQ(server.requests().size(), 1);
}

} // namespace
} // namespace kc
