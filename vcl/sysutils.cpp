#include "vcl/sysutils.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <vector>

#include "vcl/dialog_text.h"

namespace vcl {

InPlaceFullDisk TestInPlaceFullDisk;

bool TryStrToInt(const String& s, int32_t& out) {
    size_t i = 0;
    bool neg = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
        neg = s[i] == '-';
        ++i;
    }
    if (i >= s.size()) return false;
    int64_t v = 0;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
        if (v > int64_t(INT32_MAX) + 1) return false;
    }
    if (neg) v = -v;
    if (v < INT32_MIN || v > INT32_MAX) return false;
    out = static_cast<int32_t>(v);
    return true;
}

int32_t StrToInt(const String& s) {
    int32_t v = 0;
    if (TryStrToInt(s, v)) return v;
    constexpr std::string_view tail = "' is not a valid integer value";
    // A long value is held by a short stand-in that the error box shows the same: copying a
    // value of hundreds of megabytes into the error (and the handler's copies of it) held the
    // window for seconds on every spin.
    constexpr size_t kWholeValueBytes = 1024;
    if (s.size() > kWholeValueBytes) {
        const std::string_view pieces[] = {"'", s, tail};
        throw EConvertError(ErrorTextStandIn(pieces));
    }
    String message;
    message.reserve(1 + s.size() + tail.size());
    message.append("'").append(s).append(tail);
    throw EConvertError(std::move(message));
}

String IntToStr(int64_t v) { return std::to_string(v); }

String SysErrorText(int err) {
    String t = std::strerror(err);
    while (!t.empty() && (t.back() == ' ' || t.back() == '.')) t.pop_back();
    return t;
}

namespace {

const char kCannotCreate[] = "Cannot create file";

// more: what the system's text leaves unsaid.
template <class E>
[[noreturn]] void RaiseFileError(const char* what, const String& path, int err, const char* more = "") {
    E e(String(what) + " \"" + path + "\". " + SysErrorText(err) + more);
    e.FileName = path;
    e.ErrorCode = err;
    throw e;
}

}  // namespace

void RaiseOpenError(const String& path, int err) { RaiseFileError<EFOpenError>("Cannot open file", path, err); }

void RaiseCreateError(const String& path, int err) { RaiseFileError<EFCreateError>(kCannotCreate, path, err); }

String NativePath(const String& winPath) {
    String p = winPath;
    for (char& c : p)
        if (c == '\\') c = '/';
    return p;
}

String GetCurrentDir() {
    std::error_code ec;
    auto p = std::filesystem::current_path(ec);
    return ec ? String() : p.string();
}

String ExpandFileName(const String& winPath) {
    String p = NativePath(winPath);
    if (!p.empty() && p[0] == '/') return p;
    String cwd = GetCurrentDir();
    if (!cwd.empty() && cwd.back() != '/') cwd += '/';
    return cwd + p;
}

String ExtractFilePath(const String& path) {
    const auto pos = path.find_last_of("/\\");
    return pos == String::npos ? String() : path.substr(0, pos + 1);
}

bool FileExists(const String& winPath) {
    struct stat st {};
    return ::stat(NativePath(winPath).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const String& winPath) {
    String p = NativePath(winPath);
    if (p.empty()) return false;
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool PathExists(const String& winPath) {
    struct stat st {};
    return ::lstat(NativePath(winPath).c_str(), &st) == 0 || (errno != ENOENT && errno != ENOTDIR);
}

bool CreateDir(const String& winPath) {
    String p = NativePath(winPath);
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return ::mkdir(p.c_str(), 0755) == 0;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

String HomeDir() {
    const char* h = std::getenv("HOME");
    String home = h && *h ? String(h) : String();
    if (home.empty())
        if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) home = pw->pw_dir;
    while (home.size() > 1 && home.back() == '/') home.pop_back();
    return home.empty() ? String("/") : home;
}

String JoinPath(const String& dir, const String& name) {
    return dir.empty() || dir.back() == '/' ? dir + name : dir + "/" + name;
}

String ExeDir() {
    std::vector<char> buf(4096);
    const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0) return GetCurrentDir() + "/";
    return ExtractFilePath(String(buf.data(), static_cast<size_t>(n)));
}

std::string ReadWholeFile(const String& winPath) {
    const String path = NativePath(winPath);
    // Opening a pipe without O_NONBLOCK waits for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) RaiseOpenError(ExpandFileName(winPath), errno);
    struct stat st {};
    int refusal = 0;
    if (::fstat(fd, &st) != 0)
        refusal = errno;
    else if (S_ISDIR(st.st_mode))
        refusal = EISDIR;
    else if (!S_ISREG(st.st_mode))
        refusal = ENOTSUP;
    if (refusal != 0) {
        ::close(fd);
        RaiseOpenError(ExpandFileName(winPath), refusal);
    }
    std::string data;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            ::close(fd);
            throw EReadError("Read error: " + SysErrorText(err));
        }
        data.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return data;
}

namespace {

const char kSavePrefix[] = ".~save.";

// The temporary file of a save: ".~save." and the six letters or digits mkstemp puts there.
bool IsSaveTempName(const char* name) {
    const size_t prefix = sizeof kSavePrefix - 1;
    if (std::strncmp(name, kSavePrefix, prefix) != 0) return false;
    size_t n = 0;
    for (const char* p = name + prefix; *p; ++p, ++n) {
        const char c = *p;
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    }
    return n == 6;
}

// The in-place save's calls that a full file system fails, with the test's fault in front. One
// per save: a fault deferred to a flush that never came (a save that is not durable) must not
// fail the next save.
class InPlaceCalls {
public:
    explicit InPlaceCalls(int fd) : fd_(fd) {}

    int Reserve(off_t at, off_t length) {
        if (TestInPlaceFullDisk.spaceEnd >= 0) {
            errno = EOPNOTSUPP;
            return -1;
        }
        return ::fallocate(fd_, FALLOC_FL_KEEP_SIZE, at, length);
    }

    ssize_t Pwrite(const char* data, size_t size, off_t at) {
        off_t end = TestInPlaceFullDisk.spaceEnd;
        if (end >= 0) {
            // A hole of a sparse file has no blocks either.
            struct stat st {};
            const off_t hole = ::lseek(fd_, at, SEEK_HOLE);
            if (hole >= 0 && ::fstat(fd_, &st) == 0 && hole < st.st_size) end = std::min(end, hole);
        }
        if (end >= 0 && at + static_cast<off_t>(size) > end) {
            if (TestInPlaceFullDisk.deferred) {
                spaceErrorPending_ = true;
            } else if (at >= end) {
                errno = ENOSPC;
                return -1;
            } else {
                size = static_cast<size_t>(end - at);
            }
        }
        return ::pwrite(fd_, data, size, at);
    }

    int Truncate(off_t length) {
        if (TestInPlaceFullDisk.truncateInterrupted > 0) {
            --TestInPlaceFullDisk.truncateInterrupted;
            errno = EINTR;
            return -1;
        }
        if (TestInPlaceFullDisk.truncateError != 0) {
            errno = TestInPlaceFullDisk.truncateError;
            return -1;
        }
        return ::ftruncate(fd_, length);
    }

    int Flush() {
        if (spaceErrorPending_) {
            spaceErrorPending_ = false;
            return ENOSPC;
        }
        return ::fsync(fd_) == 0 ? 0 : errno;
    }

private:
    int fd_;
    bool spaceErrorPending_ = false;  // a deferred fault's data went past the space
};

// Writes size bytes at offset at (through the in-place save's calls, if given); 0 or the errno of
// the failed write.
int WriteAll(int fd, const char* data, size_t size, off_t at, InPlaceCalls* inPlace = nullptr) {
    for (size_t done = 0; done < size;) {
        const off_t to = at + static_cast<off_t>(done);
        const ssize_t n = inPlace ? inPlace->Pwrite(data + done, size - done, to) : ::pwrite(fd, data + done, size - done, to);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        done += static_cast<size_t>(n);
    }
    return 0;
}

// Gives an in-place save every block it will write before any old byte changes: the part past
// the old end, and the holes of a sparse file that the overwrite would fill. Reserved where the
// file system can; else written (the new end, or zeros into a hole, which reads as zeros anyway)
// and flushed, as a full disk shows at the write (ext2) or only at the flush (NFS). 0 or the
// errno; blocks taken in a hole may stay, those past the old end are the caller's to free.
int MakeRoom(int fd, InPlaceCalls& calls, const std::string& bytes, off_t old) {
    static const char kZeros[65536] = {};
    const auto length = static_cast<off_t>(bytes.size());
    bool canReserve = true, unflushed = false;
    // [at, at + size): the new end written from data, or a hole (data null).
    auto room = [&](off_t at, off_t size, const char* data) {
        bool reserved = false;
        if (canReserve) {
            reserved = calls.Reserve(at, size) == 0;
            if (!reserved && errno != EOPNOTSUPP && errno != ENOSYS) return errno;
            canReserve = reserved;
        }
        unflushed = unflushed || !reserved;
        if (data) return WriteAll(fd, data, static_cast<size_t>(size), at, &calls);
        if (reserved) return 0;
        for (off_t done = 0; done < size;) {
            const auto n = static_cast<size_t>(std::min<off_t>(size - done, sizeof kZeros));
            if (const int err = WriteAll(fd, kZeros, n, at + done, &calls)) return err;
            done += static_cast<off_t>(n);
        }
        return 0;
    };
    if (length > old) {
        if (const int err = room(old, length - old, bytes.data() + old)) return err;
    }
    const off_t overwritten = std::min(old, length);
    for (off_t at = 0; at < overwritten;) {
        const off_t hole = ::lseek(fd, at, SEEK_HOLE);
        if (hole < 0 || hole >= overwritten) break;
        const off_t data = ::lseek(fd, hole, SEEK_DATA);  // none: the hole goes to the end
        const off_t end = data < 0 ? overwritten : std::min(data, overwritten);
        if (const int err = room(hole, end - hole, nullptr)) return err;
        at = end;
    }
    return unflushed ? calls.Flush() : 0;
}

// False, having changed nothing, when there is no plain file at path with one name that this
// user may write. All the blocks the save needs are had first: where they cannot be, the file
// goes back to its old length with no old byte changed.
bool WriteInPlace(const String& path, const String& full, const std::string& bytes, bool durable) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    // A second name (a backup's hard link) would get the new bytes too.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink > 1) {
        ::close(fd);
        return false;
    }
    auto fail = [&](int err, const char* more = "") {
        ::close(fd);
        RaiseFileError<EFCreateError>(kCannotCreate, full, err, more);
    };
    const off_t old = st.st_size;
    const auto length = static_cast<off_t>(bytes.size());
    InPlaceCalls calls(fd);
    if (const int err = MakeRoom(fd, calls, bytes, old)) {
        // Back to the old length, which also frees the blocks taken past it (ext4 keeps what a
        // refused reservation could take), as the next file's save may need them.
        int cut = 0;
        if (length > old) {
            while ((cut = calls.Truncate(old)) != 0 && errno == EINTR) {
            }
        }
        // Where the file still holds more than its old bytes, the player must know.
        if (cut != 0 && (::fstat(fd, &st) != 0 || st.st_size != old))
            fail(err, ". The file could not be restored to what it held");
        fail(err);
    }
    if (const int err = WriteAll(fd, bytes.data(), static_cast<size_t>(std::min(old, length)), 0, &calls)) fail(err);
    if (length < old && ::ftruncate(fd, length) != 0) fail(errno);
    if (durable) {
        if (const int err = calls.Flush()) fail(err);
    }
    if (::close(fd) != 0) RaiseCreateError(full, errno);
    return true;
}

}  // namespace

void WriteFileAtomic(const String& winPath, const std::string& bytes, bool durable) {
    const String path = NativePath(winPath);
    const String full = ExpandFileName(winPath);
    String dir = ExtractFilePath(path);
    if (dir.empty()) dir = "./";
    const String tmpl = dir + kSavePrefix + "XXXXXX";
    int fd = -1;
    String tmp;
    // The temporary file is locked for as long as it exists, so that a start removing those of
    // killed saves leaves it alone; one removed in the instant before the lock is made anew.
    for (int attempt = 1;; ++attempt) {
        std::vector<char> name(tmpl.begin(), tmpl.end());
        name.push_back('\0');
        fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0) {
            const int err = errno;
            // The folder refuses new files; the file itself may still take the new text.
            if ((err == EACCES || err == EPERM) && WriteInPlace(path, full, bytes, durable)) return;
            RaiseCreateError(full, err);
        }
        tmp = name.data();
        ::flock(fd, LOCK_EX);
        struct stat own {};
        if (attempt == 3 || ::fstat(fd, &own) != 0 || own.st_nlink > 0) break;
        ::close(fd);
    }
    // A second descriptor keeps the lock after the first is closed and checked.
    const int lock = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    auto fail = [&](int err, bool open) {
        if (open) ::close(fd);
        ::unlink(tmp.c_str());
        if (lock >= 0) ::close(lock);
        RaiseCreateError(full, err);
    };
    if (const int err = WriteAll(fd, bytes.data(), bytes.size(), 0)) fail(err, true);
    // Keep the mode an existing file had; a new file gets the usual 0644.
    struct stat st {};
    ::fchmod(fd, ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644);
    if (durable && ::fsync(fd) != 0) fail(errno, true);
    if (::close(fd) != 0) fail(errno, false);
    if (::rename(tmp.c_str(), path.c_str()) != 0) fail(errno, false);
    if (lock >= 0) ::close(lock);
}

int RemoveStaleSaveFiles(const String& winFolder) {
    String folder = NativePath(winFolder);
    if (folder.empty()) folder = ".";
    const int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    if (dfd < 0) return 0;
    DIR* d = ::fdopendir(dfd);
    if (!d) {
        ::close(dfd);
        return 0;
    }
    const uid_t me = ::geteuid();
    int removed = 0;
    while (const dirent* e = ::readdir(d)) {
        if (!IsSaveTempName(e->d_name)) continue;
        struct stat named {};
        if (::fstatat(dfd, e->d_name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode) ||
            named.st_uid != me)
            continue;
        const int fd = ::openat(dfd, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            // Unreadable (the mode of a file saved without read rights): nothing can be holding
            // it but a save in its last instant; it is stale.
            if (errno == EACCES && ::unlinkat(dfd, e->d_name, 0) == 0) ++removed;
            continue;
        }
        struct stat held {}, again {};
        // Not held by a running save, and still the file the name leads to (a save that just
        // ended has renamed it away).
        if (::fstat(fd, &held) == 0 && held.st_ino == named.st_ino && held.st_dev == named.st_dev &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstatat(dfd, e->d_name, &again, AT_SYMLINK_NOFOLLOW) == 0 &&
            again.st_ino == held.st_ino && again.st_dev == held.st_dev && ::unlinkat(dfd, e->d_name, 0) == 0)
            ++removed;
        ::close(fd);
    }
    ::closedir(d);
    return removed;
}

}  // namespace vcl
