// The GRBL link's own costs: reading replies, and a command's trip through the connection's
// queue and back (over a transport that answers at once, so only our side is measured).
#include "LaserCore/machine/GrblConnection.h"
#include "LaserCore/machine/GrblSettings.h"
#include "LaserCore/machine/GrblStatus.h"


#include <benchmark/benchmark.h>

namespace {

// Answers every command line with "ok" as soon as it is written.
class AnsweringTransport final : public kc::ByteTransport {
public:
    bool isOpen() const override { return open_; }
    std::optional<QString> lastError() const override { return std::nullopt; }
    void open() override { open_ = true; }
    void write(const QByteArray& bytes) override
    {
        for (char byte : bytes) {
            if (byte == '\n' && onData)
                onData(QByteArrayLiteral("ok\r\n"));
        }
    }
    void writeUrgent(char) override {}
    void discardUnsent() override {}
    void close() override
    {
        if (!open_)
            return;
        open_ = false;
        if (onClose)
            onClose();
    }

private:
    bool open_ = false;
};

void statusReport(benchmark::State& state)
{
    const QString line = QStringLiteral("<Run|MPos:123.456,78.900,0.000|FS:3000,850|Pn:P|WCO:0.000,0.000,0.000>");
    for (auto _ : state)
        benchmark::DoNotOptimize(kc::GrblStatus::parse(line));
}
BENCHMARK(statusReport);

void settingsListing(benchmark::State& state)
{
    QString listing;
    for (int key : {0, 1, 2, 3, 4, 5, 6, 10, 11, 12, 13, 20, 21, 22, 23, 24, 25, 26, 27, 30, 31, 32, 100, 101, 102,
                    110, 111, 112, 120, 121, 122, 130, 131, 132})
        listing += QStringLiteral("$%1=%2.000 (setting)\r\n").arg(key).arg(key * 7);
    for (auto _ : state)
        benchmark::DoNotOptimize(kc::GrblSettings::parse(listing));
}
BENCHMARK(settingsListing);

void commandRoundTrip(benchmark::State& state)
{
    kc::GrblConnection connection(std::make_unique<AnsweringTransport>(), QStringLiteral("bench"), false);
    connection.open();
    for (auto _ : state)
        benchmark::DoNotOptimize(connection.send(QStringLiteral("G1 X10.5 Y20.25 S500"), 5.0).result());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(commandRoundTrip)->UseRealTime();

void pipelinedCommands(benchmark::State& state)
{
    kc::GrblConnection connection(std::make_unique<AnsweringTransport>(), QStringLiteral("bench"), false);
    connection.open();
    constexpr int batch = 1000;
    for (auto _ : state) {
        for (int i = 0; i < batch - 1; ++i)
            connection.sendWithoutWaiting(QStringLiteral("G1 X10.5 Y20.25 S500"));
        connection.send(QStringLiteral("G1 X10.5 Y20.25 S500"), 5.0).result();
    }
    state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(pipelinedCommands)->UseRealTime();

} // namespace
