// The install run, on a temporary machine.
#include <fcntl.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include "install_env.h"
#include "vcl/shell.h"

namespace installer_test {
namespace {

const char* const kShortcutError = "Cannot create shortcut. Target file does not exist.";

std::string Trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

std::string WithoutTrailingSlash(std::string s) {
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

int CountFiles(const fs::path& dir) {
    int n = 0;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file()) ++n;
    return n;
}

using InstallRun = InstallEnv;

TEST_F(InstallRun, FullRunInstallsMakesTheShortcutStartsTheLauncherAndCloses) {
    PlaceFakeFlash();
    auto form = NewWindow();
    AgreeAndInstall(*form);

    EXPECT_TRUE(vcl::DialogLog().empty()) << vcl::DialogLog().front().Text;
    for (const char* sub : {"", "temp", "pics", "skins"})
        EXPECT_TRUE(fs::is_directory(Installed() / sub)) << sub;
    EXPECT_TRUE(fs::is_empty(Installed() / "temp"));
    ExpectAllInstalled(Installed(), Work() / "files");
    EXPECT_EQ(CountFiles(Installed()), 242);

    // The shortcut keeps the run's path texts and points at the installed launcher.
    EXPECT_EQ(form->StShortcut1->FileName, ProgramFiles().string() + "\\Brindlemoor\\splash.exe");
    EXPECT_EQ(form->StShortcut1->Description, "Tallyfox");
    EXPECT_EQ(form->StShortcut1->StartInDir, ProgramFiles().string() + "\\Brindlemoor\\");
    ASSERT_TRUE(fs::exists(Shortcut()));
    const std::string entry = ReadFile(Shortcut());
    EXPECT_EQ(EntryValue(entry, "Name"), "Tallyfox");
    EXPECT_EQ(EntryValue(entry, "Exec"), vcl::LauncherExec((Installed() / "splash.exe").string()));
    EXPECT_EQ(WithoutTrailingSlash(EntryValue(entry, "Path")), Installed().string());

    ASSERT_TRUE(WaitForStartedPrograms());
    EXPECT_EQ(Trimmed(ReadFile(Marks() / "splash")), Installed().string());
    EXPECT_EQ(FlashStarts(),
              std::vector<std::string>{WithoutTrailingSlash(vcl::ExeDir()) + " /s"});

    EXPECT_FALSE(form->Visible());
    EXPECT_TRUE(form->Closing());
    ExpectInstallingLook(*form);
}

TEST_F(InstallRun, RunOverAnExistingInstallationReplacesEverythingWithoutAsking) {
    AgreeAndInstall(*NewWindow());
    ASSERT_TRUE(WaitForStartedPrograms());
    ASSERT_TRUE(fs::exists(Marks() / "splash"));
    fs::remove(Marks() / "splash");

    // The user's changes since: every file, the settings and taught tables among them, and
    // the shortcut.
    for (const char* name : installer::InstallList)
        WriteFile(Installed() / Local(name), std::string("changed by the user ") + name);
    WriteFile(Shortcut(), "[Desktop Entry]\nName=Old\n");
    vcl::DialogLog().clear();

    auto form = NewWindow();
    AgreeAndInstall(*form);
    EXPECT_TRUE(vcl::DialogLog().empty());
    ExpectAllInstalled(Installed(), Work() / "files");
    EXPECT_EQ(ReadFile(Installed() / "settings.txt"), FakeContent("settings.txt"));
    EXPECT_EQ(EntryValue(ReadFile(Shortcut()), "Name"), "Tallyfox");
    ASSERT_TRUE(WaitForStartedPrograms());
    EXPECT_TRUE(fs::exists(Marks() / "splash"));
    EXPECT_TRUE(form->Closing());
}

TEST_F(InstallRun, WithoutFilesEveryCopyFailsThenTheShortcutStopsTheRun) {
    fs::remove_all(Work() / "files");
    PlaceFakeFlash();
    auto form = NewWindow();
    AgreeAndInstall(*form);

    const auto& log = vcl::DialogLog();
    ASSERT_EQ(log.size(), 243u);
    for (size_t i = 0; i < 242; ++i) {
        const std::string name = Local(installer::InstallList[i]).filename().string();
        EXPECT_NE(log[i].Text.find(name), std::string::npos) << log[i].Text;
        EXPECT_NE(log[i].Title, "Brindlemoor") << "the shell's own box";
    }
    EXPECT_EQ(log.back().Title, "Brindlemoor");
    EXPECT_EQ(log.back().Text, kShortcutError);
    EXPECT_EQ(log.back().Type, vcl::TMsgDlgType::mtError);
    EXPECT_EQ(log.back().Buttons, std::vector<int>{vcl::mrOk});

    // The folders stay, the window stays in the installing look, nothing is launched.
    for (const char* sub : {"", "temp", "pics", "skins"})
        EXPECT_TRUE(fs::is_directory(Installed() / sub)) << sub;
    EXPECT_EQ(CountFiles(Installed()), 0);
    EXPECT_FALSE(fs::exists(Shortcut()));
    EXPECT_TRUE(form->Visible());
    EXPECT_FALSE(form->Closing());
    ExpectInstallingLook(*form);
    ASSERT_TRUE(WaitForStartedPrograms());
    ASSERT_EQ(FlashStarts().size(), 1u);

    // Install again repeats the whole run, the Flash set-up included.
    vcl::UserClick(form->Button1);
    EXPECT_EQ(log.size(), 486u);
    EXPECT_EQ(log.back().Text, kShortcutError);
    EXPECT_TRUE(form->Visible());
    ASSERT_TRUE(WaitForStartedPrograms());
    EXPECT_EQ(FlashStarts().size(), 2u);
    EXPECT_FALSE(fs::exists(Marks() / "splash"));
}

TEST_F(InstallRun, WithoutFilesALauncherFromAnEarlierInstallationStillGetsItsShortcut) {
    fs::remove_all(Work() / "files");
    WriteFile(Installed() / "splash.exe", kFakeSplash, true);
    auto form = NewWindow();
    AgreeAndInstall(*form);

    EXPECT_EQ(vcl::DialogLog().size(), 242u);
    for (const auto& box : vcl::DialogLog()) EXPECT_NE(box.Text, kShortcutError);
    EXPECT_EQ(EntryValue(ReadFile(Shortcut()), "Exec"), vcl::LauncherExec((Installed() / "splash.exe").string()));
    ASSERT_TRUE(WaitForStartedPrograms());
    EXPECT_EQ(Trimmed(ReadFile(Marks() / "splash")), Installed().string());
    EXPECT_TRUE(form->Closing());
}

TEST_F(InstallRun, ANonStringProgramFilesValueStopsTheRunBeforeAnythingIsMade) {
    SetProgramFilesValue("dword:00000001");
    PlaceFakeFlash();
    auto form = NewWindow();
    AgreeAndInstall(*form);

    ASSERT_EQ(vcl::DialogLog().size(), 1u);
    EXPECT_EQ(vcl::DialogLog()[0].Title, "Brindlemoor");
    EXPECT_EQ(vcl::DialogLog()[0].Text, "Invalid data type for 'ProgramFilesDir'.");
    EXPECT_TRUE(fs::is_empty(ProgramFiles()));
    EXPECT_TRUE(fs::is_empty(Desktop()));
    EXPECT_TRUE(form->StShortcut1->FileName.empty());
    EXPECT_TRUE(form->Visible());
    ExpectInstallingLook(*form);
    // The Flash set-up was started before the first path was built.
    ASSERT_TRUE(WaitForStartedPrograms());
    EXPECT_EQ(FlashStarts().size(), 1u);
    EXPECT_FALSE(fs::exists(Marks() / "splash"));
}

// A fresh account: no registry file, no home folder, so no data folder and no desktop. The data
// folder stands for Program Files and is made, privately; a folder the registry names never is.
TEST_F(InstallRun, AFreshAccountGetsItsDataFolderMadeButNeverANamedOne) {
    const fs::path unnamed = root_ / "named but missing";
    struct Case {
        const char* what;
        bool registry;       // a registry file naming `unnamed`
        const char* xdgData; // $XDG_DATA_HOME below the home folder; nullptr: unset
    } const cases[] = {
        {"data folder from XDG_DATA_HOME", false, "data/home"},
        {"data folder ~/.local/share", false, nullptr},
        {"a relative XDG_DATA_HOME is ignored", false, "relative"},
        {"Program Files named in the registry", true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(Home());
        fs::remove(Marks() / "splash");
        vcl::DialogLog().clear();
        fs::remove(RegistryFile());
        if (c.registry) PointProgramFilesAt(unnamed);
        fs::path data = Home() / ".local/share";
        if (!c.xdgData)
            ::unsetenv("XDG_DATA_HOME");
        else if (std::string(c.xdgData) == "relative")
            ::setenv("XDG_DATA_HOME", "relative/share", 1);
        else
            ::setenv("XDG_DATA_HOME", (data = Home() / c.xdgData).c_str(), 1);

        auto form = NewWindow();
        AgreeAndInstall(*form);

        if (c.registry) {
            // Each copy still shows its box and the shortcut stops the run.
            EXPECT_EQ(vcl::DialogLog().size(), 243u);
            EXPECT_FALSE(fs::exists(unnamed));
            EXPECT_FALSE(fs::exists(Home()));
            EXPECT_FALSE(form->Closing());
            continue;
        }
        EXPECT_TRUE(vcl::DialogLog().empty()) << vcl::DialogLog().size() << " boxes, the first: "
                                               << vcl::DialogLog().front().Text;
        ExpectAllInstalled(data / "Brindlemoor", Work() / "files");
        // Every level made is private, as the XDG rules ask of a data folder.
        for (fs::path level = data; level != root_; level = level.parent_path())
            EXPECT_EQ(fs::status(level).permissions() & fs::perms::all, fs::perms::owner_all) << level;
        EXPECT_FALSE(fs::exists(Work() / "relative"));
        EXPECT_EQ(EntryValue(ReadFile(Shortcut()), "Exec"),
                  vcl::LauncherExec((data / "Brindlemoor" / "splash.exe").string()));
        ASSERT_TRUE(WaitForStartedPrograms());
        EXPECT_EQ(Trimmed(ReadFile(Marks() / "splash")), (data / "Brindlemoor").string());
        EXPECT_TRUE(form->Closing());
    }
}

TEST_F(InstallRun, FlashSetUpIsStartedOnlyWhenTickedAndPresent) {
    struct Case {
        const char* what;
        bool present, ticked;
    } const cases[] = {{"unticked", true, false}, {"not beside the installer", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(Installed());
        fs::remove(Marks() / "splash");
        vcl::DialogLog().clear();
        if (c.present)
            PlaceFakeFlash();
        else
            RemoveFakeFlash();
        auto form = NewWindow();
        if (!c.ticked) vcl::UserClick(form->CheckBox4);
        AgreeAndInstall(*form);

        EXPECT_TRUE(vcl::DialogLog().empty());
        ExpectAllInstalled(Installed(), Work() / "files");
        EXPECT_TRUE(form->Closing());
        ASSERT_TRUE(WaitForStartedPrograms());
        EXPECT_TRUE(fs::exists(Marks() / "splash"));
        EXPECT_FALSE(fs::exists(Marks() / "flash"));
    }
}

// A stand-in that adds one line per start: its working folder, the path it was started as, and
// each argument in brackets.
const char* const kStartRecorder =
    "#!/bin/sh\nline=\"$(pwd -P)|$0|\"\nfor a in \"$@\"; do line=\"$line[$a]\"; done\n"
    "printf '%s\\n' \"$line\" >> \"$INSTALLER_TEST_MARKS/starts\"\n";

// Runs this test again as `program` (the test program linked or copied into another folder),
// in a child that uses this test's machine. Gives its exit status; its output goes to `log`.
int RunThisTestAs(const fs::path& program, const fs::path& root, const fs::path& log) {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        ::setenv(kSharedRootVariable, root.c_str(), 1);
        const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || ::dup2(fd, 1) < 0 || ::dup2(fd, 2) < 0) ::_exit(126);
        ::execl(program.c_str(), program.c_str(), filter.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The installer's own folder may be named with anything a folder name can hold: the set-up is
// started as exactly <folder>/flash.exe, in that folder, with the one argument "/s", and no
// other program is started. The installer here is the test program itself, run from each folder.
TEST_F(InstallRun, TheFlashSetUpStartsFromAFolderOfAnyName) {
    if (child_) {
        auto form = NewWindow();
        AgreeAndInstall(*form);
        EXPECT_TRUE(vcl::DialogLog().empty());
        EXPECT_TRUE(form->Closing());
        return;
    }
    const fs::path self = fs::read_symlink("/proc/self/exe");
    const fs::path parent = root_ / "downloads";
    // What a command line pasted from the first folder would start: "<parent>/q".
    WriteFile(parent / "q", kStartRecorder, true);
    const char* const folders[] = {
        "q\"uote", "two  blanks ", "it's", "$HOME $(id)", "a;b", "-s", "back\\slash", "-x \"y\" 'z';$w",
    };
    for (const char* name : folders) {
        SCOPED_TRACE(name);
        const fs::path dir = parent / name;
        fs::create_directories(dir);
        std::error_code ec;
        fs::create_hard_link(self, dir / "installer", ec);
        if (ec) fs::copy_file(self, dir / "installer", fs::copy_options::overwrite_existing);
        WriteFile(dir / "flash.exe", kStartRecorder, true);
        fs::remove(Marks() / "starts");
        fs::remove(Marks() / "splash");

        const fs::path log = root_ / "child.log";
        ASSERT_EQ(RunThisTestAs(dir / "installer", root_, log), 0) << ReadFile(log);
        ASSERT_TRUE(WaitForStartedPrograms());
        EXPECT_TRUE(fs::exists(Marks() / "splash"));
        EXPECT_EQ(Lines(ReadFile(Marks() / "starts")),
                  std::vector<std::string>{dir.string() + "|" + (dir / "flash.exe").string() + "|[/s]"});
        fs::remove_all(dir);
    }
}

TEST_F(InstallRun, ProgramFilesFolderIsReadAfreshForEveryPath) {
    // The first entry is missing; while its error box is up the registry changes.
    fs::remove(Work() / "files" / Local(installer::InstallList[0]));
    const fs::path other = root_ / "Other Program Files";
    fs::create_directories(other / "Brindlemoor" / "pics");
    fs::create_directories(other / "Brindlemoor" / "skins");
    vcl::SetDialogHook([&](const vcl::DialogRequest& r) {
        PointProgramFilesAt(other);
        return r.DefaultButton;
    });
    auto form = NewWindow();
    AgreeAndInstall(*form);

    ASSERT_EQ(vcl::DialogLog().size(), 1u);
    EXPECT_EQ(CountFiles(Installed()), 0);
    EXPECT_EQ(CountFiles(other / "Brindlemoor"), 241);
    EXPECT_EQ(ReadFile(other / "Brindlemoor" / "help.htm"), FakeContent("help.htm"));
    EXPECT_EQ(EntryValue(ReadFile(Shortcut()), "Exec"),
              vcl::LauncherExec((other / "Brindlemoor" / "splash.exe").string()));
    ASSERT_TRUE(WaitForStartedPrograms());
    EXPECT_EQ(Trimmed(ReadFile(Marks() / "splash")), (other / "Brindlemoor").string());
}

// Runs the installer in a child whose root folder is `root`; 77 when the root cannot change.
int InstallInsideRoot(const fs::path& root) {
    if (::chroot(root.c_str()) != 0 || ::chdir("/work") != 0) return 77;
    ::setenv("HOME", "/home", 1);
    ::setenv("XDG_CONFIG_HOME", "/home/.config", 1);
    ::setenv("BRINDLEMOOR_REGISTRY", "/registry.reg", 1);
    ::setenv("INSTALLER_TEST_MARKS", "/marks", 1);
    installer::TForm1 form(nullptr);
    form.Show();
    vcl::UserClick(form.CheckBox2);
    vcl::UserClick(form.Button1);
    std::string boxes;
    for (const auto& b : vcl::DialogLog()) boxes += b.Title + ": " + b.Text + "\n";
    WriteFile("/marks/boxes", boxes);
    return form.Closing() && vcl::DialogLog().empty() ? 0 : 1;
}

TEST_F(InstallRun, AnEmptyProgramFilesValueInstallsAtTheRoot) {
    SetProgramFilesValue("\"\"");
    EXPECT_EQ(installer::InstalledPath("splash.exe"), "\\Brindlemoor\\splash.exe");
    EXPECT_EQ(vcl::NativePath(installer::InstalledPath("")), "/Brindlemoor/");

    // The whole run in a child whose root is the temporary folder, so "/" is never touched.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) ::_exit(InstallInsideRoot(root_));
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot change the root folder here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << ReadFile(Marks() / "boxes");

    for (const char* sub : {"", "temp", "pics", "skins"})
        EXPECT_TRUE(fs::is_directory(root_ / "Brindlemoor" / sub)) << sub;
    ExpectAllInstalled(root_ / "Brindlemoor", Work() / "files");
    const std::string entry = ReadFile(Shortcut());
    EXPECT_EQ(EntryValue(entry, "Exec"), vcl::LauncherExec("/Brindlemoor/splash.exe"));
    EXPECT_EQ(WithoutTrailingSlash(EntryValue(entry, "Path")), "/Brindlemoor");
}

TEST_F(InstallRun, RunCommandLineStartsInTheCommandsFolder) {
    const fs::path tools = root_ / "my tools";
    WriteFile(tools / "setup.exe", kFakeFlash, true);

    // Waiting: the mark is there when it returns.
    EXPECT_TRUE(installer::RunCommandLine({(tools / "setup.exe").string(), "/s"}, true, true));
    EXPECT_EQ(FlashStarts(), std::vector<std::string>{tools.string() + " /s"});
    EXPECT_FALSE(installer::RunCommandLine({(tools / "missing.exe").string(), "/s"}, true, true));
    EXPECT_FALSE(installer::RunCommandLine({}, false, false));
    EXPECT_EQ(FlashStarts().size(), 1u);
}

}  // namespace
}  // namespace installer_test
