#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUuid>

#include <optional>

namespace kc {

class AppModel;

// Hands the words typed into a text item's box to the model at most once per 120 ms of typing:
// the first keystroke after a send starts a one-shot timer, later ones only replace the words,
// and the timer sends the newest words when it fires. Writing a text re-measures its letters,
// which is too slow for every keystroke.
class TextSender : public QObject {
    Q_OBJECT

public:
    static constexpr int interval = 120; // ms

    explicit TextSender(QObject* parent = nullptr);

    void send(const QString& words, const QUuid& itemID, AppModel& model);
    // Sends pending words now when the selected item is still that text item and its text is
    // still the one last sent or taken over.
    void flush();
    // Hands pending words to a sender of its own that flushes on the next turn of the event
    // loop (this one is going away, possibly inside a model notification).
    void flushLater();
    // Drops a pending send (the words stay, as `flush` compares them with `lastSent`).
    void cancel();
    bool pending() const { return timer_ != nullptr; }

    const QString& lastSent() const { return lastSent_; }
    void setLastSent(const QString& text) { lastSent_ = text; }

private:
    QString lastSent_;
    QString words_;
    std::optional<QUuid> itemID_;
    QPointer<AppModel> model_;
    QPointer<QTimer> timer_;
};

} // namespace kc
