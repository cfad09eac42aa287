// Reading whole files: only plain files are read; anything else is refused at once with the
// open error, never waited on.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/world.h"
#include "vcl/sysutils.h"

namespace {

using namespace testsupport;

TEST(ReadWholeFile, OnlyPlainFilesAreRead) {
    TempCwd cwd;
    fs::create_directory("folder");
    ASSERT_EQ(::mkfifo("pipe", 0600), 0);  // no writer: opening it plainly would wait for ever
    fs::create_symlink("missing-target", "dangling");
    fs::create_symlink("pipe", "to-pipe");
    struct Case {
        std::string path;
        std::string reason;
    };
    const Case cases[] = {
        {"folder", "Is a directory"},
        {"pipe", "Operation not supported"},
        {"to-pipe", "Operation not supported"},
        {"/dev/zero", "Operation not supported"},  // a device that never ends
        {"dangling", "No such file or directory"},
    };
    for (const Case& c : cases) {
        const std::string full = c.path[0] == '/' ? c.path : (cwd.Path() / c.path).string();
        try {
            vcl::ReadWholeFile(c.path);
            ADD_FAILURE() << c.path << " was read";
        } catch (const vcl::EFOpenError& e) {
            EXPECT_EQ(e.Message, "Cannot open file \"" + full + "\". " + c.reason) << c.path;
        }
    }
    WriteFile(cwd.Path() / "plain.txt", "a\r\nb");
    EXPECT_EQ(vcl::ReadWholeFile("plain.txt"), "a\r\nb");
}

TEST(PathExists, AnythingAtThePathCounts) {
    TempCwd cwd;
    WriteFile(cwd.Path() / "file", "");
    fs::create_directory("folder");
    ASSERT_EQ(::mkfifo("pipe", 0600), 0);
    fs::create_symlink("missing-target", "dangling");
    for (const char* p : {"file", "folder", "pipe", "dangling", "folder\\..\\file"}) EXPECT_TRUE(vcl::PathExists(p)) << p;
    for (const char* p : {"missing", "file\\below", "missing\\below"}) EXPECT_FALSE(vcl::PathExists(p)) << p;
}

}  // namespace
