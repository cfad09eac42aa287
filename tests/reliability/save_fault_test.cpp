// Faults while the window saves its settings and casino tables: the process killed in the
// middle of saving (at close and while teaching), a full disk and a read-only folder at close.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <thread>

#include "reliability/child.h"
#include "support/world.h"
#include "tracker/form1.h"
#include "vcl/forms.h"

namespace {

namespace fs = std::filesystem;
using reliability::Checks;
using reliability::ChildResult;
using reliability::RunInChild;
using testsupport::CrLf;
using testsupport::ReadFile;
using testsupport::WriteFile;

const char* const kFiles[5] = {"settings.txt", "casi1.txt", "casi2.txt", "casi3.txt", "casi4.txt"};

// Lines as the window reads them (CR, LF and CR LF end a line).
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string cur;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            lines.push_back(cur);
            cur.clear();
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            cur += text[i];
        }
    }
    if (!cur.empty()) lines.push_back(cur);
    return lines;
}

bool IsInteger(const std::string& s) {
    int32_t v = 0;
    return vcl::TryStrToInt(s, v);
}

std::vector<fs::path> TempSaves(const fs::path& dir) {
    std::vector<fs::path> found;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind(".~save.", 0) == 0) found.push_back(e.path());
    return found;
}

void Quiet() {
    vcl::Application->Title = "Tallyfox";
    vcl::Application->Terminated = false;
    vcl::SetDialogHook(nullptr);
    vcl::DialogLog().clear();
}

// ---- killed while saving -----------------------------------------------------------------------

// Large files, so that a save takes long enough for kills to land inside it: lines nobody
// reads (0 to 36 of the settings, lines past 38 of the tables) are long.
struct KillWorld {
    std::vector<std::string> settings = testsupport::DefaultSettingsLines();
    std::array<std::vector<std::string>, 5> tables;

    explicit KillWorld(const fs::path& dir) {
        for (int i = 0; i < 37; ++i) settings[size_t(i)] = std::string(30000, char('a' + i % 26));
        WriteFile(dir / "settings.txt", CrLf(settings));
        for (int t = 1; t <= 4; ++t) {
            tables[size_t(t)] = testsupport::DefaultCasinoLines(t);
            for (int k = 0; k < 300; ++k) tables[size_t(t)].push_back(std::string(3000, char('0' + (k + t) % 10)));
            WriteFile(dir / kFiles[t], CrLf(tables[size_t(t)]));
        }
        fs::create_directory_symlink(testsupport::PicturesDir(), dir / "pics");
    }

    // Empty when the file is whole and holds either what it held or what a save writes.
    std::string Judge(const fs::path& dir, int file) const {
        const std::string bytes = ReadFile(dir / kFiles[file]);
        const std::vector<std::string> lines = SplitLines(bytes);
        const std::vector<std::string>& orig = file == 0 ? settings : tables[size_t(file)];
        if (bytes != CrLf(lines)) return std::string(kFiles[file]) + " does not end in a whole line";
        if (lines.size() != orig.size())
            return std::string(kFiles[file]) + " has " + std::to_string(lines.size()) + " lines, not " + std::to_string(orig.size());
        for (size_t i = 0; i < lines.size(); ++i) {
            bool ok = lines[i] == orig[i];
            if (file == 0 && i >= 39 && i <= 41) ok = IsInteger(lines[i]);  // position and language
            if (file == 0 && i == 42) ok = ok || lines[i] == "7" || lines[i] == "8";
            if (file != 0 && i == 5) ok = ok || lines[i] == "111" || lines[i] == "222";
            if (!ok) return std::string(kFiles[file]) + " line " + std::to_string(i) + " is neither old nor new";
        }
        return {};
    }
};

TEST(SaveFaults, KilledWhileClosingOrTeachingLeavesEveryFileOldOrNew) {
    testsupport::TempCwd cwd;
    const KillWorld world(cwd.Path());
    std::mt19937 random(20240611);
    // BRINDLEMOOR_KILL_ROUNDS sets another number of kills (the sanitizer build runs fewer).
    const char* roundsSetting = std::getenv("BRINDLEMOOR_KILL_ROUNDS");
    const int rounds = roundsSetting && std::atoi(roundsSetting) > 0 ? std::atoi(roundsSetting) : 40;
    int interrupted = 0, changed = 0;
    std::set<std::string> seen[5];
    // A kill lands inside a save, or after one, only by chance: past the rounds asked for, go on
    // (up to ten times as many) until both have happened.
    auto versions = [&] {
        int n = 0;
        for (int f = 0; f < 5; ++f) n += int(seen[f].size()) - 1;
        return n;
    };
    int round = 0;
    for (; round < rounds || ((interrupted == 0 || versions() <= 0) && round < 10 * rounds); ++round) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(ready[0]);
            Quiet();
            auto* form = new tracker::TForm1(vcl::Application);
            (void)!::write(ready[1], "r", 1);
            // Alternate two sets of values; each teach and each close saves all five files.
            for (int i = 0; i < 100000; ++i) {
                const bool a = i % 2 == 0;
                vcl::Application->Dispatch([&] {
                    form->Edit[5]->SetText(a ? "7" : "8");
                    form->SelectedCasinoTable = 1 + (i / 2) % 4;
                    form->Edit[11]->SetText(a ? "111" : "222");
                    form->DialogAnswer = "5";
                    form->sButton6->Click();
                });
                vcl::Application->Dispatch([&] { form->Close(); });
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        char c = 0;
        ASSERT_EQ(::read(ready[0], &c, 1), 1) << "the window did not start";
        ::close(ready[0]);
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 300000)(random)));
        ::kill(pid, SIGKILL);
        int st = 0;
        ::waitpid(pid, &st, 0);
        // Anything but our kill (a sanitizer's abort, a crash) ended it first.
        ASSERT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == SIGKILL) << "the child ended by itself (status " << st << ")";

        const auto temps = TempSaves(cwd.Path());
        if (!temps.empty()) ++interrupted;
        for (const auto& t : temps) fs::remove(t);
        for (int f = 0; f < 5; ++f) {
            EXPECT_EQ(world.Judge(cwd.Path(), f), "") << "round " << round;
            seen[f].insert(ReadFile(cwd.Path() / kFiles[f]));
        }
    }
    changed = versions();
    std::cout << "[ figures  ] " << round << " kills, " << interrupted
              << " of them inside a save (a temporary file was left), " << changed
              << " new file versions seen, every file whole every time\n";
    // The kills must have hit saves, or the test proved nothing.
    EXPECT_GT(interrupted, 0);
    EXPECT_GT(changed, 0);
}

// ---- a full disk and a read-only folder at close -------------------------------------------------

// In a child with its own mount namespace when that can be had (mounts vanish with it).
bool PrivateMounts() {
    return ::unshare(CLONE_NEWNS) == 0 && ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// The window in dir with one parameter and one table line changed; shown, so that a refused
// close can be seen.
std::unique_ptr<tracker::TForm1> ChangedWindow() {
    Quiet();
    auto form = std::make_unique<tracker::TForm1>(vcl::Application);
    vcl::UserType(form->Edit[5], "9");
    form->CasinoMemo[2]->Lines().SetLine(5, "4242");
    form->Show();
    return form;
}

std::map<std::string, std::string> Snapshot(const fs::path& dir) {
    std::map<std::string, std::string> m;
    for (const char* f : kFiles) m[f] = ReadFile(dir / f);
    return m;
}

// The close refused with the error, and the player's No to closing without saving; the window
// stays, the files stay; once the fault is gone the next close saves what the window held.
void CheckRefusedThenSaved(Checks& check, tracker::TForm1& form, const fs::path& dir, const std::string& reason,
                           const std::function<void()>& clearFault) {
    const auto before = Snapshot(dir);
    vcl::SetDialogHook([](const vcl::DialogRequest& r) {
        return r.Type == vcl::TMsgDlgType::mtConfirmation ? vcl::mrNo : r.DefaultButton;
    });
    vcl::Application->Dispatch([&] { form.Close(); });
    std::vector<std::string> errors, questions;
    for (const auto& d : vcl::DialogLog())
        (d.Type == vcl::TMsgDlgType::mtError ? errors : questions).push_back(d.Text);
    check(errors.size() == 1, "not one error box but " + std::to_string(errors.size()));
    const std::string expected = "Cannot create file \"" + (dir / "settings.txt").string() + "\". " + reason + ".";
    check(!errors.empty() && errors[0] == expected, "error box: " + (errors.empty() ? std::string("none") : errors[0]) +
                                                       " (expected: " + expected + ")");
    check(questions.size() == 1 && questions[0].find((dir / "settings.txt").string() + "\" could not be saved: " +
                                                     reason) != std::string::npos,
          "not one question naming the file and the reason after the error");
    check(form.Visible(), "the window closed");
    check(Snapshot(dir) == before, "a file changed");
    check(TempSaves(dir).empty(), "a temporary file was left");

    clearFault();
    vcl::DialogLog().clear();
    vcl::Application->Dispatch([&] { form.Close(); });
    check(vcl::DialogLog().empty(), "the close after the fault still failed");
    check(!form.Visible(), "the window did not close after the fault");
    const auto settings = SplitLines(ReadFile(dir / "settings.txt"));
    check(settings.size() == 50 && settings[42] == "9", "the changed parameter was lost");
    check(SplitLines(ReadFile(dir / "casi2.txt")).at(5) == "4242", "the changed table line was lost");
}

TEST(SaveFaults, AFullDiskAtCloseShowsTheErrorKeepsTheWindowAndLosesNothing) {
    testsupport::TempCwd cwd;
    const ChildResult r = RunInChild([&]() -> std::string {
        Checks check;
        const fs::path disk = cwd.Path() / "disk";
        fs::create_directory(disk);
        const bool tmpfs = PrivateMounts() && ::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=256k") == 0;
        testsupport::LayShippedFiles(disk);
        (void)!::chdir(disk.c_str());
        auto form = ChangedWindow();
        std::string how;
        if (tmpfs) {
            // Fill the disk to the last byte.
            how = "a full tmpfs";
            FILE* f = std::fopen("filler", "wb");
            const std::string block(4096, 'f');
            while (std::fwrite(block.data(), 1, block.size(), f) == block.size() && std::fflush(f) == 0) {
            }
            std::fclose(f);
            FILE* g = std::fopen("filler2", "wb");  // the last partial page
            while (g && std::fputc('f', g) != EOF && std::fflush(g) == 0) {
            }
            if (g) std::fclose(g);
            CheckRefusedThenSaved(check, *form, disk, "No space left on device", [] {
                fs::remove("filler");
                fs::remove("filler2");
            });
        } else {
            // No mount here: the file size limit makes the same failed write.
            how = "a file size limit";
            ::signal(SIGXFSZ, SIG_IGN);
            rlimit old{};
            ::getrlimit(RLIMIT_FSIZE, &old);
            rlimit small = old;
            small.rlim_cur = 64;
            ::setrlimit(RLIMIT_FSIZE, &small);
            CheckRefusedThenSaved(check, *form, disk, "File too large", [&] { ::setrlimit(RLIMIT_FSIZE, &old); });
        }
        form.reset();
        std::printf("[ figures  ] full disk made with %s: close refused with the error, window kept, nothing lost\n",
                    how.c_str());
        std::fflush(stdout);
        return check.Result();
    });
    EXPECT_TRUE(r.Ok()) << r.Describe();
}

TEST(SaveFaults, AReadOnlyFolderAtCloseShowsTheErrorKeepsTheWindowAndLosesNothing) {
    testsupport::TempCwd cwd;
    const ChildResult r = RunInChild([&]() -> std::string {
        Checks check;
        const fs::path dir = cwd.Path() / "folder";
        fs::create_directory(dir);
        testsupport::LayShippedFiles(dir);
        (void)!::chdir(dir.c_str());
        auto form = ChangedWindow();
        std::string how;
        if (PrivateMounts() && ::mount(dir.c_str(), dir.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
            ::mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0) {
            // The current folder must be the read-only one, not the folder under it.
            how = "a read-only bind mount";
            (void)!::chdir(dir.c_str());
            CheckRefusedThenSaved(check, *form, dir, "Read-only file system", [&] {
                ::umount2(dir.c_str(), MNT_DETACH);
                (void)!::chdir(dir.c_str());
            });
        } else if (::geteuid() != 0) {
            // A folder that only refuses new files gets its files written in place: they refuse too.
            how = "folder and file permissions";
            fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
            for (const char* f : kFiles) fs::permissions(dir / f, fs::perms::owner_read);
            CheckRefusedThenSaved(check, *form, dir, "Permission denied", [&] {
                fs::permissions(dir, fs::perms::owner_all);
                for (const char* f : kFiles) fs::permissions(dir / f, fs::perms::owner_read | fs::perms::owner_write);
            });
        } else {
            return "skip: privileged user without mounts: folder permissions do not bind";
        }
        form.reset();
        std::printf("[ figures  ] read-only folder made with %s: close refused with the error, window kept, nothing lost\n",
                    how.c_str());
        std::fflush(stdout);
        return check.Result();
    });
    if (r.Skipped()) GTEST_SKIP() << r.text;
    EXPECT_TRUE(r.Ok()) << r.Describe();
}

}  // namespace
