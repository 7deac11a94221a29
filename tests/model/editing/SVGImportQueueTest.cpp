#include "app/model/editing/SVGImportQueue.h"

#include "app/model/core/Tasks.h"
#include "app/model/editing/DesignFiles.h"
#include "tests/model/editing/EditingFixture.h"
#include "tests/support/FakeSleeper.h"
#include "tests/support/WaitUntil.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>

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
        queue.worker = [standard = queue.worker, opened = opened, this](const QString& path) {
            if (QThread::currentThread() == QCoreApplication::instance()->thread())
                offTheUiThread = false;
            opened.wait();
            return standard(path);
        };
    }

    ~QueueFixture()
    {
        open();
        test::waitUntil([this] { return queue.waiting() == 0; });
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
    EXPECT_FALSE(f.consoleHas(QStringLiteral("Importing \u201Clogo\u201D\u2026")));
    f.sleeper->advance(0.1);
    EXPECT_TRUE(f.consoleHas(QStringLiteral("Importing \u201Clogo\u201D\u2026")));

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
    EXPECT_FALSE(f.consoleHas(QStringLiteral("Importing \u201Cquick\u201D\u2026")));
}

} // namespace
} // namespace kc
