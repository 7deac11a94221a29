#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace kc {

// The byte link under a GRBL connection (a USB serial device or a TCP socket). Lines, replies
// and commands are the connection's business; a transport only moves bytes and reports the end
// of the link.
//
// Threading: after construction every member is used from one thread only, the owner's queue.
// open() creates the transport's notifiers and sockets there, and onData and onClose are called
// there.
class ByteTransport {
public:
    virtual ~ByteTransport() = default;

    virtual bool isOpen() const = 0;
    // A short lower-case note of why the link ended or what last failed.
    virtual std::optional<QString> lastError() const = 0;

    // Every chunk of received bytes in arrival order; chunks bear no relation to line ends.
    std::function<void(const QByteArray&)> onData;
    // Once when an opened link ends, whatever the cause (the owner's own close() included).
    std::function<void()> onClose;

    // Brings the link up; returns only when it is up. Throws SerialError.
    virtual void open() = 0;
    // Queues bytes behind earlier writes and returns without waiting for the link; bytes the
    // link cannot take yet are kept in order and sent as it drains. Throws SerialError; a write
    // the link refuses first ends the link (onClose) and drops every byte not yet sent, since
    // bytes left over would reach the controller after a later command.
    virtual void write(const QByteArray& bytes) = 0;
    // Sends one real-time byte ahead of every queued byte not yet handed to the link, so a stop
    // or pause never waits behind a long write. Errors are ignored.
    virtual void writeUrgent(char byte) = 0;
    // The last word before close(): sends one real-time byte as writeUrgent does and waits at most
    // `milliseconds` for the other end to have it, reading (and dropping) what arrives meanwhile.
    // True only when the link shows it was delivered: a TCP peer acknowledged it, a serial port
    // has nothing left to send. Whatever is still unsent then is dropped, so that the close that
    // follows never waits on the link. After it only close() is meaningful.
    virtual bool sendLastWord(char byte, int milliseconds)
    {
        (void)milliseconds;
        writeUrgent(byte);
        return isOpen();
    }
    // Drops the queued bytes not yet handed to the link (after a soft reset they would reach a
    // controller that has just forgotten everything).
    virtual void discardUnsent() = 0;
    // Ends the link; does nothing when no link is held.
    virtual void close() = 0;
};

} // namespace kc
