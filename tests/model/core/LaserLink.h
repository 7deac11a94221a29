#pragma once

#include "LaserCore/machine/GrblConnection.h"
#include "app/model/core/AppModel.h"
#include "app/model/core/Tasks.h"
#include "app/model/core/UiThreadShared.h"
#include "tests/support/FakeGrbl.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

namespace kc::test {

// An open connection to `fake` over a real pseudo-terminal, shared as the model holds one.
inline std::shared_ptr<GrblConnection> openPtyLink(FakeGrbl& fake)
{
    auto connection = uiThreadShared(std::make_unique<GrblConnection>(GrblConnection::Serial{fake.openPty(), 115200}));
    connection->open();
    return connection;
}

// An open connection that talks to `fake` without a device.
inline std::shared_ptr<GrblConnection> openInProcessLink(FakeGrbl& fake)
{
    auto connection = uiThreadShared(
        std::make_unique<GrblConnection>(fake.inProcessTransport(), QStringLiteral("in-process"), false));
    connection->open();
    return connection;
}

// As openInProcessLink, with the link's events handed to `model` as for a link the model opened
// itself (the laser's answers, its reports when asked).
inline std::shared_ptr<GrblConnection> openInProcessLinkFor(AppModel& model, FakeGrbl& fake)
{
    auto connection = uiThreadShared(
        std::make_unique<GrblConnection>(fake.inProcessTransport(), QStringLiteral("in-process"), false));
    connection->setEventHandler(model.tasks().forwardConnectionEvent(connection));
    connection->open();
    return connection;
}

// Every line `fake` has received, once a marker line sent now over `link` has arrived behind
// them (the markers left out): whatever was queued on the link before is in. The marker is a "$"
// command, which the connection lets through to a locked laser too.
inline QStringList linesReceived(FakeGrbl& fake, GrblConnection& link)
{
    const QString marker = QStringLiteral("$G");
    const qsizetype before = fake.snapshot().lines.count(marker);
    link.sendWithoutWaiting(marker);
    EXPECT_TRUE(fake.waitUntil([&](const FakeGrbl::Snapshot& seen) { return seen.lines.count(marker) > before; }));
    QStringList lines = fake.snapshot().lines;
    lines.removeAll(marker);
    return lines;
}

} // namespace kc::test
