// The package assembly: package/assemble run over a build folder with stand-in programs and
// the generated pictures, then the package, its shipped files and the staged folder checked.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/deployment.h"
#include "vcl/graphics.h"

namespace {

namespace fs = std::filesystem;

// Both roots come from compile-time macros. The assemble script and the install list are read from
// the source tree, and the generated pictures from the build tree's art folder.
const fs::path kSource = BRINDLEMOOR_SOURCE_DIR;
const fs::path kBinary = BRINDLEMOOR_BINARY_DIR;

// Reads the whole file as bytes. A missing file yields an empty string, so comparing two missing
// files succeeds; the checks elsewhere that a file is not empty guard against this.
std::string ReadFile(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Parent folders are created first, so nested paths can be written. An existing file is
// overwritten.
void WriteFile(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

// Single quotes keep paths with spaces as one shell word.
std::string Quote(const fs::path& p) { return "'" + p.string() + "'"; }

// std::system returns a wait status. This turns it into the exit code, or -1 when the command did
// not exit normally, for example when a signal killed it.
int Shell(const std::string& cmd) {
    const int rc = std::system(cmd.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// Lines of a text whose every line must end in CR LF; false when one does not.
bool SplitCrLf(const std::string& text, std::vector<std::string>* lines) {
    lines->clear();
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find("\r\n", at);
        if (end == std::string::npos) return false;
        const std::string line = text.substr(at, end - at);
        if (line.find_first_of("\r\n") != std::string::npos) return false;
        lines->push_back(line);
        at = end + 2;
    }
    return true;
}

// Takes an optional minus sign and then only digits. "+5" and " 5" fail, "-0" passes. The limit of
// ten digits stops stoll from overflowing before the range check. "2147483648" parses but fails
// the range check.
bool IsInt32(const std::string& s, long long* value) {
    if (s.empty()) return false;
    size_t i = s[0] == '-' ? 1 : 0;
    if (i == s.size()) return false;
    for (size_t k = i; k < s.size(); ++k)
        if (s[k] < '0' || s[k] > '9') return false;
    if (s.size() - i > 10) return false;
    *value = std::stoll(s);
    return *value >= INT32_MIN && *value <= INT32_MAX;
}

// The list, with forward slashes.
std::vector<std::string> InstallList() {
    std::vector<std::string> v;
    std::istringstream in(ReadFile(kSource / "package" / "install_list.txt"));
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        for (char& c : line)
            if (c == '\\') c = '/';
        v.push_back(line);
    }
    return v;
}

// Relative paths of regular files only; folders are left out. The result is a set, so comparisons
// ignore order.
std::set<std::string> RegularFilesUnder(const fs::path& root) {
    std::set<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file()) names.insert(fs::relative(e.path(), root).string());
    return names;
}

// A build folder with a stand-in assistant (which records the folder it was started in), a
// stand-in installer and the real generated pictures, assembled once for the whole suite.
class Package : public ::testing::Test {
protected:
    // mkdtemp fills in the XXXXXX of tmpl in place. Assembly runs once for all tests. Its status
    // is kept for SetUp, so every test fails with one message instead of running against a partial
    // package.
    static void SetUpTestSuite() {
        char tmpl[] = "/tmp/package-test-XXXXXX";
        build_ = ::mkdtemp(tmpl);
        MakeBuild(build_);
        assembleStatus_ = Shell("bash " + Quote(kSource / "package" / "assemble") + " " + Quote(kSource) + " " +
                              Quote(build_) + " >/dev/null");
    }
    static void TearDownTestSuite() { fs::remove_all(build_); }

    static void MakeBuild(const fs::path& build) {
        // The program is a shell script that writes its working folder to started_in.txt. It needs
        // execute permission because the launcher runs it. fs::permissions replaces the whole
        // mode.
        WriteFile(build / "bin" / "brindlemoor.exe", "#!/bin/sh\npwd > started_in.txt\n");
        fs::permissions(build / "bin" / "brindlemoor.exe", fs::perms::owner_all | fs::perms::group_read |
                                                               fs::perms::group_exec);
        WriteFile(build / "bin" / "installer", "installer stand-in\n");
        // A link, not a copy, so the pictures the package ships can be compared with the originals
        // in kBinary/art.
        fs::create_directory_symlink(kBinary / "art", build / "art");
    }

    static fs::path Files() { return build_ / "package" / "files"; }
    static fs::path Stage() { return build_ / "stage" / "Brindlemoor"; }

    void SetUp() override { ASSERT_EQ(assembleStatus_, 0) << "assemble failed"; }

    static inline fs::path build_;
    // Starts at -1, so every test fails if the suite setup never stored a status.
    static inline int assembleStatus_ = -1;
};

// 242 entries, no duplicates, and set equality in both directions: nothing missing and nothing
// extra in the package.
TEST_F(Package, FilesHoldExactlyTheEntriesOfTheList) {
    const auto list = InstallList();
    ASSERT_EQ(list.size(), 242u);
    const std::set<std::string> unique(list.begin(), list.end());
    EXPECT_EQ(unique.size(), 242u);
    EXPECT_EQ(RegularFilesUnder(Files()), unique);
    // Only the two subfolders of the list.
    std::set<std::string> dirs;
    // Folders are gathered separately because RegularFilesUnder leaves them out.
    for (const auto& e : fs::recursive_directory_iterator(Files()))
        if (e.is_directory()) dirs.insert(fs::relative(e.path(), Files()).string());
    EXPECT_EQ(dirs, (std::set<std::string>{"pics", "skins"}));
}

TEST_F(Package, InstallerSitsBesideItsFilesAndNoFlashSetUpIsShipped) {
    std::set<std::string> top;
    for (const auto& e : fs::directory_iterator(build_ / "package")) top.insert(e.path().filename().string());
    EXPECT_EQ(top, (std::set<std::string>{"installer", "files"}));
    EXPECT_EQ(ReadFile(build_ / "package" / "installer"), ReadFile(build_ / "bin" / "installer"));
    EXPECT_FALSE(fs::exists(Files() / "flash.exe"));
}

TEST_F(Package, ProgramsAndPicturesAreTheBuiltOnes) {
    EXPECT_EQ(ReadFile(Files() / "brindlemoor.exe"), ReadFile(build_ / "bin" / "brindlemoor.exe"));
    for (const auto& rel : InstallList()) {
        // rfind with position 0 tests for a prefix, so only entries under pics/ are compared with
        // the art folder.
        if (rel.rfind("pics/", 0) != 0) continue;
        const std::string shipped = ReadFile(Files() / rel);
        // Checked because ReadFile returns empty for a missing file, and two empty files would
        // compare equal.
        EXPECT_FALSE(shipped.empty()) << rel;
        EXPECT_TRUE(shipped == ReadFile(kBinary / "art" / rel)) << rel;
    }
    EXPECT_GT(vcl::DecodePng(ReadFile(Files() / "logo.png"))->Width(), 0);
    EXPECT_GT(vcl::DecodeBmp(ReadFile(Files() / "scr.bmp"))->Width(), 0);
}

TEST_F(Package, SettingsFileHasFiftyCrLfLinesWithTheShippedValues) {
    std::vector<std::string> lines;
    ASSERT_TRUE(SplitCrLf(ReadFile(Files() / "settings.txt"), &lines)) << "every line ends in CR LF";
    ASSERT_EQ(lines.size(), 50u);
    long long v = 0;
    for (int i = 0; i <= 36; ++i) EXPECT_TRUE(IsInt32(lines[i], &v)) << "line " << i << ": " << lines[i];
    ::unsetenv("BRINDLEMOOR_PARTNER_ID");
    const std::vector<std::pair<int, std::string>> expected = {
        {37, "625"}, {38, "215"}, {39, "0"}, {40, "0"}, {41, "2"}, {42, "5"}, {43, "5"},
        {44, "5"},   {45, "50"},  {46, deployment::PartnerId()}, {47, ""}, {48, "539"}, {49, "228"}};
    for (const auto& [line, value] : expected) EXPECT_EQ(lines[line], value) << "line " << line;
    EXPECT_EQ(lines[46].size(), 32u);
}

TEST_F(Package, CasinoTablesHold37DistinctSignaturesAndTheOffsets) {
    // casi1.txt to casi4.txt. Each has 39 lines: 37 distinct 32-bit integers, then 280 and 380.
    // The set size catches any repeated value.
    for (int t = 1; t <= 4; ++t) {
        const std::string name = "casi" + std::to_string(t) + ".txt";
        std::vector<std::string> lines;
        ASSERT_TRUE(SplitCrLf(ReadFile(Files() / name), &lines)) << name;
        ASSERT_EQ(lines.size(), 39u) << name;
        std::set<long long> signatures;
        for (int n = 0; n <= 36; ++n) {
            long long v = 0;
            EXPECT_TRUE(IsInt32(lines[n], &v)) << name << " line " << n << ": " << lines[n];
            signatures.insert(v);
        }
        EXPECT_EQ(signatures.size(), 37u) << name;
        EXPECT_EQ(lines[37], "280") << name;
        EXPECT_EQ(lines[38], "380") << name;
    }
    // The tables may not all be copies of one another; at least the first two must differ.
    EXPECT_NE(ReadFile(Files() / "casi1.txt"), ReadFile(Files() / "casi2.txt"));
}

TEST_F(Package, LauncherStartsTheAssistantInItsOwnFolder) {
    const fs::path splash = Files() / "splash.exe";
    struct stat st {};
    ASSERT_EQ(::stat(splash.c_str(), &st), 0);
    EXPECT_TRUE(st.st_mode & S_IXUSR);
    EXPECT_EQ(ReadFile(splash).substr(0, 9), "#!/bin/sh");
    // Started from elsewhere, by absolute and by relative path, the assistant starts in the
    // launcher's folder.
    const fs::path copy = build_ / "launch-copy";
    fs::remove_all(copy);
    fs::copy(Stage(), copy, fs::copy_options::recursive);
    ASSERT_EQ(Shell("cd / && " + Quote(copy / "splash.exe")), 0);
    EXPECT_EQ(ReadFile(copy / "started_in.txt"), copy.string() + "\n");
    // Removed between the runs, so the second check cannot pass by reading the first run's output.
    fs::remove(copy / "started_in.txt");
    ASSERT_EQ(Shell("cd " + Quote(build_) + " && ./launch-copy/splash.exe"), 0);
    EXPECT_EQ(ReadFile(copy / "started_in.txt"), copy.string() + "\n");
    fs::remove_all(copy);
}

TEST_F(Package, HelpPageIsARealSelfContainedEnglishPage) {
    const std::string help = ReadFile(Files() / "help.htm");
    EXPECT_NE(help.find("<html"), std::string::npos);
    EXPECT_NE(help.find("</html>"), std::string::npos);
    for (const char* external : {"src=", "href=", "url(", "@import", "<script", "<link", "http:", "https:"})
        EXPECT_EQ(help.find(external), std::string::npos) << external;
    for (const char* topic : {"input table", "Red \\ Black", "Odd \\ Even", "More \\ Less", "Leaders",
                              "Wheel sectors", "Statistics", "Preferences", "Compactness", "Always on top",
                              "Roulette type", "Recognize", "Teach!", "Undo", "Redo", "Reset",
                              "tallyfox-send 17", "tallyfox-send undo"})
        EXPECT_NE(help.find(topic), std::string::npos) << topic;
}

TEST_F(Package, StandInsAreShortHonestFiles) {
    for (const char* name : {"settings.inc", "skins/wmp11.asz"}) {
        const std::string text = ReadFile(Files() / name);
        EXPECT_GT(text.size(), 10u) << name;
        EXPECT_LT(text.size(), 1000u) << name;
        // The phrase matches both "Reads" and "reads".
        EXPECT_NE(text.find("eads this file"), std::string::npos) << name;
    }
}

TEST_F(Package, StageHoldsThePackagesFilesAndAnEmptyTempFolder) {
    // Same set of files and the same bytes as the package. Besides these, the stage holds only an
    // empty temp folder.
    EXPECT_EQ(RegularFilesUnder(Stage()), RegularFilesUnder(Files()));
    for (const auto& rel : RegularFilesUnder(Files()))
        EXPECT_TRUE(ReadFile(Stage() / rel) == ReadFile(Files() / rel)) << rel;
    ASSERT_TRUE(fs::is_directory(Stage() / "temp"));
    EXPECT_TRUE(fs::is_empty(Stage() / "temp"));
}

// Stray and changed files are placed in both the stage and the package, and then assemble runs
// again. Afterwards the strays are gone, settings.txt is restored, the count is back to 242 and no
// .new folders remain. The shared build is left freshly assembled for any test that runs later.
TEST_F(Package, AssemblingAgainReplacesStageAndPackageWhole) {
    WriteFile(Stage() / "temp.bmp", "left over");
    WriteFile(Stage() / "settings.txt", "changed by a run\r\n");
    WriteFile(Files() / "pics" / "stray.jpg", "x");
    const std::string settingsBefore = ReadFile(Files() / "settings.txt");
    ASSERT_EQ(Shell("bash " + Quote(kSource / "package" / "assemble") + " " + Quote(kSource) + " " + Quote(build_) +
                  " >/dev/null"),
              0);
    EXPECT_FALSE(fs::exists(Stage() / "temp.bmp"));
    EXPECT_FALSE(fs::exists(Files() / "pics" / "stray.jpg"));
    EXPECT_EQ(ReadFile(Stage() / "settings.txt"), settingsBefore);
    EXPECT_EQ(RegularFilesUnder(Files()).size(), 242u);
    EXPECT_FALSE(fs::exists(build_ / "package.new"));
    EXPECT_FALSE(fs::exists(build_ / "stage" / "Brindlemoor.new"));
}

// The build folder has no bin/brindlemoor.exe. Assemble must exit with a non-zero status and
// create neither package nor stage. Its error output is discarded.
TEST(PackageAssembly, FailsWithoutTheAssistantAndBuildsNothing) {
    char tmpl[] = "/tmp/package-fail-XXXXXX";
    const fs::path build = ::mkdtemp(tmpl);
    WriteFile(build / "bin" / "installer", "installer stand-in\n");
    fs::create_directory_symlink(kBinary / "art", build / "art");
    const int status = Shell("bash " + Quote(kSource / "package" / "assemble") + " " + Quote(kSource) + " " +
                           Quote(build) + " 2>/dev/null");
    EXPECT_NE(status, 0);
    EXPECT_FALSE(fs::exists(build / "package"));
    EXPECT_FALSE(fs::exists(build / "stage"));
    fs::remove_all(build);
}

// The package the build made (GUI builds only): the same list, with the real programs.
TEST(BuiltPackage, HoldsTheListAndTheBuiltPrograms) {
    const fs::path files = kBinary / "package" / "files";
    // Skipped, not failed, when the build made no package folder.
    if (!fs::is_directory(files)) GTEST_SKIP() << "this build makes no package";
    const auto list = InstallList();
    EXPECT_EQ(RegularFilesUnder(files), std::set<std::string>(list.begin(), list.end()));
    EXPECT_EQ(ReadFile(kBinary / "package" / "installer"), ReadFile(kBinary / "bin" / "installer"));
    EXPECT_EQ(ReadFile(files / "brindlemoor.exe"), ReadFile(kBinary / "bin" / "brindlemoor.exe"));
}

}  // namespace
