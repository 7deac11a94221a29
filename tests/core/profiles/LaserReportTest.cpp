#include "LaserCore/machine/LaserReport.h"

#include <QJsonArray>

#include <gtest/gtest.h>

using namespace kc;
using Event = LaserReport::Event;

namespace {

LaserReport report(Event event, std::optional<QString> firmware = std::nullopt, QMap<QString, QString> settings = {},
                   std::optional<QString> profile = std::nullopt, std::optional<double> watts = std::nullopt,
                   QStringList ports = {}, std::optional<QString> detail = std::nullopt,
                   std::optional<QString> link = std::nullopt)
{
    return LaserReport(event, firmware, settings, profile, false, watts, link, ports, detail);
}

QStringList keysOf(const QJsonObject& object)
{
    QStringList keys = object.keys();
    keys.sort();
    return keys;
}

} // namespace

TEST(LaserReport, EventRawValues)
{
    struct Case { Event event; const char* raw; };
    const Case cases[] = {
        {Event::connected, "connected"}, {Event::picked, "picked"}, {Event::burned, "burned"},
        {Event::burnFailed, "burn_failed"}, {Event::noAnswer, "no_answer"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LaserReport::rawValue(c.event), QString::fromUtf8(c.raw));
        EXPECT_EQ(LaserReport::eventFromRawValue(QString::fromUtf8(c.raw)), c.event);
    }
    EXPECT_FALSE(LaserReport::eventFromRawValue(QStringLiteral("burnFailed")));
    EXPECT_FALSE(LaserReport::eventFromRawValue(QStringLiteral("")));
}

TEST(LaserReport, FirmwareIsTrimmedAndCutByCharacters)
{
    const QString long500 = QString(500, u'x');
    EXPECT_EQ(report(Event::connected, "\r\n" + long500 + "\n\n").firmware, QString(300, u'x'));
    EXPECT_EQ(report(Event::connected, QStringLiteral(" \t\n ")).firmware, QString()) << "empty, not none";
    EXPECT_FALSE(report(Event::connected).firmware);

    // Characters as the reader sees them: a flag is two code points, an accented e two as well.
    const QString flag = QStringLiteral("\U0001F1E9\U0001F1EA");
    const QString accented = QStringLiteral("e\u0301");
    QString flags;
    for (int i = 0; i < 301; ++i)
        flags += flag;
    const std::optional<QString> cut = report(Event::connected, flags).firmware;
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->size(), 300 * flag.size()) << "300 whole flags, no half of one";
    QString mixed = QString(299, u'a') + accented + accented;
    EXPECT_EQ(report(Event::connected, mixed).firmware, QString(299, u'a') + accented);
    EXPECT_EQ(report(Event::connected, QStringLiteral("ü")).firmware, QStringLiteral("ü"));
}

TEST(LaserReport, DetailIsCutButNotTrimmed)
{
    EXPECT_EQ(report(Event::burnFailed, {}, {}, {}, {}, {}, "  " + QString(250, u'y')).detail,
              "  " + QString(198, u'y'));
    EXPECT_EQ(report(Event::burnFailed, {}, {}, {}, {}, {}, QStringLiteral(" short \n")).detail,
              QStringLiteral(" short \n"));
    const QString emoji = QStringLiteral("\U0001F525");
    QString fires;
    for (int i = 0; i < 210; ++i)
        fires += emoji;
    EXPECT_EQ(report(Event::burnFailed, {}, {}, {}, {}, {}, fires).detail->size(), 200 * emoji.size());
}

TEST(LaserReport, KeepsOnlyTheReportedSettings)
{
    const LaserReport r = report(Event::connected, {}, {{"100", "80"}, {"22", "1"}, {"130", "400"}, {"132", "50"}});
    EXPECT_EQ(r.settings, (QMap<QString, QString>{{"22", "1"}, {"130", "400"}}));
    const QMap<QString, QString> all{{"22", "1"}, {"30", "1000"}, {"31", "0"}, {"32", "1"}, {"110", "6000"},
                                     {"111", "6000"}, {"120", "500"}, {"121", "500"}, {"130", "410"},
                                     {"131", "400.000"}};
    EXPECT_EQ(report(Event::connected, {}, all).settings, all);
}

TEST(LaserReport, PortsLoseTheirFolders)
{
    const LaserReport r = report(Event::noAnswer, {}, {}, {}, {},
                                 {"/dev/cu.usbserial-1410", "ttyUSB0", "/dev/serial/by-id/usb-x/", "", "/dev/ttyACM0"});
    EXPECT_EQ(r.ports, (QStringList{"cu.usbserial-1410", "ttyUSB0", "usb-x", "", "ttyACM0"}));
}

TEST(LaserReport, DedupeKey)
{
    EXPECT_EQ(report(Event::connected).dedupeKey(), QStringLiteral("||||"));
    EXPECT_EQ(report(Event::connected, QStringLiteral("VER:1.1h"),
                     {{"130", "400"}, {"131", "300"}, {"30", "1000"}, {"22", "1"}},
                     QStringLiteral("generic-grbl"))
                  .dedupeKey(),
              QStringLiteral("VER:1.1h|400|300|1000|generic-grbl"));
    EXPECT_EQ(report(Event::burned, {}, {{"131", "300"}}).dedupeKey(), QStringLiteral("||300||"));
}

TEST(LaserReport, PayloadKeys)
{
    const QStringList always{"app", "event", "install", "picked", "platform", "settings"};
    struct Case { const char* what; LaserReport report; QStringList extra; };
    const Case cases[] = {
        {"bare", report(Event::noAnswer), {}},
        {"empty firmware", report(Event::connected, QString()), {"firmware"}},
        {"ports", report(Event::noAnswer, {}, {}, {}, {}, {"/dev/ttyUSB0"}), {"ports"}},
        {"everything",
         report(Event::burnFailed, QStringLiteral("VER"), {{"30", "1000"}}, QStringLiteral("quorvane-v3"), 7,
                {"ttyUSB0"}, QStringLiteral("Stopped"), QStringLiteral("usb")),
         {"detail", "firmware", "link", "ports", "profile", "watts"}},
    };
    for (const Case& c : cases) {
        QStringList expected = always + c.extra;
        expected.sort();
        EXPECT_EQ(keysOf(c.report.payload("1.0", "linux", "ID")), expected) << c.what;
    }
}

TEST(LaserReport, PayloadValues)
{
    const LaserReport r = report(Event::burnFailed, QStringLiteral("VER"), {{"30", "1000"}, {"22", "0"}},
                                 QStringLiteral("quorvane-v3"), 5.5, {"/dev/ttyUSB0", "ttyACM1"},
                                 QStringLiteral("Stopped"), QStringLiteral("wifi"));
    const QJsonObject payload = r.payload(QStringLiteral("1.2 (34)"), QStringLiteral("linux"), QStringLiteral("ABC"));
    EXPECT_EQ(payload["event"], QJsonValue("burn_failed"));
    EXPECT_EQ(payload["app"], QJsonValue("1.2 (34)"));
    EXPECT_EQ(payload["platform"], QJsonValue("linux"));
    EXPECT_EQ(payload["install"], QJsonValue("ABC"));
    EXPECT_EQ(payload["settings"], QJsonValue(QJsonObject{{"30", "1000"}, {"22", "0"}}));
    EXPECT_EQ(payload["picked"], QJsonValue(false)) << "false is still written";
    EXPECT_EQ(payload["firmware"], QJsonValue("VER"));
    EXPECT_EQ(payload["profile"], QJsonValue("quorvane-v3"));
    EXPECT_EQ(payload["watts"], QJsonValue(5.5));
    EXPECT_EQ(payload["link"], QJsonValue("wifi"));
    EXPECT_EQ(payload["ports"], QJsonValue(QJsonArray{"ttyUSB0", "ttyACM1"}));
    EXPECT_EQ(payload["detail"], QJsonValue("Stopped"));

    const LaserReport chosen(Event::picked, std::nullopt, {}, QStringLiteral("acmer-k1"), true, std::nullopt,
                             std::nullopt, {}, std::nullopt);
    EXPECT_EQ(chosen.payload("", "", "")["picked"], QJsonValue(true));
    EXPECT_EQ(chosen.payload("", "", "")["settings"], QJsonValue(QJsonObject{}));
}

TEST(LaserReport, EqualityComparesEveryField)
{
    const LaserReport a = report(Event::burned, QStringLiteral("v"), {{"30", "1000"}}, QStringLiteral("p"), 7);
    EXPECT_EQ(a, report(Event::burned, QStringLiteral("v"), {{"30", "1000"}}, QStringLiteral("p"), 7));
    EXPECT_NE(a, report(Event::burned, QStringLiteral("v"), {{"30", "1000"}}, QStringLiteral("p"), 5));
    EXPECT_NE(a, report(Event::connected, QStringLiteral("v"), {{"30", "1000"}}, QStringLiteral("p"), 7));
}
