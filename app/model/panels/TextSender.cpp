#include "app/model/panels/TextSender.h"

#include "app/model/core/AppModel.h"
#include "app/model/editing/Selection.h"
#include "app/model/editing/TextItems.h"

namespace kc {

TextSender::TextSender(QObject* parent) : QObject(parent) {}

void TextSender::send(const QString& words, const QUuid& itemID, AppModel& model)
{
    words_ = words;
    itemID_ = itemID;
    model_ = &model;
    if (timer_)
        return;
    // The timer is not the sender's child: it outlives a sender that goes away and then finds
    // nothing to send.
    auto* timer = new QTimer;
    timer->setSingleShot(true);
    timer->setInterval(interval);
    timer_ = timer;
    QPointer<TextSender> sender(this);
    connect(timer, &QTimer::timeout, timer, [timer, sender] {
        timer->deleteLater();
        if (sender && sender->timer_ == timer)
            sender->flush();
    });
    timer->start();
}

void TextSender::cancel()
{
    if (timer_) {
        timer_->stop();
        timer_->deleteLater();
    }
    timer_ = nullptr;
}

void TextSender::flushLater()
{
    if (!pending())
        return;
    cancel();
    auto* late = new TextSender;
    late->lastSent_ = lastSent_;
    late->words_ = words_;
    late->itemID_ = itemID_;
    late->model_ = model_;
    QTimer::singleShot(0, late, [late] {
        late->flush();
        late->deleteLater();
    });
}

void TextSender::flush()
{
    cancel();
    if (words_ == lastSent_ || !model_ || !itemID_)
        return;
    std::optional<JobItem> item = Selection::selectedItem(*model_);
    if (!item || item->id != *itemID_)
        return;
    const auto* content = std::get_if<TextContent>(&item->content);
    if (!content)
        return;
    // The words were typed over the text last sent or taken over. A text changed elsewhere (an
    // undo) whose refresh has not reached the box yet wins: the timer can come due first.
    if (content->text != lastSent_)
        return;
    lastSent_ = words_;
    TextItems::updateTextItem(*item, std::nullopt, words_, content->fontName);
    Selection(*model_).setSelectedItem(item);
}

} // namespace kc
