// Faults while the window saves its settings and casino tables: the process killed in the
// middle of saving (at close and while teaching), a full disk and a read-only folder at close,
// and a full file system, one that reserves blocks or one that cannot, under a save written in
// place.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <array>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <set>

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

// Where the kill lands, told by the folder's own events: as the k-th save's temporary file
// appears, once that file has been written (not yet flushed, closed or renamed), or just after
// the k-th save renamed its file over the old one.
enum class KillAt { TempMade, TempWritten, Renamed };
constexpr const char* kKillAtNames[] = {"as its temporary file appeared", "once that file was written",
                                        "just after its rename"};

bool IsStoredFile(const std::string& name) {
    for (const char* f : kFiles)
        if (name == f) return true;
    return false;
}

// Follows the saves in the folder watched until the k-th save reaches the stage: "" then, else
// why it never did. alive is the read end of a pipe whose other end only the saving child holds.
std::string FollowSaves(int watch, int alive, KillAt at, int k) {
    int made = 0, renamed = 0;
    std::string temp;  // the k-th save's temporary file
    alignas(inotify_event) char buf[64 * 1024];
    for (;;) {
        pollfd p[2] = {{watch, POLLIN, 0}, {alive, POLLIN, 0}};
        // Only a hang guard: every save makes events, however slow the disk.
        const int n = ::poll(p, 2, 120000);
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) return "no save made progress for two minutes";
        if (n < 0) return std::string("poll: ") + std::strerror(errno);
        if (p[1].revents != 0) return "the child ended by itself";
        const ssize_t len = ::read(watch, buf, sizeof buf);
        if (len < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (len <= 0) return std::string("reading the folder's events: ") + std::strerror(errno);
        for (ssize_t off = 0; off < len;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buf + off);
            off += ssize_t(sizeof(inotify_event) + e->len);
            if (e->mask & IN_Q_OVERFLOW) return "the folder's events overflowed";
            const std::string name = e->len > 0 ? e->name : "";
            if ((e->mask & IN_CREATE) && name.rfind(".~save.", 0) == 0 && ++made == k) {
                temp = name;
                if (at == KillAt::TempMade) return "";
            }
            if ((e->mask & IN_MODIFY) && at == KillAt::TempWritten && !temp.empty() && name == temp) return "";
            if ((e->mask & IN_MOVED_TO) && IsStoredFile(name) && ++renamed == k && at == KillAt::Renamed) return "";
        }
    }
}

TEST(SaveFaults, KilledWhileClosingOrTeachingLeavesEveryFileOldOrNew) {
    testsupport::TempCwd cwd;
    const KillWorld world(cwd.Path());
    std::mt19937 random(20240611);
    // BRINDLEMOOR_KILL_ROUNDS sets another number of kills (the sanitizer build runs fewer).
    const char* roundsSetting = std::getenv("BRINDLEMOOR_KILL_ROUNDS");
    const int rounds = roundsSetting && std::atoi(roundsSetting) > 0 ? std::atoi(roundsSetting) : 40;
    int interrupted = 0, changed = 0;
    int kills[3] = {}, cuts[3] = {};
    // What each file held after the kills, beginning with what it held before any save.
    std::set<std::string> seen[5];
    for (int f = 0; f < 5; ++f) seen[f].insert(ReadFile(cwd.Path() / kFiles[f]));
    // A kill after a rename always follows a finished save; one aimed inside a save can come
    // too late where the child finishes it before the kill arrives. Past the rounds asked for,
    // go on (up to ten times as many) until both have happened.
    auto versions = [&] {
        int n = 0;
        for (int f = 0; f < 5; ++f) n += int(seen[f].size()) - 1;
        return n;
    };
    int round = 0;
    for (; round < rounds || ((interrupted == 0 || versions() <= 0) && round < 10 * rounds); ++round) {
        // Each teach and each close saves all five files, settings.txt first: ten saves.
        const auto at = KillAt(std::uniform_int_distribution<int>(0, 2)(random));
        const int k = std::uniform_int_distribution<int>(1, 10)(random);
        const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        ASSERT_GE(watch, 0) << std::strerror(errno);
        ASSERT_GE(::inotify_add_watch(watch, cwd.Path().c_str(), IN_CREATE | IN_MODIFY | IN_MOVED_TO), 0);
        int alive[2];
        ASSERT_EQ(::pipe(alive), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(alive[0]);
            ::close(watch);
            Quiet();
            auto* form = new tracker::TForm1(vcl::Application);
            // Alternate two sets of values, beginning with the one the last close did not
            // write, so that the first saves change what the files hold.
            const int phase = form->Edit[5]->Text() == "7" ? 1 : 0;
            for (int i = 0; i < 100000; ++i) {
                const bool a = (i + phase) % 2 == 0;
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
        ::close(alive[1]);
        const std::string why = FollowSaves(watch, alive[0], at, k);
        ::kill(pid, SIGKILL);
        int st = 0;
        ::waitpid(pid, &st, 0);
        ::close(alive[0]);
        ::close(watch);
        ASSERT_EQ(why, "") << "round " << round << ", waiting for save " << k << " " << kKillAtNames[int(at)]
                           << " (status " << st << ")";
        // Anything but our kill (a sanitizer's abort, a crash) ended it first.
        ASSERT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == SIGKILL) << "the child ended by itself (status " << st << ")";

        ++kills[int(at)];
        const auto temps = TempSaves(cwd.Path());
        if (!temps.empty()) ++interrupted, ++cuts[int(at)];
        for (const auto& t : temps) fs::remove(t);
        for (int f = 0; f < 5; ++f) {
            EXPECT_EQ(world.Judge(cwd.Path(), f), "") << "round " << round;
            seen[f].insert(ReadFile(cwd.Path() / kFiles[f]));
        }
    }
    changed = versions();
    std::cout << "[ figures  ] " << round << " kills, " << interrupted
              << " of them inside a save (a temporary file was left), " << changed
              << " new file versions seen, every file whole every time\n[ figures  ] kills (inside a save):";
    for (int s = 0; s < 3; ++s)
        std::cout << " " << kKillAtNames[s] << " " << kills[s] << " (" << cuts[s] << ")" << (s < 2 ? ";" : "\n");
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

// What a refused save's error adds where its cut-back failed and the file kept what the save
// put past its old end.
const char kNotRestored[] = ". The file could not be restored to what it held";

// The close refused with the error, and the player's No to closing without saving; the window
// stays, the files stay (but for what settings.txt keeps past its old bytes where its save's
// cut-back failed, which the error then tells); once the fault is gone the next close saves what
// the window held.
void CheckRefusedThenSaved(Checks& check, tracker::TForm1& form, const fs::path& dir, const std::string& reason,
                           const std::function<void()>& clearFault, bool cutBackFails = false) {
    const auto before = Snapshot(dir);
    vcl::SetDialogHook([](const vcl::DialogRequest& r) {
        return r.Type == vcl::TMsgDlgType::mtConfirmation ? vcl::mrNo : r.DefaultButton;
    });
    vcl::Application->Dispatch([&] { form.Close(); });
    std::vector<std::string> errors, questions;
    for (const auto& d : vcl::DialogLog())
        (d.Type == vcl::TMsgDlgType::mtError ? errors : questions).push_back(d.Text);
    check(errors.size() == 1, "not one error box but " + std::to_string(errors.size()));
    const std::string expected = "Cannot create file \"" + (dir / "settings.txt").string() + "\". " + reason +
                                 (cutBackFails ? kNotRestored : "") + ".";
    check(!errors.empty() && errors[0] == expected, "error box: " + (errors.empty() ? std::string("none") : errors[0]) +
                                                       " (expected: " + expected + ")");
    check(questions.size() == 1 && questions[0].find((dir / "settings.txt").string() + "\" could not be saved: " +
                                                     reason) != std::string::npos,
          "not one question naming the file and the reason after the error");
    check(form.Visible(), "the window closed");
    auto after = Snapshot(dir);
    if (cutBackFails) {
        std::string& settings = after["settings.txt"];
        const size_t old = before.at("settings.txt").size();
        check(settings.size() > old, "settings.txt was cut back, though its cut-back failed");
        settings.resize(std::min(settings.size(), old));
    }
    check(after == before, "a file changed");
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

// ---- a full file system under a save written in place -------------------------------------------

// A folder that refuses new files to the user the saves run as (nobody, for root; for anyone
// else their own folder without its write bit), its files handed over to that user, on a file
// system that can be filled before each save, mounted in this child's own mount namespace: a
// real image on a loop device, ext2 (no extents, so no fallocate) or ext4 (which reserves
// blocks), or a small tmpfs (reserves pages); or the in-place save's test fault, where the write
// or (as NFS) the flush finds the disk full.
class FullDiskFolder {
public:
    enum Way { Ext2, Ext4, Tmpfs, FullAtTheWrite, FullAtTheFlush };
    static constexpr off_t kBlock = 4096;

    FullDiskFolder(const fs::path& dir, Way way) : dir_(dir), way_(way) {}

    // Before anything is laid in the folder: "" or "skip: " and why it cannot be had here.
    std::string Make() {
        fs::create_directories(dir_);
        if (!Mounted()) return "";
        const std::string type = way_ == Ext2 ? "ext2" : way_ == Ext4 ? "ext4" : "tmpfs";
        if (::geteuid() != 0) return "skip: mounting " + type + " needs root";
        if (!PrivateMounts()) return "skip: no mount namespace of its own";
        if (way_ == Tmpfs)
            return ::mount("tmpfs", dir_.c_str(), "tmpfs", 0, "size=1m") == 0 ? "" : "skip: tmpfs could not be mounted";
        const fs::path image = dir_.parent_path() / (type + ".img");
        WriteFile(image, "");
        fs::resize_file(image, way_ == Ext2 ? 1 << 20 : 8 << 20);  // ext4's journal needs 4 MB
        const std::string path = "PATH=\"$PATH:/usr/sbin:/sbin\" ";
        if (std::system((path + "mkfs." + type + " -q -F -m 0 -b 4096 '" + image.string() + "' >/dev/null 2>&1").c_str()) != 0)
            return "skip: mkfs." + type + " (e2fsprogs) could not make the image";
        if (std::system((path + "mount -o loop '" + image.string() + "' '" + dir_.string() + "' 2>/dev/null").c_str()) != 0)
            return "skip: the " + type + " image could not be mounted (mount -o loop failed: no loop devices here?)";
        return "";
    }

    // The files laid in the folder go to the user, the folder refuses, and this child becomes
    // that user. Empty when done; else what failed.
    std::string HandOver(const std::vector<std::string>& files) {
        const bool root = ::geteuid() == 0;
        if (Mounted()) {
            fs::create_directory(fillers());  // the user's own
            if (::chown(fillers().c_str(), 65534, 65534) != 0) return "cannot hand over the filler's folder";
        }
        for (const auto& f : files)
            if (root && ::chown((dir_ / f).c_str(), 65534, 65534) != 0) return "cannot hand over " + f;
        if (::chmod(dir_.c_str(), root ? 0755 : 0555) != 0) return "cannot make the folder refuse new files";
        ::chmod(dir_.parent_path().c_str(), 0755);  // the user must reach the folder
        if (root && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
            return "cannot drop privileges";
        return "";
    }

    // No room left but room blocks past the blocks that file now has.
    void Fill(const fs::path& file, int64_t room = 0) {
        if (!Mounted()) {
            const auto size = static_cast<off_t>(fs::file_size(file));
            vcl::TestInPlaceFullDisk = {(size + kBlock - 1) / kBlock * kBlock + room * kBlock, way_ == FullAtTheFlush};
            return;
        }
        // A spare file of that many blocks, removed once the rest is full, leaves the room.
        const std::string block(size_t(kBlock), 'f');
        const fs::path spare = fillers() / "spare";
        const int sfd = ::open(spare.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        for (int64_t i = 0; sfd >= 0 && i < room; ++i) (void)!::write(sfd, block.data(), block.size());
        if (sfd >= 0) {
            ::fsync(sfd);
            ::close(sfd);
        }
        // Files that grow until a block is refused; the last ones take what a longer one could
        // not (a block that would have needed another for its index).
        for (int i = 0;; ++i) {
            const int fd = ::open((fillers() / std::to_string(i)).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (fd < 0 && errno == EEXIST) continue;
            if (fd < 0) break;
            int blocks = 0;
            while (::write(fd, block.data(), block.size()) == kBlock) ++blocks;
            ::close(fd);
            if (blocks == 0) break;
        }
        fs::remove(spare);
        Sync();
    }

    // Blocks still free on the disk (room once Fill has done its work); -1 under the test fault.
    int64_t FreeBlocks() const {
        struct statvfs v {};
        return Mounted() && ::statvfs(dir_.c_str(), &v) == 0 ? int64_t(v.f_bavail) : -1;
    }

    void Empty() {
        vcl::TestInPlaceFullDisk = {};
        if (!Mounted()) return;
        for (const auto& e : fs::directory_iterator(fillers())) fs::remove(e.path());
        Sync();
    }

    // Gives the folder back its write bit (a user other than root must, for it to be removed).
    ~FullDiskFolder() { ::chmod(dir_.c_str(), 0755); }

    bool Mounted() const { return way_ == Ext2 || way_ == Ext4 || way_ == Tmpfs; }

    const char* How() const {
        return way_ == Ext2             ? "a full ext2 image"
               : way_ == Ext4           ? "a full ext4 image"
               : way_ == Tmpfs          ? "a full tmpfs"
               : way_ == FullAtTheWrite ? "the disk full at the write (test fault)"
                                        : "the disk full at the flush, as NFS finds it (test fault)";
    }

private:
    fs::path fillers() const { return dir_ / "room"; }
    // Blocks freed on ext4 can be taken again once the journal has them.
    void Sync() const {
        const int fd = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return;
        ::syncfs(fd);
        ::close(fd);
    }
    fs::path dir_;
    Way way_;
};

// A text of exactly size bytes, in lines of 64 ending in CR LF.
std::string Text(size_t size, char letter) {
    std::string t;
    while (t.size() < size) t += t.size() % 64 == 62 ? '\r' : t.size() % 64 == 63 ? '\n' : letter;
    return t;
}

struct stat Stat(const fs::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st;
}

// In a child: each file saved in place with the disk full, or with room for fewer blocks than
// the save needs. A save that needs more is refused with the file as it was, its blocks too (but
// for blocks it filled in a hole of the old length, which read as the same zero bytes), and the
// room left as it was for the next file's save; one that needs none is saved.
std::string SavesOnAFullDisk(const fs::path& dir, FullDiskFolder::Way way) {
    const struct Case {
        std::string file;
        size_t before, after;  // sizes, the hole included
        bool saved;  // else refused for the full disk
        int64_t room = 0;  // blocks left free
        size_t hole = 0, holeAt = 0;  // bytes of the file before with no blocks, read as zero bytes
        bool durable = true;
        // The refused save's cut-back to the old length: interrupted (EINTR) that many times
        // first, or failing every time with that errno.
        int cutBackInterrupted = 0, cutBackError = 0;
    } cases[] = {
        {"grows-past-its-last-block.txt", 4094, 4100, false},
        {.file = "grows-past-its-last-block-cut-back-interrupted.txt", .before = 4094, .after = 4100, .saved = false,
         .cutBackInterrupted = 2},
        // Where the save put bytes past the old end, the file keeps them, and the error says so.
        {.file = "grows-past-its-last-block-cut-back-failing.txt", .before = 4094, .after = 4100, .saved = false,
         .cutBackError = EIO},
        {"grows-by-many-blocks.txt", 5000, 40000, false},
        // ext4 reserves what room there is before it refuses.
        {"grows-by-more-blocks-than-are-free.txt", 5000, 200000, false, 8},
        {"empty-gets-a-text.txt", 0, 100, false},
        // Settings files with a hole: their new end fits their last block, or they shrink, but the
        // overwrite would fill the hole, at the first old byte or past old bytes already new.
        {.file = "settings-with-a-hole-after-8-KiB.txt", .before = 8192 + 4096 + 600, .after = 8192 + 4096 + 606,
         .saved = false, .hole = 4096, .holeAt = 8192},
        {.file = "settings-with-a-hole-in-a-later-line-shrinks.txt", .before = 4096 + 4096 + 600, .after = 8500,
         .saved = false, .hole = 4096, .holeAt = 4096},
        {"settings-with-a-hole-at-its-start.txt", 8192 + 600, 8192 + 606, false, 0, 8192},
        // The same as a scratch file, not flushed once written: the room it needs is, all the
        // same. A fault deferred to a flush stays that save's: the next row's save must not fail.
        {"scratch-with-a-hole-at-its-start.txt", 8192 + 600, 8192 + 606, false, 0, 8192, 0, false},
        {"grows-within-its-last-block.txt", 4000, 4090, true},
        {"shrinks.txt", 8000, 4000, true},
        {"shrinks-to-nothing.txt", 6000, 0, true},
    };
    auto oldText = [](const Case& c) { return Text(c.before, 'o').replace(c.holeAt, c.hole, c.hole, '\0'); };
    Checks check;
    FullDiskFolder disk(dir, way);
    if (const std::string why = disk.Make(); !why.empty()) return why;
    std::vector<std::string> names;
    std::map<std::string, ino_t> inodes;
    std::set<std::string> unsparse;  // where the file system made no hole
    for (const Case& c : cases) {
        const fs::path file = dir / c.file;
        WriteFile(file, "");
        const std::string text = oldText(c);
        const int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
        (void)!::pwrite(fd, text.data(), c.holeAt, 0);
        (void)!::pwrite(fd, text.data() + c.holeAt + c.hole, text.size() - c.holeAt - c.hole, off_t(c.holeAt + c.hole));
        if (c.hole > 0 && ::lseek(fd, off_t(c.holeAt), SEEK_HOLE) != off_t(c.holeAt)) unsparse.insert(c.file);
        ::close(fd);
        names.push_back(c.file);
        inodes[c.file] = Stat(file).st_ino;
    }
    if (const std::string why = disk.HandOver(names); !why.empty()) return why;
    int refused = 0, saved = 0;
    std::string notes, notRun;
    for (const Case& c : cases) {
        const fs::path file = dir / c.file;
        if (unsparse.count(c.file)) {
            notRun += " " + c.file + " (no hole could be made here)";
            continue;
        }
        disk.Fill(file, c.room);
        vcl::TestInPlaceFullDisk.truncateInterrupted = c.cutBackInterrupted;
        vcl::TestInPlaceFullDisk.truncateError = c.cutBackError;
        const int64_t free = disk.FreeBlocks();
        check(free < 0 || free == c.room, c.file + ": " + std::to_string(free) + " blocks free, not " + std::to_string(c.room));
        const blkcnt_t blocksBefore = Stat(file).st_blocks;
        std::string outcome = "saved";
        try {
            vcl::WriteFileAtomic(file.string(), Text(c.after, 'n'), c.durable);
        } catch (const vcl::EFCreateError& e) {
            outcome = e.Message;
        }
        const blkcnt_t blocksAfter = Stat(file).st_blocks;
        const int64_t freeAfter = disk.FreeBlocks();
        check(vcl::TestInPlaceFullDisk.truncateInterrupted == 0, c.file + ": the cut-back was not tried again after EINTR");
        disk.Empty();
        const std::string now = ReadFile(file), old = oldText(c), text = Text(c.after, 'n');
        // The old bytes, and after them what the save put past them, which its failed cut-back left.
        const bool leftLonger = c.cutBackError != 0 && now.size() > old.size() && now.compare(0, old.size(), old) == 0;
        const std::string expected = c.saved ? "saved"
                                             : "Cannot create file \"" + file.string() + "\". No space left on device" +
                                                   (leftLonger ? kNotRestored : "");
        check(outcome == expected, c.file + ": " + outcome + " (expected: " + expected + ")");
        check(c.saved ? now == text : now == old || leftLonger,
              c.file + ": holds " + std::to_string(now.size()) + " bytes, " +
                  (now == old ? "the old text" : now == text ? "the new text" : "neither the old nor the new text"));
        check(Stat(file).st_ino == inodes[c.file], c.file + ": not the same file");
        if (!c.saved && now == old) {
            // Blocks filled in a hole of the old length may stay; none past it.
            const blkcnt_t filled = blocksAfter - blocksBefore;
            check(filled >= 0 && filled <= blkcnt_t(c.hole / 512),
                  c.file + ": " + std::to_string(blocksBefore) + " sectors before, " + std::to_string(blocksAfter) +
                      " after the refused save");
            check(free < 0 || freeAfter + filled / 8 == free, c.file + ": " + std::to_string(free) + " blocks free before, " +
                                                                  std::to_string(freeAfter) + " after the refused save");
            if (disk.Mounted() && (c.room > 0 || c.hole > 0))
                notes += "; " + c.file + ": its blocks " + std::to_string(blocksBefore / 8) + " before, " +
                         std::to_string(blocksAfter / 8) + " after, free " + std::to_string(free) + " before, " +
                         std::to_string(freeAfter) + " after";
        }
        if (c.cutBackError != 0)
            notes += "; " + c.file + " (its cut-back failing): " +
                     (leftLonger ? "left at " + std::to_string(now.size()) + " bytes, the error saying so"
                                 : std::string("the old bytes, nothing past them"));
        if (outcome == expected && now == (c.saved ? text : old)) (c.saved ? saved : refused)++;
    }
    check(TempSaves(dir).empty(), "a temporary file was left");
    std::printf("[ figures  ] %s, folder refusing new files: %d saves refused with the old bytes kept, %d saved%s%s\n",
                disk.How(), refused, saved, notes.c_str(), notRun.empty() ? "" : ("; not run:" + notRun).c_str());
    std::fflush(stdout);
    return check.Result();
}

TEST(SaveFaults, AFullExt2DiskKeepsTheOldBytesOfASaveInPlace) {
    testsupport::TempCwd cwd;
    const ChildResult r = RunInChild([&] { return SavesOnAFullDisk(cwd.Path() / "disk", FullDiskFolder::Ext2); });
    if (r.Skipped()) GTEST_SKIP() << r.text;
    EXPECT_TRUE(r.Ok()) << r.Describe();
}

// A file system that reserves blocks: a refused reservation must keep none of them.
TEST(SaveFaults, AFullExt4DiskKeepsTheOldBytesAndBlocksOfASaveInPlace) {
    testsupport::TempCwd cwd;
    const ChildResult r = RunInChild([&] { return SavesOnAFullDisk(cwd.Path() / "disk", FullDiskFolder::Ext4); });
    if (r.Skipped()) GTEST_SKIP() << r.text;
    EXPECT_TRUE(r.Ok()) << r.Describe();
}

TEST(SaveFaults, AFullTmpfsKeepsTheOldBytesAndPagesOfASaveInPlace) {
    testsupport::TempCwd cwd;
    const ChildResult r = RunInChild([&] { return SavesOnAFullDisk(cwd.Path() / "disk", FullDiskFolder::Tmpfs); });
    if (r.Skipped()) GTEST_SKIP() << r.text;
    EXPECT_TRUE(r.Ok()) << r.Describe();
}

// The same wherever nothing can be mounted (CI without loop devices, a user other than root).
TEST(SaveFaults, ADiskFullAtTheWriteOrAtTheFlushKeepsTheOldBytesOfASaveInPlace) {
    for (const auto way : {FullDiskFolder::FullAtTheWrite, FullDiskFolder::FullAtTheFlush}) {
        testsupport::TempCwd cwd;
        const ChildResult r = RunInChild([&] { return SavesOnAFullDisk(cwd.Path() / "disk", way); });
        EXPECT_TRUE(r.Ok()) << r.Describe();
    }
}

// The close of a window whose settings.txt (4,094 bytes) grows past its last block on a full
// disk that cannot reserve blocks: the error, the question, the file byte for byte as it was;
// once there is room, the next close saves. Where the cut-back fails, the 2 bytes that fitted its
// last block stay past the old ones and the error says the file could not be restored.
TEST(SaveFaults, AFullDiskThatCannotReserveBlocksAtCloseLeavesTheOldFileInPlace) {
    for (const bool cutBackFails : {false, true}) {
        testsupport::TempCwd cwd;
        const ChildResult r = RunInChild([&]() -> std::string {
            Checks check;
            const fs::path dir = cwd.Path() / "disk";
            auto disk = std::make_unique<FullDiskFolder>(dir, FullDiskFolder::Ext2);
            if (!disk->Make().empty()) {
                disk = std::make_unique<FullDiskFolder>(dir, FullDiskFolder::FullAtTheWrite);
                disk->Make();
            }
            testsupport::LayShippedFiles(dir);
            // Lines the close writes are empty, so that the file grows; line 0 makes it 4,094 bytes.
            auto lines = testsupport::DefaultSettingsLines();
            lines[39] = lines[40] = lines[41] = "";
            lines[0] += std::string(4094 - CrLf(lines).size(), '0');
            WriteFile(dir / "settings.txt", CrLf(lines));
            if (const std::string why = disk->HandOver({kFiles, kFiles + 5}); !why.empty()) return why;
            ::setenv("BRINDLEMOOR_REGISTRY", (dir / "registry.reg").c_str(), 1);
            (void)!::chdir(dir.c_str());
            auto form = ChangedWindow();
            disk->Fill(dir / "settings.txt");
            if (cutBackFails) vcl::TestInPlaceFullDisk.truncateError = EIO;
            CheckRefusedThenSaved(check, *form, dir, "No space left on device", [&] { disk->Empty(); }, cutBackFails);
            form.reset();
            std::printf("[ figures  ] settings.txt of 4094 bytes grown by the close to %ju bytes on %s: close refused "
                        "with the error and the question, %s; saved once there was room\n",
                        uintmax_t(fs::file_size(dir / "settings.txt")), disk->How(),
                        cutBackFails ? "its cut-back failing, the file left longer and the error saying so"
                                     : "the file kept byte for byte");
            std::fflush(stdout);
            return check.Result();
        });
        EXPECT_TRUE(r.Ok()) << r.Describe();
    }
}

}  // namespace
