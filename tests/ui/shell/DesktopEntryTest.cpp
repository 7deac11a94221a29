// The launcher entry and the design file's type, as the desktop sees them once registered.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// Applied to the start and to the finish separately, so one program may take up to two minutes
// before it is given up.
constexpr int patienceMs = 60'000;
const QString sourceDir = QStringLiteral(KC_SOURCE_DIR);

// The exit code stays -1 when the program didn't start, ran out of time or crashed, so a check for
// 0 fails in those cases too.
struct Finished {
    int exitCode = -1;
    QString output;
};

// Runs a program to its end and gathers what it wrote. The environment given replaces the test's
// own entirely, so callers build theirs from the system's.
Finished run(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    // Errors go into the same text as normal output, so they show up in the failure messages and
    // in the checks for empty output.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    const bool finished = process.waitForStarted(patienceMs) && process.waitForFinished(patienceMs);
    Finished result;
    result.output = QString::fromUtf8(process.readAll());
    if (finished && process.exitStatus() == QProcess::NormalExit)
        result.exitCode = process.exitCode();
    return result;
}

// Registration writes below the data home, so a temporary one keeps the developer's own desktop
// untouched. The shared directories are fixed so that a session's extra ones can't change the
// outcome.
QProcessEnvironment environmentWithDataHome(const QString& dataHome)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_DATA_HOME", dataHome);
    environment.insert("XDG_DATA_DIRS", "/usr/local/share:/usr/share");
    return environment;
}

TEST(DesktopEntry, theLauncherEntryIsValid)
{
    const Finished validation = run("desktop-file-validate", {sourceDir + "/resources/kestrelcut.desktop"},
                               QProcessEnvironment::systemEnvironment());
    EXPECT_EQ(validation.exitCode, 0);
    // The validator can print a warning and still exit with 0; asking for no output catches
    // warnings too.
    EXPECT_EQ(validation.output, QString());
}

TEST(DesktopEntry, registeringGivesDesignFilesTheirTypeAndChangesNothingTheSecondTime)
{
    QTemporaryDir dataHome;
    ASSERT_TRUE(dataHome.isValid());
    const QProcessEnvironment environment = environmentWithDataHome(dataHome.path());
    // The space and the dollar sign are there on purpose: both need quoting in the launcher entry,
    // and an unquoted one would break the command.
    const QString executable = "/opt/Kestrel cut $1/kestrelcut";
    const QString script = sourceDir + "/scripts/register-desktop";

    const Finished registration = run("bash", {script, executable}, environment);
    ASSERT_EQ(registration.exitCode, 0) << qPrintable(registration.output);

    const QString entry = dataHome.filePath("applications/kestrelcut.desktop");
    const Finished validation = run("desktop-file-validate", {entry}, environment);
    EXPECT_EQ(validation.exitCode, 0) << qPrintable(validation.output);
    QFile entryFile(entry);
    ASSERT_TRUE(entryFile.open(QIODevice::ReadOnly));
    // The file holds two backslashes before the dollar sign. Reading the entry's value makes them
    // one, and undoing the quotes of the command then leaves a plain $. The line breaks at both
    // ends pin the whole line.
    EXPECT_TRUE(entryFile.readAll().contains("\nExec=\"/opt/Kestrel cut \\\\$1/kestrelcut\" %F\n"));

    // The test made no such file, so the type has to come from the name's ending.
    const Finished type = run(KC_SHELL_HELPER, {"mime-type", "/anywhere/x.laserjob"}, environment);
    EXPECT_EQ(type.output, "application/x-kestrelcut-laserjob\n");

    // The entry, the type cache and both icons: each must exist after the first run and keep its
    // time of change through the second.
    const QStringList written = {entry, dataHome.filePath("mime/mime.cache"),
                                 dataHome.filePath("icons/hicolor/scalable/apps/kestrelcut.svg"),
                                 dataHome.filePath("icons/hicolor/256x256/apps/kestrelcut.png")};
    QList<QDateTime> times;
    for (const QString& file : written) {
        ASSERT_TRUE(QFileInfo::exists(file)) << qPrintable(file);
        times << QFileInfo(file).lastModified();
    }
    // The same arguments again. An equal time of change shows that a file was left alone, not
    // written anew with the same content.
    ASSERT_EQ(run("bash", {script, executable}, environment).exitCode, 0);
    for (qsizetype i = 0; i < written.size(); ++i)
        EXPECT_EQ(QFileInfo(written[i]).lastModified(), times[i]) << "written again: " << qPrintable(written[i]);
}

} // namespace
