/*
 * Checks that a later launch hands its files to the copy already running, through a local socket
 * in a private folder. Most tests start a server inside the test process with settle() and reach
 * it either from helper processes or from raw sockets that write framed bytes. Accepted messages
 * come out as the requested signal, which needs this process's event loop, so the waits have to
 * keep that loop turning. In the hand-over tests the signal feeds a FileOpenDelegate whose
 * callbacks write to one log, which makes their order visible. The last test covers only the
 * choice of socket path.
 */
#include "app/ui/shell/FileOpenDelegate.h"
#include "app/ui/shell/SingleInstance.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWindow>
#include <QtEndian>

#include <algorithm>
#include <memory>
#include <vector>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace kc {
namespace {

// Generous: the waits end as soon as what they wait for happens.
constexpr int patienceMs = 30'000;

// The length prefix of a message: four bytes, most significant first, so header(100) gives 00 00
// 00 64.
QByteArray header(quint32 length)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(length, bytes.data());
    return bytes;
}

// Uses lstat, so a link reports its own mode and not that of its target. If the call fails, the
// zeroed struct makes the result 0 and the expectation records the failure.
mode_t modeOf(const QString& path)
{
    struct stat info {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0) << qPrintable(path);
    return info.st_mode & 07777;
}

// Each test has a private runtime folder of its own, standing in for XDG_RUNTIME_DIR.
class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(runtime.isValid());
        environment.insert("XDG_RUNTIME_DIR", runtime.path());
        // The path is computed from this environment object, not from the test process's own
        // variables. launch() passes the same object to its children, so both sides arrive at the
        // same socket.
        path = SingleInstance::serverPath(environment);
        ASSERT_EQ(path, runtime.filePath("kestrelcut.instance"));
    }

    // Starts the helper program and returns once it is running. The files list may begin with
    // helper options, as in {"--patience-ms", "500", "later.svg"}. The process belongs to the
    // fixture, so callers must not delete it.
    QProcess* launch(const QStringList& files, const QString& workingFolder, const QByteArray& token = {})
    {
        auto* process = new QProcess(&parent);
        QProcessEnvironment childEnvironment = environment;
        // Activation tokens from the desktop session running the tests must not reach the child:
        // this one is removed, and the next is overwritten even when token is empty.
        childEnvironment.remove("DESKTOP_STARTUP_ID");
        childEnvironment.insert("XDG_ACTIVATION_TOKEN", QString::fromLatin1(token));
        process->setProcessEnvironment(childEnvironment);
        process->setWorkingDirectory(workingFolder);
        process->start(KC_SHELL_HELPER, QStringList{"launch"} + files);
        EXPECT_TRUE(process->waitForStarted(patienceMs));
        return process;
    }

    QTemporaryDir runtime;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QString path;
    // Declared last, so it is destroyed first: helpers still running are ended before the runtime
    // folder is removed.
    QObject parent;
};

TEST_F(SingleInstanceTest, aSecondProcessHandsItsFilesOverInOrderAndEnds)
{
    QTemporaryDir work;
    // The names are out of alphabetical order on purpose, so a hand-over that sorted them would
    // fail the log check below.
    for (const char* name : {"b.svg", "a.laserjob"}) {
        QFile file(work.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // A pipe with an image's name. Opening it to read would block until a writer came, and the
    // expected log shows it is left out.
    ASSERT_EQ(::mkfifo(QFile::encodeName(work.filePath("pipe.png")).constData(), 0600), 0);

    SingleInstance instance(path);
    // The server must be running before the helper starts, or the helper would become the running
    // copy itself.
    ASSERT_EQ(instance.settle({}), SingleInstance::Outcome::running);
    EXPECT_EQ(modeOf(path) & (S_IRWXG | S_IRWXO), 0u) << "the socket is open to other users";

    QWindow window;
    QStringList log;
    FileOpenDelegate delegate({[&] { return &window; },
                               [&](QWindow*, const QByteArray& token) { log << "activate:" + token; }});
    delegate.attach([&](const QUrl& url) { log << url.toLocalFile(); }, [] {});
    QObject::connect(&instance, &SingleInstance::requested, &delegate, &FileOpenDelegate::handOver);
    // Connected after the delegate. Slots run in connection order, so once the spy has recorded a
    // request, the delegate has already written its log entries.
    QSignalSpy requests(&instance, &SingleInstance::requested);

    // The names are relative to the child's working folder, while the log expects absolute paths.
    QProcess* second = launch({"b.svg", "pipe.png", "a.laserjob"}, work.path(), "launcher-token");
    // This wait comes first because it runs the event loop that the server in this process needs.
    // waitForFinished() only watches the child.
    ASSERT_TRUE(requests.wait(patienceMs));
    ASSERT_TRUE(second->waitForFinished(patienceMs));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(log, QStringList({work.filePath("b.svg"), work.filePath("a.laserjob"), "activate:launcher-token"}));
}

TEST_F(SingleInstanceTest, aSecondLaunchWithoutFilesBringsTheClosedWindowBack)
{
    SingleInstance instance(path);
    ASSERT_EQ(instance.settle({}), SingleInstance::Outcome::running);
    QWindow window;
    bool windowOpen = false;
    QStringList log;
    // The delegate sees no window until the show callback has set the flag. The log must therefore
    // read "show" and then the activation, with the token reaching the window just opened.
    FileOpenDelegate delegate({[&] { return windowOpen ? &window : nullptr; },
                               [&](QWindow*, const QByteArray& token) { log << "activate:" + token; }});
    delegate.attach([&](const QUrl& url) { log << url.toLocalFile(); },
                    [&] {
                        log << "show";
                        windowOpen = true;
                    });
    QObject::connect(&instance, &SingleInstance::requested, &delegate, &FileOpenDelegate::handOver);
    QSignalSpy requests(&instance, &SingleInstance::requested);

    QTemporaryDir work;
    QProcess* second = launch({}, work.path(), "token-7");
    ASSERT_TRUE(requests.wait(patienceMs));
    ASSERT_TRUE(second->waitForFinished(patienceMs));
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(log, QStringList({"show", "activate:token-7"}));
}

TEST_F(SingleInstanceTest, oversizedAndGarbledMessagesAreIgnored)
{
    SingleInstance instance(path);
    ASSERT_EQ(instance.settle({}), SingleInstance::Outcome::running);
    QSignalSpy requests(&instance, &SingleInstance::requested);

    // Well-formed JSON with a field that does not belong. The test expects the whole message to be
    // refused, not just the extra field.
    const QByteArray garbled = "{\"paths\":[\"/a.svg\"],\"run\":\"rm -rf\"}";
    // The first message is a bare header announcing one byte too many, so it has to be refused on
    // the length alone. The second announces the largest 32-bit length, and the last has a correct
    // length of 7 but a body that is not JSON.
    const QByteArray messages[] = {
        header(LaunchRequest::maxBodySize + 1),
        header(0xffffffffu) + "x",
        header(garbled.size()) + garbled,
        header(7) + "garbage",
    };
    for (const QByteArray& message : messages) {
        QLocalSocket sender;
        QSignalSpy closed(&sender, &QLocalSocket::disconnected);
        sender.connectToServer(path);
        ASSERT_TRUE(sender.waitForConnected(patienceMs));
        sender.write(message);
        // Waiting runs the event loop, which lets the server read the message and close the
        // connection.
        ASSERT_TRUE(closed.wait(patienceMs)) << "the server kept a bad message's connection";
    }
    EXPECT_TRUE(requests.isEmpty());

    // After all the refusals a proper message still gets through, and it is the only one counted.
    // Comparing whole requests also checks that framing and parsing lose nothing.
    QLocalSocket sender;
    sender.connectToServer(path);
    ASSERT_TRUE(sender.waitForConnected(patienceMs));
    const LaunchRequest request{{"/home/ann/a.svg"}, true, {}};
    sender.write(request.framed());
    ASSERT_TRUE(requests.wait(patienceMs));
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests.first().first().value<LaunchRequest>(), request);
}

TEST_F(SingleInstanceTest, aSocketLeftByACrashIsReplaced)
{
    // A bound socket that nobody listens on: what a crashed copy leaves behind.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    // Zeroed, so the path copied in below without a terminator is still followed by a null byte.
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(path);
    std::copy(native.begin(), native.end(), address.sun_path);
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
    // Closing the descriptor does not remove the socket's file. The path still exists, but
    // connecting to it is refused.
    ASSERT_TRUE(QFileInfo::exists(path));

    SingleInstance instance(path);
    ASSERT_EQ(instance.settle({}), SingleInstance::Outcome::running);
    // The old file would satisfy a mere existence check; only a connection shows that somebody
    // listens now.
    QLocalSocket probe;
    probe.connectToServer(path);
    EXPECT_TRUE(probe.waitForConnected(patienceMs));
}

TEST_F(SingleInstanceTest, twoLaunchesAtOnceEndWithOneRunningCopy)
{
    QTemporaryDir work;
    // Neither launch waits for the other, so either may win. The checks below work out the winner
    // from the output instead of assuming one.
    QProcess* first = launch({"first.svg"}, work.path());
    QProcess* second = launch({"second.svg"}, work.path());
    ASSERT_TRUE(first->waitForFinished(patienceMs));
    ASSERT_TRUE(second->waitForFinished(patienceMs));
    EXPECT_EQ(first->exitCode(), 0);
    EXPECT_EQ(second->exitCode(), 0);

    const QString firstOutput = QString::fromUtf8(first->readAllStandardOutput());
    const QString secondOutput = QString::fromUtf8(second->readAllStandardOutput());
    const bool firstRan = firstOutput.startsWith("running\n");
    const bool secondRan = secondOutput.startsWith("running\n");
    // For two bools, "not equal" means exactly one of them is true: two running copies fail here,
    // and so does none.
    EXPECT_NE(firstRan, secondRan) << "first: " << qPrintable(firstOutput) << " second: " << qPrintable(secondOutput);
    // The winner prints the other launch's file, not its own. If the first one ran, it prints
    // "running" and then the full path of second.svg, while the second prints nothing.
    EXPECT_EQ(firstRan ? firstOutput : secondOutput,
              "running\n" + work.filePath(firstRan ? "second.svg" : "first.svg") + "\n");
    EXPECT_TRUE(firstRan ? secondOutput.isEmpty() : firstOutput.isEmpty());
}

TEST_F(SingleInstanceTest, aLaunchThatCannotReachTheRunningCopyLeavesItsSocketAlone)
{
    QTemporaryDir work;
    // The running copy, out of descriptors: it cannot accept a connection.
    QProcess* running = launch({"--hog", "64"}, work.path());
    QByteArray said;
    // Each read empties the process's buffer, so the pieces are gathered in said. The polling
    // below can then compare everything printed so far.
    const auto saidSoFar = [&] {
        said += running->readAllStandardOutput();
        return said;
    };
    // The later launch may only start once the descriptors are used up; before that, the running
    // copy could still accept it.
    ASSERT_TRUE(test::waitUntil([&] { return saidSoFar() == "running\nexhausted\n"; })) << said.constData();

    QProcess* later = launch({"--patience-ms", "500", "later.svg"}, work.path());
    ASSERT_TRUE(later->waitForFinished(patienceMs));
    // Giving up means exit code 1 and a message on the error stream. Becoming the running copy
    // instead would have printed "running".
    EXPECT_EQ(later->exitCode(), 1);
    EXPECT_EQ(QString::fromUtf8(later->readAllStandardError()), SingleInstance::unreachableMessage + "\n");
    EXPECT_TRUE(later->readAllStandardOutput().isEmpty()) << "the later launch took the socket over";

    // Once it has descriptors again, the running copy is still the one that answers.
    running->write("release\n");
    ASSERT_TRUE(test::waitUntil([&] { return saidSoFar().endsWith("released\n"); })) << said.constData();
    QProcess* third = launch({"third.svg"}, work.path());
    ASSERT_TRUE(third->waitForFinished(patienceMs));
    EXPECT_EQ(third->exitCode(), 0);
    ASSERT_TRUE(running->waitForFinished(patienceMs));
    EXPECT_EQ(running->exitCode(), 0);
    // The complete output is compared, so it also shows that later.svg never arrived, not even
    // after the release.
    EXPECT_EQ(saidSoFar(), "running\nexhausted\nreleased\n" + QFile::encodeName(work.filePath("third.svg")) + "\n");
}

TEST_F(SingleInstanceTest, idleConnectionsAreCappedAndHalfSentOnesDroppedAfterTheDeadline)
{
    SingleInstance instance(path);
    // Long enough that the deadline cannot close anything in the first half of the test; only the
    // cap can.
    instance.setConnectionDeadline(std::chrono::minutes(5));
    ASSERT_EQ(instance.settle({}), SingleInstance::Outcome::running);
    QSignalSpy requests(&instance, &SingleInstance::requested);

    // Connections that never send a word: those beyond the cap are closed at once.
    std::vector<std::unique_ptr<QLocalSocket>> idle;
    for (int index = 0; index < SingleInstance::maxConnections + 3; ++index) {
        idle.push_back(std::make_unique<QLocalSocket>());
        idle.back()->connectToServer(path);
        // The system can complete a connection before the server accepts it, so the surplus
        // sockets connect too and are closed only once the event loop runs.
        ASSERT_TRUE(idle.back()->waitForConnected(patienceMs));
    }
    const auto closedCount = [&] {
        return std::count_if(idle.begin(), idle.end(), [](const auto& socket) {
            return socket->state() == QLocalSocket::UnconnectedState;
        });
    };
    ASSERT_TRUE(test::waitUntil([&] { return closedCount() == 3; })) << closedCount();
    // The cap turns away newcomers: the earliest connections, up to the limit, must still be open.
    EXPECT_TRUE(std::all_of(idle.begin(), idle.begin() + SingleInstance::maxConnections,
                            [](const auto& socket) { return socket->state() == QLocalSocket::ConnectedState; }));

    // Their places free again as they leave, and a launch gets through.
    idle.clear();
    QTemporaryDir work;
    QProcess* later = launch({"later.svg"}, work.path());
    // The server is in this process: wait with the event loop running.
    ASSERT_TRUE(test::waitUntil([&] { return later->state() == QProcess::NotRunning; }));
    EXPECT_EQ(later->exitCode(), 0);
    // Only the launch counts; the idle connections must not have produced a request.
    EXPECT_EQ(requests.count(), 1);

    // With a short deadline, a silent connection and one that sent half a message are closed.
    instance.setConnectionDeadline(std::chrono::milliseconds(50));
    QLocalSocket silent;
    QLocalSocket halfSent;
    for (QLocalSocket* socket : {&silent, &halfSent}) {
        socket->connectToServer(path);
        ASSERT_TRUE(socket->waitForConnected(patienceMs));
    }
    // Announces 100 bytes but sends only 8, so the message can never become complete.
    halfSent.write(header(100) + "{\"paths\"");
    ASSERT_TRUE(test::waitUntil([&] {
        return silent.state() == QLocalSocket::UnconnectedState && halfSent.state() == QLocalSocket::UnconnectedState;
    }));
}

TEST(SingleInstancePath, theSocketLivesInAFolderOnlyTheUserCanEnter)
{
    QTemporaryDir temporary;
    ASSERT_TRUE(temporary.isValid());
    const QDir root(temporary.path());
    ASSERT_TRUE(root.mkdir("shared-runtime"));
    // Permissions are set explicitly because mkdir's result depends on the umask. This gives 0705:
    // other users may list and enter the folder, which rules it out.
    ASSERT_TRUE(QFile::setPermissions(root.filePath("shared-runtime"), QFile::ReadOwner | QFile::WriteOwner
                                          | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
    ASSERT_TRUE(root.mkdir("private-runtime"));
    ASSERT_TRUE(QFile::setPermissions(root.filePath("private-runtime"),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // The fallback, below TMPDIR and named after the user id: for user 1000 it ends in
    // "kestrelcut-1000".
    const QString ownFolder = root.filePath(QStringLiteral("kestrelcut-%1").arg(::getuid()));

    struct Case {
        const char* runtime; // below the temporary folder; null: unset
        QString expected;
    };
    // Only an existing folder closed to others is used as given. An unset variable, a folder open
    // to others and a missing one all lead to the fallback.
    const Case cases[] = {
        {"private-runtime", root.filePath("private-runtime/kestrelcut.instance")},
        {nullptr, ownFolder + "/kestrelcut.instance"},
        {"shared-runtime", ownFolder + "/kestrelcut.instance"},
        {"missing-runtime", ownFolder + "/kestrelcut.instance"},
    };
    for (const Case& c : cases) {
        QProcessEnvironment environment;
        environment.insert("TMPDIR", root.path());
        if (c.runtime)
            environment.insert("XDG_RUNTIME_DIR", root.filePath(c.runtime));
        EXPECT_EQ(SingleInstance::serverPath(environment), c.expected) << (c.runtime ? c.runtime : "unset");
    }
    // The test never creates this folder, so serverPath() must have done so, with access for the
    // owner alone.
    EXPECT_EQ(modeOf(ownFolder), mode_t(S_IRWXU));

    // A folder of our name that is a link (someone else's to take over) is not used.
    ASSERT_TRUE(QDir(ownFolder).removeRecursively());
    // The link's target is itself private, so its permissions give no reason to refuse it; being a
    // link has to be enough.
    ASSERT_TRUE(QFile::link(root.filePath("private-runtime"), ownFolder));
    QProcessEnvironment environment;
    environment.insert("TMPDIR", root.path());
    EXPECT_EQ(SingleInstance::serverPath(environment), QString());
}

} // namespace
} // namespace kc
