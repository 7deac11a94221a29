#include "app/ui/shell/FileRoutes.h"
#include "tests/ui/shell/ShellFixture.h"

#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>

namespace kc::test {
namespace {

class FileRoutesTest : public ShellFixture {};

TEST_F(FileRoutesTest, DrawingsDroppedOnTheBedAreImportedInOrder)
{
    QTemporaryDir folder;
    const auto write = [&](const QString& name, const QByteArray& text) {
        const QString path = folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(text) == text.size());
        return QUrl::fromLocalFile(path);
    };
    const QUrl logo = write("logo.SVG", R"(<svg width="60mm" height="30mm" viewBox="0 0 60 30">)"
                                        R"(<rect width="20" height="10" fill="red"/><rect x="30" width="20" height="10" fill="blue"/></svg>)");
    const QUrl picture = write("photo.png", "not looked at yet");
    const QUrl line = write("line.svg", R"(<svg width="50mm" height="1mm" viewBox="0 0 50 1"><line x2="50" stroke="#000"/></svg>)");

    MainWindow& window = openWindow();
    AppModel& model = app->model();
    app->setFileOpener([&model](const QUrl& file) { FileRoutes::open(model, file); });
    auto* canvasArea = window.findChild<QWidget*>("canvasArea");
    ASSERT_NE(canvasArea, nullptr);
    QMimeData data;
    data.setUrls({logo, picture, line});
    const QPoint middle = canvasArea->rect().center();
    QDragEnterEvent enter(middle, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(canvasArea, &enter);
    QDropEvent drop(QPointF(middle), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(canvasArea, &drop);

    const Document& design = model.document();
    ASSERT_EQ(design.items.size(), 3u);
    EXPECT_EQ(design.items[0].name, "logo engrave");
    EXPECT_EQ(design.items[1].name, "logo engrave red");
    EXPECT_EQ(design.items[2].name, "line");
    EXPECT_EQ(model.selection(), design.items[2].id) << "the last file's item is selected";
    ASSERT_FALSE(model.console().empty());
    EXPECT_EQ(model.console().back().text, "Imported \u201Clogo\u201D by colour: 2 to engrave, 0 to cut or score. Check "
                                           "each layer's settings before burning.");
}

} // namespace
} // namespace kc::test
