// A temporary machine for the installer: a current folder with a package "files" folder, a
// registry file, a Program Files folder with a blank in its name, a home folder with a desktop,
// and a folder where the fake programs leave marks.
#pragma once

#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "installer/form.h"
#include "installer/install_list.h"
#include "vcl/forms.h"

namespace installer_test {

namespace fs = std::filesystem;

inline std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteFile(const fs::path& p, const std::string& bytes, bool executable = false) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
    if (executable)
        fs::permissions(p, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                        fs::perm_options::add);
}

// A name of the install list as a relative local path.
inline fs::path Local(const std::string& winName) {
    std::string s = winName;
    for (char& c : s)
        if (c == '\\') c = '/';
    return s;
}

// Distinct bytes per entry, with line ends and a zero byte, so a copy must be byte-exact.
inline std::string FakeContent(const std::string& name) {
    return "package file " + name + "\r\n" + std::string(1, '\0') + "\xff\n" + name + "\r";
}

// The launcher stand-in: leaves its working folder in marks/splash.
inline const char* const kFakeSplash =
    "#!/bin/sh\npwd -P > \"$INSTALLER_TEST_MARKS/splash.tmp\" && "
    "mv \"$INSTALLER_TEST_MARKS/splash.tmp\" \"$INSTALLER_TEST_MARKS/splash\"\n";
// The Flash set-up stand-in: adds a line with its working folder and arguments per start.
inline const char* const kFakeFlash = "#!/bin/sh\necho \"$(pwd -P) $*\" >> \"$INSTALLER_TEST_MARKS/flash\"\n";

// Waits until every program started so far has ended, so that their marks are final and a
// mark that is missing was never made. The installer starts its programs detached; this test
// process adopts them (see InstallEnv::SetUp). False after a minute: a hang.
inline bool WaitForStartedPrograms() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    for (;;) {
        const pid_t pid = ::waitpid(-1, nullptr, WNOHANG);
        if (pid > 0 || (pid < 0 && errno == EINTR)) continue;
        if (pid < 0) return errno == ECHILD;
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// The "key=value" lines of a desktop entry.
inline std::string EntryValue(const std::string& text, const std::string& key) {
    for (const auto& l : Lines(text))
        if (l.rfind(key + "=", 0) == 0) return l.substr(key.size() + 1);
    return "\x01missing";
}

// Names the machine of a parent test for its child (see InstallEnv::SetUp).
inline const char* const kSharedRootVariable = "INSTALLER_TEST_SHARED_ROOT";

class InstallEnv : public ::testing::Test {
protected:
    void SetUp() override {
        // Programs started detached become this process's children once their starter ends.
        ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
        oldCwd_ = fs::current_path();
        // A test that runs its installer from another folder runs again in a child whose program
        // lies there; the child uses the machine its parent made, and leaves it.
        if (const char* shared = std::getenv(kSharedRootVariable)) {
            child_ = true;
            root_ = shared;
        } else {
            char tmpl[] = "/tmp/installer_test_XXXXXX";
            ASSERT_NE(::mkdtemp(tmpl), nullptr);
            root_ = fs::canonical(tmpl);
            fs::create_directories(Work());
            fs::create_directories(ProgramFiles());
            fs::create_directories(Home() / "Desktop");
            fs::create_directories(Marks());
            BuildFilesFolder(Work() / "files");
        }
        fs::current_path(Work());

        ::setenv("HOME", Home().c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (Home() / ".config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (Home() / ".local/share").c_str(), 1);
        ::setenv("BRINDLEMOOR_REGISTRY", RegistryFile().c_str(), 1);
        ::setenv("INSTALLER_TEST_MARKS", Marks().c_str(), 1);
        SetProgramFilesValue("\"" + ProgramFiles().string() + "\"");

        vcl::Application->Title = "Brindlemoor";
        vcl::DialogLog().clear();
        vcl::SetDialogHook([](const vcl::DialogRequest& r) { return r.DefaultButton; });
        vcl::ClearSyntheticScreen();
        if (!child_) RemoveFakeFlash();
    }

    void TearDown() override {
        vcl::SetDialogHook(nullptr);
        vcl::DialogLog().clear();
        fs::current_path(oldCwd_);
        if (child_) return;
        RemoveFakeFlash();
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    fs::path Work() const { return root_ / "work"; }
    fs::path ProgramFiles() const { return root_ / "Program Files"; }
    fs::path Installed() const { return ProgramFiles() / "Brindlemoor"; }
    fs::path Home() const { return root_ / "home"; }
    fs::path Desktop() const { return Home() / "Desktop"; }
    fs::path Shortcut() const { return Desktop() / "Tallyfox.desktop"; }
    fs::path Marks() const { return root_ / "marks"; }
    fs::path RegistryFile() const { return root_ / "registry.reg"; }
    // The installer's own folder is the test program's: the Flash set-up is looked for there.
    static fs::path FlashBesideProgram() { return fs::path(vcl::ExeDir()) / "flash.exe"; }

    static void BuildFilesFolder(const fs::path& files) {
        for (const char* name : installer::InstallList) {
            const std::string n = name;
            if (n == "splash.exe")
                WriteFile(files / Local(n), kFakeSplash, true);
            else
                WriteFile(files / Local(n), FakeContent(n));
        }
    }

    // The value line of "ProgramFilesDir" (text after the "=").
    void SetProgramFilesValue(const std::string& value) const {
        WriteFile(RegistryFile(),
                  "Windows Registry Editor Version 5.00\r\n\r\n"
                  "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion]\r\n"
                  "\"ProgramFilesDir\"=" + value + "\r\n");
    }
    void PointProgramFilesAt(const fs::path& dir) const {
        SetProgramFilesValue("\"" + dir.string() + "\"");
    }

    static void PlaceFakeFlash() { WriteFile(FlashBesideProgram(), kFakeFlash, true); }
    static void RemoveFakeFlash() {
        std::error_code ec;
        fs::remove(FlashBesideProgram(), ec);
    }
    std::vector<std::string> FlashStarts() const { return Lines(ReadFile(Marks() / "flash")); }

    // A window as the program block makes it, shown.
    std::unique_ptr<installer::TForm1> NewWindow() const {
        auto form = std::make_unique<installer::TForm1>(nullptr);
        form->Show();
        return form;
    }
    // The user ticks the consent box and presses Install.
    static void AgreeAndInstall(installer::TForm1& form) {
        if (!form.CheckBox2->Checked()) vcl::UserClick(form.CheckBox2);
        vcl::UserClick(form.Button1);
    }

    // Every entry of the list is in the installed folder with the package's bytes.
    void ExpectAllInstalled(const fs::path& installed, const fs::path& files) const {
        int wrong = 0;
        for (const char* name : installer::InstallList) {
            const auto target = installed / Local(name);
            if (!fs::is_regular_file(target) || ReadFile(target) != ReadFile(files / Local(name))) {
                ADD_FAILURE() << "not installed as shipped: " << name;
                if (++wrong == 5) return;
            }
        }
    }

    // The look of the window while and after the run stops.
    static void ExpectInstallingLook(const installer::TForm1& form) {
        EXPECT_FALSE(form.Memo1->Visible());
        EXPECT_FALSE(form.CheckBox2->Visible());
        EXPECT_FALSE(form.CheckBox4->Visible());
        EXPECT_TRUE(form.sLabel1->Visible());
        EXPECT_TRUE(form.sLabel2->Visible());
        EXPECT_TRUE(form.Image1->Visible());
        EXPECT_TRUE(form.Button1->Visible());
        EXPECT_TRUE(form.Button1->Enabled());
    }

    fs::path root_;
    fs::path oldCwd_;
    bool child_ = false;  // this run is the child of a run from another folder
};

}  // namespace installer_test
