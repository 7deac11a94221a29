#pragma once

#include "app/model/panels/TextSender.h"

#include <QPlainTextEdit>
#include <QUuid>

namespace kc {

class AppModel;

// The box in which the words of a text item are typed. It edits its own draft and hands the
// words to the model through its sender; it follows a change of the item's words made elsewhere
// (an undo) and the selection of another text item.
class TextContentEditor : public QPlainTextEdit {
    Q_OBJECT

public:
    using Sender = TextSender;

    TextContentEditor(AppModel& model, const QUuid& itemID, const QString& text, QWidget* parent = nullptr);
    ~TextContentEditor() override;

    // The section was built again from the model.
    void follow(const QUuid& itemID, const QString& text);
    // Sends the words waiting, when the selected item is still this text item.
    void flush();
    Sender& sender() { return sender_; }

private:
    void setDraft(const QString& text);
    void typed();

    AppModel& model_;
    QUuid itemID_;
    QString text_;
    Sender sender_;
};

} // namespace kc
