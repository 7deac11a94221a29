// The inspector's keys in the application's own window, with its menus, the Delete key's
// command and the selection keys all in place: a focused field or the text box keeps the keys
// that edit text, and outside them the window's keys act on the design as the inspector's
// buttons say they do.
#include "tests/ui/shell/ShellFixture.h"

#include "app/model/editing/AddCommands.h"
#include "app/model/editing/Selection.h"
#include "app/ui/canvas/CanvasView.h"
#include "app/ui/canvas/CanvasViews.h"
#include "app/ui/editing/DesignViews.h"
#include "app/ui/editing/EditingCommands.h"
#include "app/ui/editing/PointEditingViews.h"
#include "app/ui/panels/InspectorSections.h"
#include "app/ui/panels/InspectorView.h"
#include "app/ui/panels/MultiSelectionInspector.h"
#include "app/ui/panels/PanelViews.h"
#include "app/ui/panels/TextContentEditor.h"
#include "app/ui/shell/MainWindowViews.h"
#include "app/ui/shell/MenuTable.h"
#include "tests/support/WaitUntil.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <functional>

namespace kc::test {
namespace {

class InspectorWindowKeysTest : public ShellFixture {
protected:
    MainWindow& start()
    {
        makeApp();
        EditingCommands::registerWith(*app);
        CanvasViews::registerWith(*app);
        MainWindowViews::registerWith(*app);
        DesignViews::registerWith(*app);
        PointEditingViews::registerWith(*app);
        PanelViews::registerWith(*app);
        MainWindow& window = openWindow();
        inspector = window.findChild<InspectorView*>();
        canvas = window.findChild<CanvasView*>();
        EXPECT_TRUE(inspector && canvas);
        return window;
    }

    // A text "Hello" and a square, the text alone selected and shown in the inspector.
    void textAndSquare()
    {
        AppModel& model = app->model();
        Document empty;
        empty.layers = Document::defaultLayers();
        model.setDocument(empty);
        AddCommands(model).addText(QStringLiteral("Hello"), 10, 10);
        clock.advanceSeconds(1);
        AddCommands(model).addShape(QStringLiteral("rectangle"));
        clock.advanceSeconds(1);
        model.setSelection(model.document().items.at(0).id);
        current();
    }

    void current()
    {
        settle();
        inspector->refreshNow();
    }

    // Focus as a click gives it; every key then goes where a person's would.
    static bool focusOn(QWidget* widget)
    {
        widget->setFocus(Qt::MouseFocusReason);
        return waitUntil([widget] { return widget->hasFocus(); });
    }

    static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        settle();
    }

    QString words(std::size_t index) const
    {
        return std::get<TextContent>(app->model().document().items.at(index).content).text;
    }

    // The keys a menu row shows: set on its action, or only written after its title when
    // another handler owns them.
    QKeySequence shownKeys(const char* id) const
    {
        QAction* action = app->menus().action(QString::fromLatin1(id));
        if (!action)
            return {};
        if (!action->shortcut().isEmpty())
            return action->shortcut();
        return QKeySequence::fromString(action->text().section(QLatin1Char('\t'), 1), QKeySequence::NativeText);
    }

    InspectorView* inspector = nullptr;
    CanvasView* canvas = nullptr;
};

TEST_F(InspectorWindowKeysTest, KeysThatEditTextStayInTheFocusedField)
{
    start();
    AppModel& model = app->model();

    enum class Field { name, textBox };
    struct Case {
        const char* what;
        Field field;
        bool caretAtEnd;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* fieldText;    // what the field holds after the key
        const char* selectedText; // what is selected in the field after the key
    };
    const Case cases[] = {
        {"Backspace in Name", Field::name, true, Qt::Key_Backspace, Qt::NoModifier, "Hell", ""},
        {"Delete in Name", Field::name, false, Qt::Key_Delete, Qt::NoModifier, "ello", ""},
        {"Ctrl+A in Name", Field::name, true, Qt::Key_A, Qt::ControlModifier, "Hello", "Hello"},
        {"Backspace in the text box", Field::textBox, true, Qt::Key_Backspace, Qt::NoModifier, "Hell", ""},
        {"Delete in the text box", Field::textBox, false, Qt::Key_Delete, Qt::NoModifier, "ello", ""},
        {"Ctrl+A in the text box", Field::textBox, true, Qt::Key_A, Qt::ControlModifier, "Hello", "Hello"},
    };
    for (const Case& c : cases) {
        textAndSquare();
        const QUuid text = model.document().items.at(0).id;
        ASSERT_EQ(model.document().items.at(0).name, "Hello") << c.what;
        ObjectSection* object = inspector->objectSection();
        ASSERT_TRUE(object) << c.what;

        if (c.field == Field::name) {
            QLineEdit* name = object->nameField();
            ASSERT_TRUE(focusOn(name)) << c.what;
            name->setCursorPosition(c.caretAtEnd ? int(name->text().size()) : 0);
            press(c.key, c.modifiers);
            EXPECT_EQ(name->text(), c.fieldText) << c.what;
            EXPECT_EQ(name->selectedText(), c.selectedText) << c.what;
            EXPECT_EQ(model.document().items.at(0).name, c.fieldText) << c.what;
        } else {
            TextContentEditor* box = object->textEditor();
            ASSERT_TRUE(focusOn(box)) << c.what;
            box->moveCursor(c.caretAtEnd ? QTextCursor::End : QTextCursor::Start);
            press(c.key, c.modifiers);
            EXPECT_EQ(box->toPlainText(), c.fieldText) << c.what;
            EXPECT_EQ(box->textCursor().selectedText(), c.selectedText) << c.what;
            // The box's own timer hands the words over.
            EXPECT_TRUE(waitUntil([&] { return words(0) == c.fieldText; })) << c.what << ": " << words(0).toStdString();
        }
        EXPECT_EQ(model.document().items.size(), 2u) << c.what;
        EXPECT_EQ(model.selection(), text) << c.what;
        EXPECT_EQ(Selection::selectedIDs(model), ItemIDs{text}) << c.what;
        EXPECT_TRUE(QApplication::focusWidget() == object->nameField() || QApplication::focusWidget() == object->textEditor())
            << c.what;
    }
}

// A number typed and taken with Return belongs to the design: Ctrl+Z in the field that still
// has the focus takes the design back a step, and the field shows the value it went back to.
// Typing not yet taken is the field's own to take back.
TEST_F(InspectorWindowKeysTest, UndoInANumberFieldAfterReturnUndoesTheDesign)
{
    start();
    AppModel& model = app->model();
    textAndSquare();
    PanelKit::NumberField* angle = inspector->angleField();
    ASSERT_TRUE(angle);
    ASSERT_TRUE(focusOn(angle));
    angle->selectAll();
    clock.advanceSeconds(1);
    QTest::keyClicks(angle, QStringLiteral("370"));
    press(Qt::Key_Return);
    ASSERT_EQ(model.document().items.at(0).rotation, 370);

    clock.advanceSeconds(1);
    press(Qt::Key_Z, Qt::ControlModifier);
    current();
    EXPECT_EQ(model.document().items.at(0).rotation, 0);
    EXPECT_EQ(inspector->angleField()->text(), "0");

    clock.advanceSeconds(1);
    press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    current();
    EXPECT_EQ(model.document().items.at(0).rotation, 370);
    EXPECT_EQ(inspector->angleField()->text(), "370");

    // Typed, not taken: Ctrl+Z takes back the typing and leaves the design alone.
    ASSERT_TRUE(inspector->angleField()->hasFocus());
    inspector->angleField()->end(false);
    const std::size_t steps = model.undoStack().size();
    QTest::keyClicks(inspector->angleField(), QStringLiteral("5"));
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(inspector->angleField()->text(), "370");
    EXPECT_EQ(model.document().items.at(0).rotation, 370);
    EXPECT_EQ(model.undoStack().size(), steps);

    // Edit ▸ Undo chosen with the mouse while the field keeps the focus (its typing taken back):
    // the field follows, and leaving it does not write its old number back over the undo.
    clock.advanceSeconds(1);
    app->menus().action(QString::fromLatin1(MenuItems::undo))->trigger();
    current();
    EXPECT_EQ(model.document().items.at(0).rotation, 0);
    EXPECT_EQ(inspector->angleField()->text(), "0");
    ASSERT_TRUE(focusOn(canvas));
    settle();
    EXPECT_EQ(model.document().items.at(0).rotation, 0);
}

// Outside a text field the same keys are the window's: Delete removes the selection, Ctrl+A
// selects every object, and the group keys the multi-selection inspector names do what its
// buttons do.
TEST_F(InspectorWindowKeysTest, OutsideTextFieldsTheKeysActOnTheDesign)
{
    start();
    AppModel& model = app->model();

    textAndSquare();
    ASSERT_TRUE(focusOn(canvas));
    press(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(Selection::selectedIDs(model).size(), 2);
    current();
    MultiSelectionInspector* multi = inspector->multi();
    ASSERT_TRUE(multi);

    // The help texts name the keys the window's menu shows for the commands.
    const QKeySequence groupKeys = shownKeys(MenuItems::group);
    const QKeySequence ungroupKeys = shownKeys(MenuItems::ungroup);
    ASSERT_FALSE(groupKeys.isEmpty());
    ASSERT_FALSE(ungroupKeys.isEmpty());
    EXPECT_TRUE(multi->groupButton()->toolTip().endsWith(
        QStringLiteral("(%1)").arg(groupKeys.toString(QKeySequence::NativeText))))
        << multi->groupButton()->toolTip().toStdString();
    EXPECT_TRUE(multi->ungroupButton()->toolTip().endsWith(
        QStringLiteral("(%1)").arg(ungroupKeys.toString(QKeySequence::NativeText))))
        << multi->ungroupButton()->toolTip().toStdString();

    ASSERT_TRUE(focusOn(canvas));
    clock.advanceSeconds(1);
    QTest::keySequence(canvas, groupKeys);
    settle();
    const std::vector<JobItem>& items = model.document().items;
    ASSERT_TRUE(items.at(0).groupID.has_value());
    EXPECT_EQ(items.at(0).groupID, items.at(1).groupID);
    current();
    ASSERT_TRUE(inspector->multi());
    EXPECT_TRUE(inspector->multi()->ungroupButton()->isEnabled());
    EXPECT_FALSE(inspector->multi()->groupButton()->isEnabled());

    clock.advanceSeconds(1);
    QTest::keySequence(canvas, ungroupKeys);
    settle();
    EXPECT_FALSE(model.document().items.at(0).groupID.has_value());
    EXPECT_FALSE(model.document().items.at(1).groupID.has_value());

    // Delete and Backspace, with the focus on the bed, remove what is selected.
    for (const Qt::Key key : {Qt::Key_Delete, Qt::Key_Backspace}) {
        textAndSquare();
        ASSERT_TRUE(focusOn(canvas));
        clock.advanceSeconds(1);
        press(key);
        EXPECT_EQ(model.document().items.size(), 1u) << key;
        current();
        EXPECT_EQ(inspector->content(), InspectorView::Content::none) << key;
    }
}

} // namespace
} // namespace kc::test
