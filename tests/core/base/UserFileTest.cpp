#include "LaserCore/base/UserFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace kc {
namespace {

TEST(UserFile, onlyRegularFilesCountAsFiles)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile file(folder.filePath("design.laserjob"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ASSERT_TRUE(QFile::link(file.fileName(), folder.filePath("link.laserjob")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder.filePath("pipe.laserjob")).constData(), 0600), 0);
    ASSERT_TRUE(QDir(folder.path()).mkdir("folder.laserjob"));

    const std::pair<QString, bool> cases[] = {
        {folder.filePath("design.laserjob"), true},
        {folder.filePath("link.laserjob"), true},
        {folder.filePath("pipe.laserjob"), false},
        {folder.filePath("folder.laserjob"), false},
        {folder.filePath("missing.laserjob"), false},
        {"/dev/zero", false},
        {"", false},
    };
    for (const auto& [path, regular] : cases)
        EXPECT_EQ(UserFile::isRegularFile(path), regular) << qPrintable(path);
}

} // namespace
} // namespace kc
