// Where Ctrl+Z goes after the commands whose messages promise that Ctrl+Z brings the design back:
// to the design, even when a number field had the keys before (a field takes Ctrl+Z for its own
// text, and the promise would then be false).
#include "tests/ui/shell/ShellFixture.h"

#include "app/model/editing/AddCommands.h"
#include "app/model/editing/DesignFiles.h"
#include "app/ui/canvas/CanvasView.h"
#include "app/ui/canvas/CanvasViews.h"
#include "app/ui/editing/EditingCommands.h"
#include "app/ui/panels/LayerRow.h"
#include "app/ui/panels/PanelKit.h"
#include "app/ui/panels/PanelViews.h"
#include "app/ui/shell/MainWindowViews.h"
#include "app/ui/shell/MenuTable.h"
#include "tests/support/WaitUntil.h"

#include "LaserCore/document/DocumentFile.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace kc::test {
namespace {

class UndoKeysTest : public ShellFixture {
protected:
    MainWindow& start()
    {
        makeApp();
        EditingCommands::registerWith(*app);
        CanvasViews::registerWith(*app);
        MainWindowViews::registerWith(*app);
        PanelViews::registerWith(*app);
        return openWindow();
    }

    // A layer's power typed as a person does: 45, then Tab to the next field.
    QLineEdit* typePower(MainWindow& window)
    {
        const QList<LayerRow*> rows = window.findChildren<LayerRow*>();
        EXPECT_FALSE(rows.isEmpty());
        if (rows.isEmpty())
            return nullptr;
        QLineEdit* power = rows.first()->powerField()->field();
        power->setFocus(Qt::MouseFocusReason);
        EXPECT_TRUE(waitUntil([&] { return power->hasFocus(); }));
        power->selectAll();
        QTest::keyClicks(power, QStringLiteral("45"));
        QTest::keyClick(power, Qt::Key_Tab);
        settle();
        return power;
    }

    static QMessageBox* openBox(QWidget& window, const QString& name)
    {
        for (QMessageBox* box : window.findChildren<QMessageBox*>(name)) {
            if (box->isVisible())
                return box;
        }
        return nullptr;
    }

    static void click(QMessageBox& box, const QString& title)
    {
        for (QAbstractButton* button : box.buttons()) {
            if (button->text() == title) {
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        }
        ADD_FAILURE() << "no button " << title.toStdString();
    }

    // Ctrl+Z where the keys are, as a person presses it once the desktop has given the window
    // back its activation after the question closed.
    void pressUndo(MainWindow& window)
    {
        settle();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        settle();
        QWidget* focus = QApplication::focusWidget();
        EXPECT_EQ(focus, window.findChild<CanvasView*>()) << "the canvas has the keys";
        QTest::keyClick(focus ? focus : &window, Qt::Key_Z, Qt::ControlModifier);
        settle();
    }

    QTemporaryDir folder;
};

TEST_F(UndoKeysTest, CtrlZUndoesTheDesignAfterAQuestionThatPromisesIt)
{
    struct Case {
        const char* what;
        const char* box;    // the question's object name
        const char* button; // the answer
        std::function<void(KestrelcutApp&, const QTemporaryDir&)> ask;
    };
    const Case cases[] = {
        {"Clear Everything", "clearConfirmation", "Clear Everything",
         [](KestrelcutApp& app, const QTemporaryDir&) {
             app.menus().action(QString::fromLatin1(MenuItems::newDesign))->trigger();
         }},
        {"Open It Instead", "openFileChoice", "Open It Instead",
         [](KestrelcutApp& app, const QTemporaryDir& folder) {
             Document saved;
             saved.layers = Document::defaultLayers();
             const QString path = folder.filePath(QStringLiteral("Empty.laserjob"));
             DocumentFile::save(saved, path);
             DesignFiles(app.model()).openFile(QUrl::fromLocalFile(path));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MainWindow& window = start();
        AppModel& model = app->model();
        clock.advanceSeconds(1);
        AddCommands(model).addShape(QStringLiteral("rectangle"));
        clock.advanceSeconds(1);
        QLineEdit* power = typePower(window);
        ASSERT_TRUE(power);
        ASSERT_TRUE(QApplication::focusWidget() && QApplication::focusWidget() != window.findChild<CanvasView*>())
            << "a field has the keys";
        const Document before = model.document();
        ASSERT_EQ(before.items.size(), 1u);

        clock.advanceSeconds(1);
        c.ask(*app, folder);
        // A design file is read on a worker thread before its question comes.
        ASSERT_TRUE(waitUntil([&] { return openBox(window, QString::fromLatin1(c.box)) != nullptr; }));
        settle();
        QMessageBox* box = openBox(window, QString::fromLatin1(c.box));
        ASSERT_NE(box, nullptr);
        click(*box, QString::fromLatin1(c.button));
        ASSERT_TRUE(waitUntil([&] { return model.document().items.empty(); })) << "the design was replaced";
        settle();

        clock.advanceSeconds(1);
        pressUndo(window);
        EXPECT_EQ(model.document(), before) << "Ctrl+Z brought the design back";
        app.reset();
        settle();
    }
}

} // namespace
} // namespace kc::test
