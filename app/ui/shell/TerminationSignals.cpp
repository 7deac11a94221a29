#include "app/ui/shell/TerminationSignals.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace kc {

namespace {

constexpr std::array<int, 3> handledSignals{SIGTERM, SIGINT, SIGHUP};

// Written by the handler, read by the event loop; -1 while no instance listens.
int wakeRead = -1;
volatile sig_atomic_t wakeWrite = -1;
struct sigaction previousActions[handledSignals.size()];

void noteSignal(int signalNumber)
{
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    // A full pipe already holds a notice the loop will read; losing this one changes nothing.
    [[maybe_unused]] const ssize_t written = ::write(wakeWrite, &byte, 1);
    errno = savedErrno;
}

} // namespace

TerminationSignals::TerminationSignals(QObject* parent)
    : QObject(parent)
{
    Q_ASSERT(wakeRead == -1);
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        qFatal("cannot make the pipe that carries termination signals");
    wakeRead = ends[0];
    wakeWrite = ends[1];

    notifier_ = new QSocketNotifier(wakeRead, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::readPipe);

    struct sigaction action {};
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t index = 0; index < handledSignals.size(); ++index)
        ::sigaction(handledSignals[index], &action, &previousActions[index]);
}

TerminationSignals::~TerminationSignals()
{
    for (std::size_t index = 0; index < handledSignals.size(); ++index)
        ::sigaction(handledSignals[index], &previousActions[index], nullptr);
    delete notifier_;
    const int writeEnd = wakeWrite;
    wakeWrite = -1;
    ::close(writeEnd);
    ::close(wakeRead);
    wakeRead = -1;
}

void TerminationSignals::readPipe()
{
    unsigned char byte = 0;
    while (::read(wakeRead, &byte, 1) == 1)
        emit received(byte);
}

} // namespace kc
