#pragma once

#include "app/model/canvas/SelectionFrame.h"
#include "app/model/editing/Selection.h"
#include "app/ui/canvas/CanvasView.h"
#include "tests/model/editing/EditingFixture.h"

#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace kc::test {

// A canvas of 1000 × 700 points on its own window, over a model with a 400 × 300 mm bed: the bed
// fits at 2.1466… points per mm with its back-left corner at (70.67, 28).
struct CanvasFixture : EditingFixture {
    CanvasView canvas{app};

    CanvasFixture()
    {
        canvas.resize(1000, 700);
        canvas.show();
        canvas.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&canvas));
    }

    // The view point of a bed point, in whole points as the pointer gives them.
    QPoint at(Point2 bed) const { return canvas.mapping().viewPoint(bed).toPoint(); }
    QPoint at(double x, double y) const { return at(Point2(x, y)); }

    // Where a handle or its knob of the current selection frame stands.
    QPoint handle(BoxHandle which, bool knob = false) const
    {
        const std::optional<SelectionFrame> frame = SelectionFrame::of(app);
        EXPECT_TRUE(frame.has_value());
        for (const SelectionFrame::Handle& shown : frame->handles(canvas.mapping())) {
            if (shown.handle == which)
                return (knob ? *shown.knob : shown.at).toPoint();
        }
        ADD_FAILURE() << "handle not shown";
        return {};
    }

    // A left-button drag through `path`, the first point pressed, the last released.
    void drag(std::initializer_list<QPoint> path, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const QPoint* point = path.begin();
        QTest::mousePress(&canvas, Qt::LeftButton, modifiers, *point);
        QPoint last = *point;
        for (++point; point != path.end(); ++point) {
            // In small steps, as a hand moves.
            const QPoint from = last;
            for (int step = 1; step <= 4; ++step)
                move(from + (*point - from) * step / 4, modifiers);
            last = *point;
        }
        QTest::mouseRelease(&canvas, Qt::LeftButton, modifiers, last);
    }

    // A move with a button held and the modifiers held meanwhile (QTest::mouseMove sends none).
    void move(QPoint to, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::mouseEvent(QTest::MouseMove, &canvas, Qt::NoButton, modifiers, to);
    }

    ItemIDs selected() const { return Selection::selectedIDs(app); }
};

} // namespace kc::test
