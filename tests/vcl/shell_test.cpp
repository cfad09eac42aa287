/*
 * Tests the shell helpers that start programs, open addresses, copy files and make desktop
 * shortcuts. The programs started are shell scripts from RecorderScript, which write their working
 * folder and arguments to a file, so each test compares that file's text. AwaitFile polls for the
 * file when the helper does not wait, and NoChildrenLeft checks that nothing is left for this
 * process to reap. Copy tests use ShellDialogs, which answers every box with its default button
 * and inspects DialogLog. Desktop tests point HOME and XDG_CONFIG_HOME into a temporary folder;
 * ReadExec with RunArgv plays a standard launcher beside a real gio launch run.
 */
#include "vcl/shell.h"

#include <gtest/gtest.h>

#include "support/env.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "vcl/forms.h"

namespace fs = std::filesystem;
using namespace vcl;

namespace {

using namespace testsupport;

// A script that writes its folder and its arguments, one per line in brackets, to `out`
// (through a rename, so the file is whole once it exists).
std::string RecorderScript(const std::string& out) {
    // PATH is reset because some tests narrow the caller's PATH, and the script still needs pwd,
    // printf and mv. A relative out is resolved in the script's working folder, so "out.txt" lands
    // where the program was started.
    return "#!/bin/sh\n"
           "PATH=/usr/bin:/bin\n"
           "{ pwd; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; } > '" + out + ".part'\n"
           "mv '" + out + ".part' '" + out + "'\n";
}

// Waits for a file written by a process we do not wait for; a minute is a hang.
std::string AwaitFile(const std::string& path) {
    // Polls every 10 ms for at most 6000 rounds, which is 60 seconds.
    for (int i = 0; i < 6000 && !fs::exists(path); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return ReadText(path);
}

// No child of ours is left to reap: started programs do not become zombies of the caller.
bool NoChildrenLeft() {
    // waitpid(-1, WNOHANG) gives -1 with ECHILD only when there is no child at all; a child that
    // is still running gives 0 instead.
    return ::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD;
}

std::string WinPath(std::string p) {
    // Turns a Unix path into the backslash form that the helpers accept.
    for (char& c : p)
        if (c == '/') c = '\\';
    return p;
}

mode_t ModeOf(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    // Only the permission bits; if stat fails, st stays zeroed and the result is 0.
    return st.st_mode & 0777;
}

class ShellDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        DialogLog().clear();
        // Every box is answered with its default button, so a failing copy records its box without
        // blocking.
        SetDialogHook([](const DialogRequest& r) { return r.DefaultButton; });
    }
    void TearDown() override {
        SetDialogHook(nullptr);
        DialogLog().clear();
    }
    TempDir dir_;
};

// The value of a key in a desktop entry's text, as written.
std::string EntryLine(const std::string& text, const std::string& key) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
    ADD_FAILURE() << "no " << key << " in\n" << text;
    return {};
}

// A value of a desktop entry with its escapes undone.
std::string Unescaped(const std::string& value) {
    std::string s;
    for (size_t i = 0; i < value.size(); ++i) {
        // A lone backslash at the very end is kept as it is.
        if (value[i] != '\\' || i + 1 == value.size()) {
            s += value[i];
            continue;
        }
        const char e = value[++i];
        // The position in "sntr\\" picks the matching character in " \n\t\r\\", for example \s
        // gives a space.
        const size_t k = std::string("sntr\\").find(e);
        if (k == std::string::npos)
            ADD_FAILURE() << "unknown escape \\" << e << " in " << value;
        else
            s += " \n\t\r\\"[k];
    }
    return s;
}

// The program and arguments of an Exec value as a launcher that keeps to the Desktop Entry
// rules reads them: the value's escapes, then the quoting of arguments, then field codes, of
// which only %% (a "%") may appear, since the launcher is given no files.
std::vector<std::string> ReadExec(const std::string& value) {
    const std::string text = Unescaped(value);
    // Characters the Desktop Entry rules allow only inside double quotes; any of them unquoted is
    // a failure.
    const std::string reserved = "\t\n\"'\\><~|&;$*?#()`";
    std::vector<std::string> args;
    std::string arg;
    bool inArg = false, quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"') {
                quoted = false;
            } else if (c == '\\') {
                // A backslash at the end reads as '\0', which then fails the check below.
                const char n = i + 1 < text.size() ? text[++i] : '\0';
                EXPECT_NE(std::string("\"`$\\").find(n), std::string::npos) << "\\" << n << " in " << text;
                arg += n;
            } else {
                arg += c;
            }
        } else if (c == ' ') {
            // Consecutive spaces add no empty argument, because inArg is false between them.
            if (inArg) args.push_back(arg);
            arg.clear();
            inArg = false;
        } else {
            inArg = true;
            // A quote opens a quoted stretch inside the current argument, so a"b c" becomes the
            // one argument "ab c".
            if (c == '"')
                quoted = true;
            else if (reserved.find(c) != std::string::npos)
                ADD_FAILURE() << "unquoted '" << c << "' in " << text;
            else
                arg += c;
        }
    }
    EXPECT_FALSE(quoted) << text;
    if (inArg) args.push_back(arg);
    for (std::string& a : args) {
        std::string out;
        for (size_t i = 0; i < a.size(); ++i) {
            if (a[i] == '%') {
                // Only %% may appear, and it becomes one "%": "100%%" gives "100%".
                EXPECT_EQ(i + 1 < a.size() ? a[i + 1] : '\0', '%') << "a field code in " << text;
                ++i;
            }
            out += a[i];
        }
        a = out;
    }
    return args;
}

// Runs a program with its arguments in a folder and waits for it; its exit status.
int RunArgv(const std::vector<std::string>& argv, const std::string& dir) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The child exits with 127 if it cannot enter the folder or the program fails to start.
        if (::chdir(dir.c_str()) == 0) ::execvp(args[0], args.data());
        ::_exit(127);
    }
    int st = 0;
    ::waitpid(pid, &st, 0);
    // -1 when the child did not exit normally, for example when a signal killed it.
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

}  // namespace

// --- programs ---------------------------------------------------------------------------------

TEST(ShellProcess, RunsTheProgramInItsFolderWithItsArguments) {
    TempDir dir;
    fs::create_directories(dir / "my tools");
    fs::create_directories(dir / "work");
    WriteText(dir / "my tools/rec.sh", RecorderScript("out.txt"), 0755);
    // Spaces, quotes and $(id) arrive as written, so no shell reparses the arguments. out.txt is
    // relative, so finding it in work shows the working folder was used.
    ASSERT_TRUE(RunProgram({dir / "my tools/rec.sh", "two words", "say\"hi", "$(id);x", "/s"}, dir / "work", true));
    // Waited for: the output is there at once.
    EXPECT_EQ(ReadText(dir / "work/out.txt"),
              dir / "work" + "\n[two words]\n[say\"hi]\n[$(id);x]\n[/s]\n");
    EXPECT_TRUE(NoChildrenLeft());
}

TEST(ShellProcess, AnArgumentVectorReachesTheProgramAsItStands) {
    TempDir dir;
    // A folder that a command line would split at its blanks and quotes, and whose backslash a
    // Windows path would turn into a separator.
    const std::string odd = dir / "-q\"x 'y' $(id);z\\w";
    fs::create_directories(odd);
    WriteText(odd + "/rec.sh", RecorderScript(dir / "out.txt"), 0755);
    // The empty argument survives as its own [] line.
    ASSERT_TRUE(RunProgram({odd + "/rec.sh", "two words", "say\"hi\\", "", "$(id);x"}, odd, true));
    EXPECT_EQ(ReadText(dir / "out.txt"), odd + "\n[two words]\n[say\"hi\\]\n[]\n[$(id);x]\n");
    EXPECT_TRUE(NoChildrenLeft());
}

TEST(ShellProcess, WithoutWaitingTheProgramRunsOnAndLeavesNoZombie) {
    TempDir dir;
    WriteText(dir / "rec.sh", RecorderScript("out.txt"), 0755);
    // Without waiting, the call returns early but must still leave no child to reap.
    ASSERT_TRUE(RunProgram({dir / "rec.sh", "later"}, dir.path(), false));
    EXPECT_TRUE(NoChildrenLeft());
    EXPECT_EQ(AwaitFile(dir / "out.txt"), dir.path() + "\n[later]\n");
}

TEST(ShellProcess, AProgramThatCannotStartIsReportedAsFalse) {
    TempDir dir;
    WriteText(dir / "plain.txt", "not a program\n", 0644);
    WriteText(dir / "rec.sh", RecorderScript("out.txt"), 0755);
    struct Case {
        std::vector<std::string> argv;
        std::string folder;
        bool wait;
    } cases[] = {
        {{dir / "flash.exe", "/s"}, "", false},
        {{dir / "flash.exe", "/s"}, "", true},
        {{dir / "plain.txt"}, "", true},
        {{dir.path()}, "", true},
        {{}, "", true},
        {{""}, "", true},
        {{"no-such-program-anywhere-7c1f"}, "", true},
        {{dir / "rec.sh"}, dir / "missing folder", true},
        {{dir / "rec.sh"}, dir / "missing folder", false},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(RunProgram(c.argv, c.folder, c.wait))
            << (c.argv.empty() ? std::string("(nothing)") : c.argv[0]) << " in " << c.folder;
    // None of the failing cases ran the script.
    EXPECT_FALSE(fs::exists(dir / "out.txt"));
    EXPECT_TRUE(NoChildrenLeft());
}

TEST(ShellProcess, ShellRunStartsTheLauncherInItsFolder) {
    TempDir dir;
    fs::create_directories(dir / "Brindlemoor");
    WriteText(dir / "Brindlemoor/splash.exe", RecorderScript("started.txt"), 0755);
    // ShellRun takes backslash paths and a folder with a trailing separator; pwd reports the
    // folder without the trailing slash.
    ASSERT_TRUE(ShellRun(WinPath(dir / "Brindlemoor/splash.exe"), WinPath(dir / "Brindlemoor/")));
    EXPECT_TRUE(NoChildrenLeft());
    EXPECT_EQ(AwaitFile(dir / "Brindlemoor/started.txt"), dir / "Brindlemoor" + "\n");
    EXPECT_FALSE(ShellRun(WinPath(dir / "Brindlemoor/missing.exe"), WinPath(dir / "Brindlemoor/")));
}

// --- opening addresses ------------------------------------------------------------------------

TEST(ShellOpen, HandsTheAddressToTheBrowserAsOneArgument) {
    TempDir dir;
    EnvGuard env;
    const std::string script = dir / "browser";
    WriteText(script, RecorderScript(dir / "opened.txt"), 0755);
    env.Set("BROWSER", script);
    // Each target must reach the browser script as one argument, unchanged, including shell
    // metacharacters, a leading dash and the empty string.
    const std::string targets[] = {
        "http://www.example.com/help.htm",
        "http://host/a b?q=\"x\"&r='y'",
        "http://host/;rm -rf ~;$(touch " + dir / "pwned" + ")`id`",
        "-n --version",
        "",
    };
    OpenedLog().clear();
    for (const std::string& t : targets) {
        fs::remove(dir / "opened.txt");
        ASSERT_TRUE(ShellOpen(t)) << t;
        // The browser runs in the test process's current folder.
        EXPECT_EQ(AwaitFile(dir / "opened.txt"), fs::current_path().string() + "\n[" + t + "]\n");
        EXPECT_TRUE(NoChildrenLeft());
    }
    // OpenedLog records every target in order.
    EXPECT_EQ(OpenedLog(), std::vector<std::string>(std::begin(targets), std::end(targets)));
    // The pwned file stays absent, so the $(touch …) was never run by a shell.
    EXPECT_FALSE(fs::exists(dir / "pwned"));
}

TEST(ShellOpen, BrowserEntriesMayCarryArgumentsAndThePlaceOfTheAddress) {
    TempDir dir;
    EnvGuard env;
    const std::string script = dir / "browser";
    WriteText(script, RecorderScript(dir / "opened.txt"), 0755);
    struct Case {
        std::string browser, expected;
    } cases[] = {
        {script + " --new-window", "[--new-window]\n[http://a b/]\n"},
        {script + " --url=%s --x:/bin/false", "[--url=http://a b/]\n[--x]\n"},
        {"  " + script + "  :other", "[http://a b/]\n"},
    };
    for (const auto& c : cases) {
        fs::remove(dir / "opened.txt");
        env.Set("BROWSER", c.browser);
        ASSERT_TRUE(ShellOpen("http://a b/")) << c.browser;
        EXPECT_EQ(AwaitFile(dir / "opened.txt"), fs::current_path().string() + "\n" + c.expected);
    }
}

TEST(ShellOpen, WithoutBrowserXdgOpenIsUsedAndAMissingOpenerIsFalse) {
    TempDir dir;
    EnvGuard env;
    WriteText(dir / "xdg-open", RecorderScript(dir / "opened.txt"), 0755);
    env.Unset("BROWSER");
    // PATH holds only the recorder, which is why RecorderScript sets its own PATH.
    env.Set("PATH", dir.path());
    OpenedLog().clear();
    ASSERT_TRUE(ShellOpen("http://x/"));
    EXPECT_EQ(AwaitFile(dir / "opened.txt"), fs::current_path().string() + "\n[http://x/]\n");

    env.Set("BROWSER", dir / "no-browser");
    // A BROWSER naming a missing program is reported as false, but the address is still logged.
    EXPECT_FALSE(ShellOpen("http://y/"));
    EXPECT_EQ(OpenedLog(), (std::vector<std::string>{"http://x/", "http://y/"}));
}

// --- copies -----------------------------------------------------------------------------------

TEST_F(ShellDialogs, CopyReplacesTheTargetAndKeepsTheExecutableBit) {
    fs::create_directories(dir_ / "files/pics");
    fs::create_directories(dir_ / "Brindlemoor/pics");
    WriteText(dir_ / "files/splash.exe", "#!/bin/sh\necho new\n", 0755);
    WriteText(dir_ / "files/pics/66u.jpg", std::string("\xFF\xD8\0jpeg", 7), 0644);
    WriteText(dir_ / "Brindlemoor/pics/66u.jpg", "an older, longer picture that is replaced", 0600);

    // Existing targets are overwritten, and Windows-style paths are accepted for both source and
    // target.
    ASSERT_TRUE(ShellCopyFile(WinPath(dir_ / "files/splash.exe"), WinPath(dir_ / "Brindlemoor/splash.exe")));
    ASSERT_TRUE(ShellCopyFile(WinPath(dir_ / "files/pics/66u.jpg"), WinPath(dir_ / "Brindlemoor/pics/66u.jpg")));

    EXPECT_EQ(ReadText(dir_ / "Brindlemoor/splash.exe"), "#!/bin/sh\necho new\n");
    EXPECT_EQ(ModeOf(dir_ / "Brindlemoor/splash.exe"), 0755u);
    EXPECT_EQ(ReadText(dir_ / "Brindlemoor/pics/66u.jpg"), std::string("\xFF\xD8\0jpeg", 7));
    // Modes follow the source: 0755 stays executable, and the 0600 target takes the source's 0644.
    EXPECT_EQ(ModeOf(dir_ / "Brindlemoor/pics/66u.jpg"), 0644u);
    // The copy leaves no temporary file behind, and no dialog was shown.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "Brindlemoor/pics"), {}), 1)
        << "a temporary file was left behind";
    EXPECT_TRUE(DialogLog().empty());
}

TEST_F(ShellDialogs, AFailedCopyShowsTheShellsErrorBox) {
    fs::create_directories(dir_ / "files/pics");
    fs::create_directories(dir_ / "target");
    WriteText(dir_ / "files/settings.txt", "1\n");
    WriteText(dir_ / "target/kept.txt", "old\n");
    struct Case {
        std::string source, target, text;
    } cases[] = {
        {dir_ / "files/splash.exe", dir_ / "target/splash.exe",
         "Cannot copy splash.exe: No such file or directory."},
        {dir_ / "files/settings.txt", dir_ / "no folder/settings.txt",
         "Cannot copy settings.txt: No such file or directory."},
        {dir_ / "files/pics", dir_ / "target/pics", "Cannot copy pics: Is a directory."},
        {dir_ / "files/settings.txt", dir_.path(), "Cannot copy settings.txt: Is a directory."},
    };
    for (const auto& c : cases) {
        DialogLog().clear();
        EXPECT_FALSE(ShellCopyFile(WinPath(c.source), WinPath(c.target))) << c.source;
        ASSERT_EQ(DialogLog().size(), 1u) << c.source;
        const DialogRequest& box = DialogLog()[0];
        EXPECT_EQ(box.Title, "Error Copying File or Folder");
        EXPECT_EQ(box.Text, c.text);
        EXPECT_EQ(box.Type, TMsgDlgType::mtError);
        EXPECT_EQ(box.Buttons, std::vector<int>{mrOk});
    }
    // The failed copies changed nothing in target.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "target"), {}), 1);
    EXPECT_EQ(ReadText(dir_ / "target/kept.txt"), "old\n");
}

// --- the desktop ------------------------------------------------------------------------------

class ShellDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        home_ = dir_ / "home";
        fs::create_directories(home_);
        fs::create_directories(dir_ / "config");
        // HOME and XDG_CONFIG_HOME point into the temporary folder, so user-dirs.dirs is read from
        // dir_/config.
        env_.Set("HOME", home_);
        env_.Set("XDG_CONFIG_HOME", dir_ / "config");
    }
    void DesktopSetting(const std::string& line) { WriteText(dir_ / "config/user-dirs.dirs", line + "\n"); }

    TempDir dir_;
    EnvGuard env_;
    std::string home_;
};

TEST_F(ShellDesktop, DesktopFolderIsTheUsersSettingElseDesktopInHome) {
    struct Case {
        std::optional<std::string> setting;
        std::string expected;
    } cases[] = {
        {std::nullopt, "/Desktop"},
        {"XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"", "/Schreibtisch"},
        {"XDG_DESKTOP_DIR=\"$HOME/Bureau/\"", "/Bureau"},
        // A desktop switched off points at home itself.
        {"XDG_DESKTOP_DIR=\"$HOME/\"", "/Desktop"},
        {"XDG_DESKTOP_DIR=\"$HOME\"", "/Desktop"},
    };
    // The same folders where HOME ends in a slash (xdg-user-dir's paths keep it, doubled).
    for (const std::string& home : {home_, home_ + "/"}) {
        env_.Set("HOME", home);
        for (const auto& c : cases) {
            fs::remove(dir_ / "config/user-dirs.dirs");
            if (c.setting) DesktopSetting(*c.setting);
            const std::string desktop = DesktopDir();
            // With a trailing slash on HOME, the result is compared after lexical normalisation,
            // because the returned path may contain a doubled slash.
            EXPECT_EQ(home == home_ ? desktop : fs::path(desktop).lexically_normal().string(), home_ + c.expected)
                << c.setting.value_or("none") << ", HOME " << home;
        }
    }
    env_.Set("HOME", home_);
    // DesktopDir only computes the path; it creates no folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(home_), {}), 0) << "DesktopDir created something";

    // Without xdg-user-dir at all.
    env_.Set("PATH", dir_ / "empty");
    DesktopSetting("XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"");
    EXPECT_EQ(DesktopDir(), home_ + "/Desktop");
}

TEST_F(ShellDesktop, ShortcutIsALauncherNamedAfterItsDescription) {
    DesktopSetting("XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"");
    fs::create_directories(dir_ / "PF/Brindlemoor");
    WriteText(dir_ / "PF/Brindlemoor/splash.exe", "#!/bin/sh\n", 0755);
    const std::string installed = dir_ / "PF/Brindlemoor";

    const std::string path = CreateDesktopShortcut(WinPath(installed + "/splash.exe"), "Tallyfox",
                                                   WinPath(installed + "/"));
    // The file is the description plus ".desktop", in the folder DesktopDir gives.
    EXPECT_EQ(path, home_ + "/Schreibtisch/Tallyfox.desktop");
    // Once the Desktop Entry value escapes are undone, Exec reads /bin/sh -c "exec \"\$0\""
    // "<path>". The program becomes sh's $0, so its path needs only the format's own quoting. Path
    // keeps the trailing slash given.
    EXPECT_EQ(ReadText(path), "[Desktop Entry]\n"
                              "Type=Application\n"
                              "Name=Tallyfox\n"
                              "Exec=/bin/sh -c \"exec \\\\\"\\\\$0\\\\\"\" \"" + installed + "/splash.exe\"\n"
                              "Path=" + installed + "/\n"
                              "Terminal=false\n");
    EXPECT_EQ(ModeOf(path), 0755u);

    // A second run replaces it; without a working folder there is no Path line.
    EXPECT_EQ(CreateDesktopShortcut(installed + "/splash.exe", "Tallyfox", ""), path);
    EXPECT_EQ(ReadText(path), "[Desktop Entry]\n"
                              "Type=Application\n"
                              "Name=Tallyfox\n"
                              "Exec=/bin/sh -c \"exec \\\\\"\\\\$0\\\\\"\" \"" + installed + "/splash.exe\"\n"
                              "Terminal=false\n");
    EXPECT_EQ(ModeOf(path), 0755u);
    // The desktop folder holds only the one shortcut.
    EXPECT_EQ(std::distance(fs::directory_iterator(home_ + "/Schreibtisch"), {}), 1);
}

TEST_F(ShellDesktop, ExecLineQuotesEveryCharacterTheLauncherWouldRead) {
    struct Case {
        std::string folder, exec;
    } cases[] = {
        {"Program Files", "Program Files/t.exe\""},
        {"a$b`c", "a\\\\$b\\\\`c/t.exe\""},
        {"q\"q", "q\\\\\"q/t.exe\""},
        {"100%", "100%%/t.exe\""},
        {"semi;colon", "semi;colon/t.exe\""},
    };
    for (const auto& c : cases) {
        const std::string folder = dir_ / c.folder;
        fs::create_directories(folder);
        WriteText(folder + "/t.exe", "#!/bin/sh\n", 0755);
        const std::string path = CreateDesktopShortcut(folder + "/t.exe", "T", "");
        const std::string text = ReadText(path);
        const std::string expected = " \"" + dir_.path() + "/" + c.exec + "\n";
        EXPECT_NE(text.find(expected), std::string::npos) << text << "\nexpected " << expected;
    }
}

TEST_F(ShellDesktop, LauncherStartsItsProgramWhateverItsPathHolds) {
    // Each program is started by a reading that keeps to the format's rules and by GLib's
    // (gio launch), in the launcher's working folder and with no arguments.
    const std::string names[] = {"Program Files", "q\"q",        "it's",   "a$b",  "tick`",
                                 "amp&",          "semi;colon",  "hash#",  "[x]",  "grüß",
                                 "100%",          "%f %u %%",    "back\\slash", " lead", "tab\tbed"};
    const std::string work = dir_ / "work";
    fs::create_directories(work);
    const std::string out = dir_ / "started.txt";
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::string folder = dir_ / ("programs/" + name);
        fs::create_directories(folder);
        WriteText(folder + "/t.exe", RecorderScript(out), 0755);
        // Only the Exec value for the program; the entry around it is written by hand below.
        const std::string exec = LauncherExec(folder + "/t.exe");

        fs::remove(out);
        // The standard reading of the Exec line must start the program in work with no arguments.
        EXPECT_EQ(RunArgv(ReadExec(exec), work), 0) << exec;
        EXPECT_EQ(ReadText(out), work + "\n") << exec;

        fs::remove(out);
        const std::string launcher = dir_ / "t.desktop";
        WriteText(launcher, "[Desktop Entry]\nType=Application\nName=T\nExec=" + exec + "\nPath=" + work + "\n");
        // gio launch reads the same line with Path set to work and must give the same start.
        EXPECT_EQ(RunArgv({"gio", "launch", launcher}, dir_.path()), 0) << exec;
        EXPECT_EQ(AwaitFile(out), work + "\n") << exec;
    }
}

TEST_F(ShellDesktop, ShortcutStartsItsTargetInItsFolder) {
    // A folder with a space and a % in its name, so both Exec and Path need escaping.
    const std::string installed = dir_ / "Program Files 100%/Brindlemoor";
    fs::create_directories(installed);
    WriteText(installed + "/splash.exe", RecorderScript(dir_ / "started.txt"), 0755);
    const std::string path = CreateDesktopShortcut(WinPath(installed + "/splash.exe"), "Tallyfox",
                                                   WinPath(installed + "/"));
    const std::string text = ReadText(path);

    // Runs the Exec line in the folder from the Path line once its escapes are undone; the script
    // then reports the installed folder without its trailing slash.
    EXPECT_EQ(RunArgv(ReadExec(EntryLine(text, "Exec")), Unescaped(EntryLine(text, "Path"))), 0) << text;
    EXPECT_EQ(ReadText(dir_ / "started.txt"), installed + "\n");

    fs::remove(dir_ / "started.txt");
    EXPECT_EQ(RunArgv({"gio", "launch", path}, dir_.path()), 0) << text;
    EXPECT_EQ(AwaitFile(dir_ / "started.txt"), installed + "\n");
}

TEST_F(ShellDesktop, AMissingTargetRaisesAndWritesNothing) {
    // A missing file, a folder and an empty path must each raise the same error.
    for (const std::string& target : {dir_ / "PF/Brindlemoor/splash.exe", dir_.path(), std::string()}) {
        try {
            CreateDesktopShortcut(WinPath(target), "Tallyfox", WinPath(dir_ / "PF/Brindlemoor/"));
            ADD_FAILURE() << "made a shortcut to " << target;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message, "Cannot create shortcut. Target file does not exist");
        }
    }
    // A failed shortcut does not create the fallback Desktop folder.
    EXPECT_FALSE(fs::exists(home_ + "/Desktop"));
}
