#pragma once

#include <QObject>

class QSocketNotifier;

namespace kc {

// Turns SIGTERM, SIGINT and SIGHUP (a logout, a closed terminal, Ctrl+C) into a notice on the
// event loop, so that they end the application the way Quit does, without asking anything. The
// signal handler only writes the signal's number to a pipe that the loop watches: nothing else is
// safe inside one.
// One instance at a time; it puts the earlier handlers back when it goes.
class TerminationSignals final : public QObject {
    Q_OBJECT

public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

signals:
    void received(int signalNumber);

private:
    void readPipe();

    QSocketNotifier* notifier_ = nullptr;
};

} // namespace kc
