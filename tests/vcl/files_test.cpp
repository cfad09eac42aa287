// Reading whole files: only plain files are read; anything else is refused at once with the
// open error, never waited on. Saving where the folder refuses new files, and removing the
// temporary files of killed saves.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <set>

#include "support/env.h"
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

// What the temporary files of saves are called, left in a folder.
std::set<std::string> SaveTemps(const fs::path& dir) {
    std::set<std::string> found;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind(".~save.", 0) == 0) found.insert(e.path().filename().string());
    return found;
}

struct stat Stat(const fs::path& p) {
    struct stat st {};
    ::lstat(p.c_str(), &st);
    return st;
}

// A folder installed by another user, its files handed over to this one: the files may be
// written, no file may be made beside them. The save writes in place then, and only then; never
// through a link, into a pipe, or into a file that has a second name elsewhere (a backup's).
TEST(WriteFileAtomic, AFolderThatRefusesNewFilesGetsItsFilesWrittenInPlace) {
    TempCwd cwd;
    const bool root = ::geteuid() == 0;
    const std::string big(200000, 'n');
    struct Case {
        std::string name;
        std::string before;  // empty: nothing there; "->x": a link to x; "|": a pipe
        mode_t mode;
        std::string text;
        std::string error;  // empty: saved
        std::string alias = {};  // a second name of the file (a hard link) in another folder
    } cases[] = {
        {"shorter.txt", "old old old old\r\n", 0640, "new\r\n", ""},
        {"longer.txt", "a", 0604, big, ""},
        {"emptied.txt", "abc", 0600, "", ""},
        {"read-only.txt", "kept\r\n", 0444, "new\r\n", "Permission denied"},
        {"missing.txt", "", 0, "new\r\n", "Permission denied"},
        {"link.txt", "->shorter.txt", 0, "through the link\r\n", "Permission denied"},
        {"pipe.txt", "|", 0666, "new\r\n", "Permission denied"},
        {"linked.txt", "backed up\r\n", 0644, "new\r\n", "Permission denied", "backup/linked.txt"},
    };
    fs::create_directory("backup");
    for (const Case& c : cases) {
        if (c.before.rfind("->", 0) == 0) {
            fs::create_symlink(c.before.substr(2), c.name);
        } else if (c.before == "|") {
            ASSERT_EQ(::mkfifo(c.name.c_str(), c.mode), 0);
        } else if (!c.before.empty()) {
            testsupport::WriteText(c.name, c.before, c.mode);
        }
        if (!c.alias.empty()) fs::create_hard_link(c.name, c.alias);
        if (root && !c.before.empty()) {
            ASSERT_EQ(::lchown(c.name.c_str(), 65534, 65534), 0);
        }
    }
    // Root's folder refuses the limited user; our own refuses us once it has no write bit.
    ASSERT_EQ(::chmod(cwd.Path().c_str(), root ? 0755 : 0555), 0);
    std::map<std::string, ino_t> inodes;
    for (const Case& c : cases) inodes[c.name] = Stat(c.name).st_ino;

    const std::string got = testsupport::AsLimitedUser([&] {
        std::string r;
        for (const Case& c : cases) {
            std::string outcome = "saved";
            try {
                vcl::WriteFileAtomic(c.name, c.text);
            } catch (const vcl::EFCreateError& e) {
                outcome = e.Message;
            }
            r += c.name + ": " + outcome + "\n";
        }
        return r;
    });
    std::string expected;
    for (const Case& c : cases)
        expected += c.name + ": " +
                    (c.error.empty() ? "saved" : "Cannot create file \"" + (cwd.Path() / c.name).string() + "\". " + c.error) +
                    "\n";
    EXPECT_EQ(got, expected);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const struct stat st = Stat(c.name);
        if (c.error.empty()) {
            EXPECT_EQ(ReadFile(c.name), c.text);
            EXPECT_EQ(st.st_mode & 07777, c.mode);
            EXPECT_EQ(st.st_ino, inodes[c.name]);  // the same file, so also the same owner
        } else if (c.before.rfind("->", 0) == 0) {
            EXPECT_TRUE(S_ISLNK(st.st_mode));
        } else if (c.before == "|") {
            EXPECT_TRUE(S_ISFIFO(st.st_mode));
        } else {
            EXPECT_EQ(ReadFile(c.name), c.before);
            EXPECT_EQ(fs::exists(c.name), !c.before.empty());
        }
        if (!c.alias.empty()) {
            EXPECT_EQ(ReadFile(c.alias), c.before);
            EXPECT_EQ(Stat(c.alias).st_ino, inodes[c.name]);
        }
    }
    EXPECT_TRUE(SaveTemps(cwd.Path()).empty());

    // A folder that takes new files gets the atomic replace: a new file in the old one's place.
    ASSERT_EQ(::chmod(cwd.Path().c_str(), 0755), 0);
    vcl::WriteFileAtomic("shorter.txt", "replaced");
    EXPECT_NE(Stat("shorter.txt").st_ino, inodes["shorter.txt"]);
    EXPECT_EQ(ReadFile("shorter.txt"), "replaced");
}

// At start the temporary files of killed saves go: only names of the save's own pattern, only
// plain files of this user, and none that a running save holds.
TEST(RemoveStaleSaveFiles, OnlyStalePlainSaveFilesOfThisUserGo) {
    TempCwd cwd;
    WriteFile("settings.txt", "kept");
    struct Entry {
        std::string name;
        std::string kind;  // "file", "unreadable", "other user", "held", "folder", "link", "pipe"
        bool goes;
    };
    std::vector<Entry> entries = {
        {".~save.Ab3dE9", "file", true},
        {".~save.zzzzzz", "unreadable", true},
        {".~save.Held01", "held", false},
        {".~save.folder", "folder", false},
        {".~save.linked", "link", false},
        {".~save.piped1", "pipe", false},
        {".~save.abc12", "file", false},
        {".~save.abc1234", "file", false},
        {".~save.ab-c12", "file", false},
        {".~save.", "file", false},
        {"x.~save.abcdef", "file", false},
        {".~SAVE.abcdef", "file", false},
    };
    if (::geteuid() == 0) entries.push_back({".~save.Other1", "other user", false});
    int held = -1;
    for (const Entry& e : entries) {
        const char* n = e.name.c_str();
        if (e.kind == "folder") fs::create_directory(n);
        if (e.kind == "link") fs::create_symlink("settings.txt", n);
        if (e.kind == "pipe") {
            ASSERT_EQ(::mkfifo(n, 0600), 0);
        }
        if (e.kind == "file" || e.kind == "held" || e.kind == "other user") WriteFile(n, "half a save");
        if (e.kind == "unreadable") testsupport::WriteText(n, "half a save", 0);
        if (e.kind == "other user") {
            ASSERT_EQ(::chown(n, 65534, 65534), 0);
        }
        if (e.kind == "held") {
            // A save running in another program holds its file locked.
            held = ::open(n, O_RDONLY);
            ASSERT_EQ(::flock(held, LOCK_EX), 0);
        }
    }
    std::set<std::string> remaining;
    for (const Entry& e : entries)
        if (!e.goes) remaining.insert(e.name);
    EXPECT_EQ(vcl::RemoveStaleSaveFiles("."), 2);
    std::set<std::string> there;
    for (const auto& d : fs::directory_iterator(cwd.Path())) there.insert(d.path().filename().string());
    there.erase("settings.txt");
    EXPECT_EQ(there, remaining);
    EXPECT_EQ(ReadFile("settings.txt"), "kept");

    // Once its save has ended, it is as stale as any.
    ::close(held);
    EXPECT_EQ(vcl::RemoveStaleSaveFiles(cwd.Path().string()), 1);
    EXPECT_FALSE(fs::exists(".~save.Held01"));
    // A folder that is not there, or is not a folder, is nothing to clean.
    EXPECT_EQ(vcl::RemoveStaleSaveFiles("no such folder"), 0);
    EXPECT_EQ(vcl::RemoveStaleSaveFiles("settings.txt"), 0);
}

}  // namespace
