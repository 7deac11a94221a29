#pragma once

#include "LaserCore/document/Shapes.h"
#include "app/model/core/Tasks.h"
#include "app/model/editing/ShapeJobs.h"
#include "tests/support/FakeSleeper.h"
#include "tests/support/ModelFixture.h"
#include "tests/support/WaitUntil.h"

#include <QCoreApplication>
#include <QString>
#include <QUuid>

#include <gtest/gtest.h>

#include <chrono>
#include <initializer_list>
#include <optional>
#include <vector>

namespace kc::test {

inline Layer makeLayer(const QString& name, LayerMode mode, double power = 50, double speed = 1000)
{
    Layer layer;
    layer.id = QUuid::createUuid();
    layer.name = name;
    layer.mode = mode;
    layer.powerPercent = power;
    layer.speed = speed;
    return layer;
}

// A path of corner points (no handles), open or closed.
inline VectorPath corners(std::initializer_list<Point2> points, bool closed)
{
    VectorPath path;
    for (const Point2 point : points)
        path.nodes.emplace_back(point);
    path.closed = closed;
    return path;
}

// A shape item with the frame (x, y, width, height).
inline JobItem shapeAt(const QUuid& layerID, double x, double y, double width, double height,
                       const QString& name = QStringLiteral("Shape"), std::optional<QUuid> group = std::nullopt)
{
    JobItem item;
    item.id = QUuid::createUuid();
    item.name = name;
    item.layerID = layerID;
    item.content = ShapeContent{Shapes::rectangle(1, 1)};
    item.x = x;
    item.y = y;
    item.width = width;
    item.height = height;
    item.groupID = group;
    return item;
}

// A model on a 400 × 300 mm work area (unless a case sets another) whose design the case sets
// up; the set-up is a history step of its own, a second before the command under test.
struct EditingFixture : ModelFixture {
    AppModel& app = makeModel();

    // The model's sleeps (the console's note that long work is under way) wait for the case.
    std::shared_ptr<FakeSleeper> taskSleeper = std::make_shared<FakeSleeper>();

    EditingFixture()
    {
        setWorkArea(400, 300);
        app.tasks().setSleeper(taskSleeper);
    }

    void setWorkArea(double width, double height)
    {
        MachineProfile profile = app.profile();
        profile.workWidth = width;
        profile.workHeight = height;
        app.setProfile(profile);
    }

    // Puts the design in place with the default layers (unless `layers` are given) and these
    // items; returns the items as placed.
    const std::vector<JobItem>& design(std::vector<JobItem> items, std::optional<std::vector<Layer>> layers = {})
    {
        Document design;
        design.layers = layers ? *layers : Document::defaultLayers();
        design.items = std::move(items);
        app.setDocument(std::move(design));
        clock.advance(std::chrono::seconds(1));
        return app.document().items;
    }

    // Items on the first default layer (a fill layer).
    JobItem item(double x, double y, double width, double height, std::optional<QUuid> group = std::nullopt,
                 const QString& name = QStringLiteral("Shape")) const
    {
        return shapeAt(Document::defaultLayers().front().id, x, y, width, height, name, group);
    }

    QUuid idAt(std::size_t index) const { return app.document().items.at(index).id; }
    const JobItem& itemAt(std::size_t index) const { return app.document().items.at(index); }

    ItemIDs ids(std::initializer_list<std::size_t> indices) const
    {
        ItemIDs made;
        for (const std::size_t index : indices)
            made.insert(idAt(index));
        return made;
    }

    std::size_t undoSteps() const { return app.undoStack().size(); }

    // Shape operations and cut lines run on the worker threads: waits until the one started last
    // has ended (applied, dropped or refused). The bound only ends a test that would hang; a
    // sanitized build on a loaded machine takes its time.
    void finishShapeWork()
    {
        EXPECT_TRUE(waitUntil([this] { return !ShapeJobs::of(app).running(); }, std::chrono::minutes(3)))
            << "the shape operation never ended";
    }

    // What the event loop still owes the model (the wake of a console note's cancelled wait, a
    // stopped worker's end) is done before the model goes.
    ~EditingFixture()
    {
        waitUntil([] { return ShapeJobs::runningWorkers() == 0; }, std::chrono::minutes(3));
        for (int round = 0; round < 3; ++round)
            QCoreApplication::processEvents();
    }
};

} // namespace kc::test
