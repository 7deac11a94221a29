#include "app/model/editing/SVGImportQueue.h"

#include "app/model/core/Tasks.h"
#include "app/model/editing/DesignFiles.h"
#include "tests/model/editing/EditingFixture.h"
#include "tests/support/FakeSleeper.h"
#include "tests/support/ModelFixture.h"
#include "tests/support/WaitUntil.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <future>
#include <memory>
#include <stop_token>
#include <string>

namespace kc {
namespace {

using test::EditingFixture;

const QByteArray logo = R"x(<svg xmlns="http://www.w3.org/2000/svg" width="60mm" height="30mm" viewBox="0 0 60 30">
  <clipPath id="window"><rect width="30" height="30"/></clipPath>
  <g clip-path="url(#window)"><rect width="20" height="10" fill="red"/><rect y="12" width="20" height="10" fill="red"/></g>
  <line x1="0" y1="25" x2="50" y2="25" stroke="#00f"/>
</svg>)x";

// A model whose imports wait at a gate until the case opens it, on a clock and sleeper of the case.
struct QueueFixture : EditingFixture {
    QTemporaryDir folder;
    std::shared_ptr<test::FakeSleeper> sleeper = std::make_shared<test::FakeSleeper>();
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    std::atomic<bool> offTheUiThread{true};
    SVGImportQueue& queue = SVGImportQueue::of(app);

    QueueFixture()
    {
        app.tasks().setSleeper(sleeper);
        queue.worker = [standard = queue.worker, opened = opened, this](const QString& path, std::stop_token stop) {
            if (QThread::currentThread() == QCoreApplication::instance()->thread())
                offTheUiThread = false;
            opened.wait();
            return standard(path, stop);
        };
    }

    ~QueueFixture()
    {
        open();
        test::waitUntil([this] { return queue.waiting() == 0 && SVGImportQueue::runningWorkers() == 0; });
    }

    void open()
    {
        try {
            gate.set_value();
        } catch (const std::future_error&) {
        }
    }

    QString file(const QString& name, const QByteArray& text)
    {
        const QString path = folder.filePath(name);
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size())
            ADD_FAILURE() << "could not write " << path.toStdString();
        return path;
    }

    bool consoleHas(const QString& text) const
    {
        for (const ConsoleLine& line : app.console())
            if (line.text == text)
                return true;
        return false;
    }
};

TEST(SVGImportQueue, ImportsOffTheUiThreadIntoTheDesignAsItIsThen)
{
    QueueFixture f;
    f.design({f.item(200, 200, 10, 10, std::nullopt, QStringLiteral("Before"))});
    const std::size_t stepsBefore = f.undoSteps();

    DesignFiles(f.app).openFile(QUrl::fromLocalFile(f.file(QStringLiteral("logo.svg"), logo)));
    EXPECT_EQ(f.queue.waiting(), 1);
    f.sleeper->advance(0.4);
    EXPECT_FALSE(f.consoleHas(QStringLiteral("Importing \u201Clogo\u201D\u2026 Press Escape to stop.")));
    f.sleeper->advance(0.1);
    EXPECT_TRUE(f.consoleHas(QStringLiteral("Importing \u201Clogo\u201D\u2026 Press Escape to stop.")));

    // The user goes on working while the file is read.
    Document edited = f.app.document();
    edited.items.push_back(f.item(250, 200, 10, 10, std::nullopt, QStringLiteral("Meanwhile")));
    f.app.setDocument(edited);
    f.clock.advance(std::chrono::seconds(1));
    ASSERT_EQ(f.undoSteps(), stepsBefore + 1);
    EXPECT_EQ(f.app.document().items.size(), 2u);

    f.open();
    ASSERT_TRUE(test::waitUntil([&] { return f.queue.waiting() == 0; }));
    EXPECT_TRUE(f.offTheUiThread);

    const std::vector<JobItem>& items = f.app.document().items;
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].name, "Before");
    EXPECT_EQ(items[1].name, "Meanwhile");
    EXPECT_EQ(items[2].name, "logo engrave");
    EXPECT_EQ(items[3].name, "logo cut");
    EXPECT_EQ(f.undoSteps(), stepsBefore + 2);
    EXPECT_TRUE(f.consoleHas(QStringLiteral(
        "This design has 1 clipped or masked element(s) that were imported whole: the laser burns what the clip or "
        "mask hides. In your design app, apply the clip or mask to the shapes and export again.")));

    f.app.undo();
    EXPECT_EQ(f.app.document(), edited);
}

TEST(SVGImportQueue, AFailedFileIsReportedAndTheNextOneStillComes)
{
    QueueFixture f;
    f.design({});
    SVGImportQueue& queue = f.queue;
    queue.add(f.folder.filePath(QStringLiteral("missing.svg")));
    queue.add(f.file(QStringLiteral("quick.svg"), logo));
    EXPECT_EQ(queue.waiting(), 2);
    f.open();
    // The delay before "Importing" ends with the import, on the event loop's next turns.
    ASSERT_TRUE(test::waitUntil([&] { return queue.waiting() == 0 && f.sleeper->sleeping() == 0; }));

    EXPECT_EQ(f.app.lastError(),
              "The file \u201Cmissing.svg\u201D couldn\u2019t be opened. The system reported: No such file or directory.");
    ASSERT_EQ(f.app.document().items.size(), 2u);
    EXPECT_EQ(f.app.document().items[0].name, "quick engrave");
    // Imports that end before the delay never say that they are importing.
    EXPECT_FALSE(f.consoleHas(QStringLiteral("Importing \u201Cquick\u201D\u2026 Press Escape to stop.")));
}

TEST(SVGImportQueue, AStoppedImportLeavesTheDesignAsItWas)
{
    QueueFixture f;
    f.design({f.item(200, 200, 10, 10, std::nullopt, QStringLiteral("Before"))});
    const Document before = f.app.document();
    const std::size_t stepsBefore = f.undoSteps();
    // The worker finishes its file whatever it is asked: a result that comes after the stop is
    // dropped all the same.
    f.queue.worker = [standard = f.queue.worker](const QString& path, std::stop_token) {
        return standard(path, std::stop_token());
    };
    f.queue.worker = [finishing = f.queue.worker, opened = f.opened](const QString& path, std::stop_token stop) {
        opened.wait();
        return finishing(path, stop);
    };
    const QString logoPath = f.file(QStringLiteral("logo.svg"), logo);
    f.queue.add(logoPath);
    f.queue.add(f.file(QStringLiteral("second.svg"), logo));
    f.sleeper->advance(SVGImportQueue::announceDelay);
    EXPECT_TRUE(f.consoleHas(QStringLiteral("Importing \u201Clogo\u201D\u2026 Press Escape to stop.")));

    f.queue.cancel();
    EXPECT_EQ(f.queue.waiting(), 0) << "the waiting file goes too";
    EXPECT_TRUE(f.consoleHas(QStringLiteral("Stopped importing \u201Clogo\u201D.")));
    f.open();
    ASSERT_TRUE(test::waitUntil([] { return SVGImportQueue::runningWorkers() == 0; }));
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(f.app.document(), before);
    EXPECT_EQ(f.undoSteps(), stepsBefore);
    EXPECT_FALSE(f.app.lastError());

    // Nothing is importing now: stopping does nothing, and the next file imports.
    const std::size_t lines = f.app.console().size();
    f.queue.cancel();
    EXPECT_EQ(f.app.console().size(), lines);
    f.queue.add(logoPath);
    ASSERT_TRUE(test::waitUntil([&] { return f.queue.waiting() == 0; }));
    ASSERT_EQ(f.app.document().items.size(), 3u);
    EXPECT_EQ(f.app.document().items[1].name, "logo engrave");
    // The finished import's notice wakes through the event loop; it ends before the model goes.
    EXPECT_TRUE(test::waitUntil([&] { return f.sleeper->sleeping() == 0; }));
}

TEST(SVGImportQueue, AnImportStoppedBeforeItsNoticeNeverSaysItIsImporting)
{
    QueueFixture f;
    f.design({});
    f.queue.add(f.file(QStringLiteral("logo.svg"), logo));
    f.sleeper->advance(0.2);
    f.queue.cancel();
    f.sleeper->advance(1);
    QCoreApplication::processEvents();
    EXPECT_FALSE(f.consoleHas(QStringLiteral("Importing \u201Clogo\u201D\u2026 Press Escape to stop.")));
    EXPECT_TRUE(f.consoleHas(QStringLiteral("Stopped importing \u201Clogo\u201D.")));
}

TEST(SVGImportQueue, AModelThatGoesMidImportStopsItsWorkerAndLeavesNothingBehind)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("scribbles.svg"));
    {
        // Overlapping shapes that cross themselves, for the clipper to unite.
        std::string text = "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 200 200'>";
        std::uint64_t state = 7;
        const auto next = [&state](int range) {
            state = state * 6364136223846793005ULL + 1442695040888963407ULL;
            return int((state >> 33) % std::uint64_t(range));
        };
        for (int i = 0; i < 300; ++i) {
            const int x = next(180), y = next(180);
            text += "<path d='M";
            for (int k = 0; k < 25; ++k)
                text += (k > 0 ? " L" : "") + std::to_string(x + next(20)) + ' ' + std::to_string(y + next(20));
            text += "Z'/>";
        }
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QByteArray::fromStdString(text + "</svg>"));
    }

    test::ModelServices services;
    auto model = std::make_unique<AppModel>(services.defaults, services.keepAwake, services.guard, services.clock);
    SVGImportQueue& queue = SVGImportQueue::of(*model);
    std::promise<void> started;
    std::promise<void> proceed;
    std::atomic<bool> stopSeen{false};
    queue.worker = [standard = queue.worker, &started, going = proceed.get_future().share(),
                    &stopSeen](const QString& file, std::stop_token stop) {
        started.set_value();
        going.wait();
        try {
            return standard(file, stop);
        } catch (const Cancelled&) {
            stopSeen = true;
            throw;
        }
    };
    queue.add(path);
    started.get_future().wait();
    model.reset();
    proceed.set_value();

    ASSERT_TRUE(test::waitUntil([] { return SVGImportQueue::runningWorkers() == 0; }));
    EXPECT_TRUE(stopSeen) << "the worker ended at the stop rather than finishing the file";
    // The task that awaited the worker ends on the event loop; the leak checker sees the rest.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

} // namespace
} // namespace kc
