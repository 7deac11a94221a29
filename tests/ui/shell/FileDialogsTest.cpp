/*
 * Works the window's file dialogs as a user would. Each test asks its question, finds the dialog
 * among the application's top-level widgets, presses keys in it and then looks at the answer that
 * the callback stored. The question returns before it is answered, so the test goes on in the same
 * thread while the dialog is open.
 */
#include "app/ui/shell/WindowFileDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace kc::test {
namespace {

// A dialog is a window of its own even when it has a parent, so it is listed among the top-level
// widgets. Hidden dialogs are passed over; null means that none is open.
QFileDialog* openFileDialog()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QFileDialog*>(widget);
        if (dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

TEST(WindowFileDialogs, ASaveNameTypedWithoutExtensionGetsTheDefaultOne)
{
    QTemporaryDir folder;
    QWidget window;
    window.show();
    WindowFileDialogs dialogs([&] { return &window; });
    // Two layers tell three states apart: the outer one empty while no answer has come, the inner
    // one empty after a cancel, and both filled once a file is chosen.
    std::optional<std::optional<QUrl>> answer;
    dialogs.chooseFileToSave({QStringLiteral("Save the design"), {QStringLiteral("Kestrelcut designs (*.laserjob)")},
                              QStringLiteral("Untitled.laserjob"), QStringLiteral("laserjob")},
                             [&](const std::optional<QUrl>& file) { answer = file; });

    QFileDialog* dialog = openFileDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(dialog->parentWidget(), &window);
    EXPECT_FALSE(answer.has_value()) << "the question never blocks for its answer";
    // Moves the dialog into the temporary folder, where the full path expected below lies.
    dialog->setDirectory(folder.path());
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), "Untitled.laserjob");
    // The proposed name already has the extension. It must go first, or the test would pass
    // without any being added.
    name->clear();
    QTest::keyClicks(name, QStringLiteral("Untitled"));
    QTest::keyClick(name, Qt::Key_Return);

    // The outer layer is checked before the inner one, and both before the file is read, as
    // reading an empty optional is undefined.
    ASSERT_TRUE(answer.has_value());
    ASSERT_TRUE(answer->has_value());
    EXPECT_EQ((*answer)->toLocalFile(), folder.filePath(QStringLiteral("Untitled.laserjob")));
}

TEST(WindowFileDialogs, CancellingAnswersNothing)
{
    QWidget window;
    window.show();
    WindowFileDialogs dialogs([&] { return &window; });
    std::optional<std::optional<QUrl>> answer;
    dialogs.chooseFileToOpen({QStringLiteral("Choose a saved design, a photo, or an SVG"), {}, {}, {}},
                             [&](const std::optional<QUrl>& file) { answer = file; });
    QFileDialog* dialog = openFileDialog();
    ASSERT_NE(dialog, nullptr);
    QTest::keyClick(dialog, Qt::Key_Escape);
    // Cancelling must still call back, with no file; a caller that heard nothing couldn't tell a
    // cancel from a dialog still open.
    ASSERT_TRUE(answer.has_value());
    EXPECT_FALSE(answer->has_value());
}

} // namespace
} // namespace kc::test
