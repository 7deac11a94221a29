#pragma once

#include "app/model/editing/Selection.h"
#include "app/model/photo/PictureJobs.h"
#include "tests/model/editing/EditingFixture.h"
#include "tests/support/EventLoop.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QImageWriter>
#include <QPainter>

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <vector>

namespace kc::test {

// A PNG of `width` × `height` pixels: a dark disc on white.
inline QByteArray photoPNG(int width, int height, QColor ink = Qt::black)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setBrush(ink);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRectF(width * 0.2, height * 0.2, width * 0.6, height * 0.6));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(QImageWriter(&buffer, "png").write(image));
    return bytes;
}

// A picture item on the default Photo layer.
inline JobItem photoItem(const QByteArray& data, double x, double y, double width, double height,
                         const QString& name = QStringLiteral("Dog"))
{
    JobItem item;
    item.id = QUuid::createUuid();
    item.name = name;
    item.layerID = Document::defaultLayers().at(2).id;
    item.content = ImageContent{data, {}};
    item.x = x;
    item.y = y;
    item.width = width;
    item.height = height;
    return item;
}

// Calls of a worker that runs on a pool thread, each held there until the case releases it.
template <typename Input>
class HeldCalls {
public:
    // On the worker's thread: records the call and waits for its release.
    void enter(const Input& input)
    {
        std::shared_future<void> release;
        {
            const std::lock_guard lock(mutex_);
            inputs_.push_back(input);
            releases_.emplace_back();
            released_.push_back(false);
            release = releases_.back().get_future().share();
            if (open_)
                releaseLocked(releases_.size() - 1);
        }
        release.wait();
    }

    std::size_t count() const
    {
        const std::lock_guard lock(mutex_);
        return inputs_.size();
    }

    Input input(std::size_t index) const
    {
        const std::lock_guard lock(mutex_);
        return inputs_.at(index);
    }

    // Runs the UI thread's events until `count` calls have come in.
    bool waitForCalls(std::size_t count) const
    {
        return pumpUntil([&] { return this->count() >= count; });
    }

    void release(std::size_t index)
    {
        const std::lock_guard lock(mutex_);
        releaseLocked(index);
    }

    // Lets every call through, those held and those to come, so that no pool thread is left
    // waiting when the case ends.
    void releaseAll()
    {
        const std::lock_guard lock(mutex_);
        open_ = true;
        for (std::size_t index = 0; index < releases_.size(); ++index)
            releaseLocked(index);
    }

    ~HeldCalls() { releaseAll(); }

private:
    void releaseLocked(std::size_t index)
    {
        if (released_.at(index))
            return;
        released_[index] = true;
        releases_[index].set_value();
    }

    mutable std::mutex mutex_;
    std::vector<Input> inputs_;
    std::vector<std::promise<void>> releases_;
    std::vector<bool> released_;
    bool open_ = false;
};

// An editing model whose picture jobs' workers the case replaces.
struct PhotoFixture : EditingFixture {
    PictureWorkers& workers() { return PictureJobs::of(app).workers; }

    // Puts `item` alone in the design (default layers, unless given) and selects it.
    void selectOnly(const JobItem& item, std::optional<std::vector<Layer>> layers = {})
    {
        design({item}, std::move(layers));
        app.setSelection(item.id);
    }

    const JobItem& only() const { return app.document().items.at(0); }
};

} // namespace kc::test
