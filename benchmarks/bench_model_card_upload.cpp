// Uploads a 2-million-line photo job to a laser's file server and prints how much memory the upload
// itself took at its peak, against the size of the job's text. The goal is at most 1.5 times the
// text: the job is sent from its own shared buffer, never copied into a request body or a list of
// lines.
//
// The file server runs in a child process (plain sockets, the body counted and thrown away), so
// that only the uploading side's memory is measured. The peak is the process's high-water mark
// (VmHWM), reset just before the upload (/proc/self/clear_refs).
//
// A plain program rather than a Google Benchmark: it measures memory, once.
#include "LaserCore/base/NumberText.h"
#include "LaserCore/gcode/GCodeLines.h"
#include "LaserCore/machine/OnboardJob.h"
#include "tests/support/RunTask.h"

#include "PeakMemory.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

using namespace kc;

namespace {

constexpr int lineCount = 2'000'000;

// Raster rows as the image pass writes them, about 15 bytes a line.
GCodeLines photoJob()
{
    GCodeLines job;
    job.reserve(lineCount, std::size_t(lineCount) * 17);
    std::uint32_t seed = 12345;
    for (int i = 0; i < lineCount; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const double x = 10 + (i % 500) * 0.173 + (seed % 1000) / 1000.0;
        job.append("G1 X" + NumberText::fixed(x, 3) + " S" + std::to_string((seed >> 12) % 1001));
    }
    return job;
}

// The laser's file server: answers every upload with "OK" and lists one file of the size last
// uploaded. One request per connection.
[[noreturn]] void serve(int listening)
{
    long long lastBody = 0;
    for (;;) {
        const int client = ::accept(listening, nullptr, nullptr);
        if (client < 0)
            continue;
        std::string head;
        char byte = 0;
        while (head.find("\r\n\r\n") == std::string::npos && ::read(client, &byte, 1) == 1)
            head += byte;
        long long length = 0;
        if (const auto at = head.find("Content-Length: "); at != std::string::npos)
            length = std::stoll(head.substr(at + 16));
        std::string reply;
        if (head.rfind("POST", 0) == 0) {
            std::vector<char> buffer(1 << 16);
            long long left = length;
            while (left > 0) {
                const ssize_t got = ::read(client, buffer.data(), std::size_t(std::min<long long>(left, 1 << 16)));
                if (got <= 0)
                    break;
                left -= got;
            }
            lastBody = length;
            reply = "OK";
        } else {
            reply = "{\"files\":[{\"name\":\"kestrelcut.gcode\",\"size\":\"" + std::to_string(lastBody) + " B\"}]}";
        }
        const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(reply.size())
            + "\r\nConnection: close\r\n\r\n" + reply;
        [[maybe_unused]] const ssize_t written = ::write(client, answer.data(), answer.size());
        ::close(client);
    }
}

} // namespace

int main(int argc, char** argv)
{
    // The server is forked before any thread exists.
    const int listening = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (::bind(listening, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(listening, 4) != 0
        || ::getsockname(listening, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        std::perror("listen");
        return 1;
    }
    const pid_t server = ::fork();
    if (server == 0)
        serve(listening);
    ::close(listening);

    QCoreApplication application(argc, argv);
    QNetworkAccessManager session;
    const QString host = QStringLiteral("127.0.0.1:%1").arg(ntohs(address.sin_port));
    {
        GCodeLines job = photoJob();
        const double text = double(job.byteCount());
        const long before = kc::bench::memoryKB("VmRSS:");
        if (!kc::bench::resetPeak()) {
            std::fprintf(stderr, "cannot reset the high-water mark\n");
            return 1;
        }
        int result = 0;
        try {
            test::runTask(OnboardJob::upload(host, std::move(job), OnboardJob::defaultFileName, session));
        } catch (const std::exception& failure) {
            std::fprintf(stderr, "upload failed: %s\n", failure.what());
            result = 1;
        }
        const long peak = kc::bench::memoryKB("VmHWM:");
        const double extra = double(peak - before) * 1024;
        std::printf("card upload of %d lines: text %.1f MB, peak above the job %.1f MB = %.2f × the text (goal ≤ 1.50)\n",
                    lineCount, text / 1e6, extra / 1e6, extra / text);
        if (result != 0) {
            ::kill(server, SIGTERM);
            ::waitpid(server, nullptr, 0);
            return result;
        }
    }
    ::kill(server, SIGTERM);
    ::waitpid(server, nullptr, 0);
    return 0;
}
