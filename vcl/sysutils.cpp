#include "vcl/sysutils.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

namespace vcl {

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
    if (!TryStrToInt(s, v)) throw EConvertError("'" + s + "' is not a valid integer value");
    return v;
}

String IntToStr(int64_t v) { return std::to_string(v); }

String SysErrorText(int err) {
    String t = std::strerror(err);
    while (!t.empty() && (t.back() == ' ' || t.back() == '.')) t.pop_back();
    return t;
}

void RaiseOpenError(const String& path, int err) {
    throw EFOpenError("Cannot open file \"" + path + "\". " + SysErrorText(err));
}

void RaiseCreateError(const String& path, int err) {
    throw EFCreateError("Cannot create file \"" + path + "\". " + SysErrorText(err));
}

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

void WriteFileAtomic(const String& winPath, const std::string& bytes, bool durable) {
    const String path = NativePath(winPath);
    const String full = ExpandFileName(winPath);
    String dir = ExtractFilePath(path);
    if (dir.empty()) dir = "./";
    String tmpl = dir + ".~save.XXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0) RaiseCreateError(full, errno);
    const String tmp(name.data());
    auto fail = [&](int err) {
        ::close(fd);
        ::unlink(tmp.c_str());
        RaiseCreateError(full, err);
    };
    // Keep the mode an existing file had; a new file gets the usual 0644.
    struct stat st {};
    ::fchmod(fd, ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644);
    size_t off = 0;
    while (off < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + off, bytes.size() - off);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail(errno);
        }
        off += static_cast<size_t>(n);
    }
    if (durable && ::fsync(fd) != 0) fail(errno);
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(tmp.c_str());
        RaiseCreateError(full, err);
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        const int err = errno;
        ::unlink(tmp.c_str());
        RaiseCreateError(full, err);
    }
}

}  // namespace vcl
