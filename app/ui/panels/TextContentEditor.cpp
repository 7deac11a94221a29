#include "app/ui/panels/TextContentEditor.h"

#include "app/model/core/AppModel.h"

#include <QSignalBlocker>

namespace kc {

TextContentEditor::TextContentEditor(AppModel& model, const QUuid& itemID, const QString& text, QWidget* parent)
    : QPlainTextEdit(parent), model_(model), itemID_(itemID), text_(text)
{
    setTabChangesFocus(true);
    setMinimumHeight(44);
    setMaximumHeight(90);
    setFrameShape(QFrame::StyledPanel);
    setDraft(text);
    sender_.setLastSent(text);
    connect(this, &QPlainTextEdit::textChanged, this, &TextContentEditor::typed);
}

TextContentEditor::~TextContentEditor()
{
    // Words still waiting are sent after the model's notification that removes the box has
    // finished, never from inside it.
    disconnect(this, &QPlainTextEdit::textChanged, this, &TextContentEditor::typed);
    sender_.flushLater();
}

void TextContentEditor::setDraft(const QString& text)
{
    // Text from the model is not typing.
    const QSignalBlocker blocker(this);
    setPlainText(text);
    moveCursor(QTextCursor::End);
}

void TextContentEditor::typed()
{
    sender_.send(toPlainText(), itemID_, model_);
}

void TextContentEditor::follow(const QUuid& itemID, const QString& text)
{
    if (itemID != itemID_) {
        itemID_ = itemID;
        text_ = text;
        sender_.cancel();
        setDraft(text);
        sender_.setLastSent(text);
        return;
    }
    // Measured against what was last sent, not against the previous refresh: one refresh can
    // carry both the echo of a send and an undo that took it back again.
    text_ = text;
    if (text == sender_.lastSent())
        return;
    sender_.cancel();
    setDraft(text);
    sender_.setLastSent(text);
}

void TextContentEditor::flush()
{
    sender_.flush();
}

} // namespace kc
