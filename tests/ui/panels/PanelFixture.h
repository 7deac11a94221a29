/*
 * Builds layers and presets for the panel tests, and drives the keyboard focus and the event loop
 * for them. A layer gets a fresh id, which a test keeps to find it in the model later. After a
 * change, settle() runs the posted work before the test looks at the result.
 */
#pragma once

#include "app/model/core/AppModel.h"
#include "tests/support/ModelFixture.h"
#include "tests/support/WaitUntil.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

namespace kc::test {

inline Layer makeLayer(LayerMode mode, const QString& name, double power = 40, double speed = 1200)
{
    Layer made;
    made.id = QUuid::createUuid();
    made.mode = mode;
    made.name = name;
    made.powerPercent = power;
    made.speed = speed;
    return made;
}

inline MaterialPreset makePreset(const QString& material, LayerMode mode, double power, double speed,
                                 std::optional<double> lineInterval = std::nullopt)
{
    MaterialPreset made;
    made.material = material;
    made.mode = mode;
    made.powerPercent = power;
    made.speed = speed;
    made.lineInterval = lineInterval;
    return made;
}

// Gives a field of a shown window the keyboard focus, as a click would.
inline bool focus(QWidget* field)
{
    field->window()->activateWindow();
    QApplication::setActiveWindow(field->window());
    field->setFocus(Qt::MouseFocusReason);
    return waitUntil([&] { return field->hasFocus(); });
}

// Lets queued refreshes and deferred focus requests run.
inline void settle()
{
    // Handling one event may post another, so a single pass could leave work behind.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

} // namespace kc::test
