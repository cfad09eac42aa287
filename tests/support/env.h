// Temporary folders, environment variables restored after a test, text files, and running a
// piece of a test as a user without the owner's rights.
#pragma once

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// A temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "brindlemoor-test.XXXXXX").string();
        path_ = ::mkdtemp(tmpl.data());
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Sets or removes environment variables and restores them when it goes.
class EnvGuard {
public:
    ~EnvGuard() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second)
                ::setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                ::unsetenv(it->first.c_str());
        }
    }
    void Set(const std::string& name, const std::string& value) {
        Save(name);
        ::setenv(name.c_str(), value.c_str(), 1);
    }
    void Unset(const std::string& name) {
        Save(name);
        ::unsetenv(name.c_str());
    }

private:
    void Save(const std::string& name) {
        const char* v = std::getenv(name.c_str());
        saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

inline void WriteText(const std::string& path, const std::string& text, mode_t mode = 0644) {
    {
        std::ofstream f(path, std::ios::binary | std::ios::trunc);
        f << text;
    }
    ::chmod(path.c_str(), mode);
}

inline std::string ReadText(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// What a child reported: its text (by convention "ok", "skip: why" or the failures, one per
// line) and how it ended.
struct ChildResult {
    std::string text;
    bool exited = false;
    int status = 0;  // exit code, or the signal that ended it
    bool Ok() const { return exited && status == 0 && text == "ok"; }
    bool Skipped() const { return exited && status == 0 && text.rfind("skip:", 0) == 0; }
    std::string Describe() const {
        return (exited ? "exit " + std::to_string(status) : "killed by signal " + std::to_string(status)) + ": " + text;
    }
};

// body runs in a forked child; its result is sent back through a pipe.
inline ChildResult RunInChild(const std::function<std::string()>& body) {
    int fds[2];
    if (::pipe(fds) != 0) return {"pipe failed", true, 1};
    const pid_t pid = ::fork();
    if (pid < 0) return {"fork failed", true, 1};
    if (pid == 0) {
        ::close(fds[0]);
        std::string out;
        try {
            out = body();
        } catch (const std::exception& e) {
            out = std::string("exception: ") + e.what();
        }
        for (size_t off = 0; off < out.size();) {
            const ssize_t n = ::write(fds[1], out.data() + off, out.size() - off);
            if (n <= 0) break;
            off += static_cast<size_t>(n);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    ChildResult r;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        r.text.append(buf, static_cast<size_t>(n));
    }
    ::close(fds[0]);
    int st = 0;
    ::waitpid(pid, &st, 0);
    r.exited = WIFEXITED(st);
    r.status = r.exited ? WEXITSTATUS(st) : WTERMSIG(st);
    return r;
}

// Runs fn in a child process as a user without the rights of the file owner: "nobody" when we
// are root (root may write any file), else ourselves, for whom a file without the owner's
// write bit is read-only. Gives fn's text.
inline std::string AsLimitedUser(const std::function<std::string()>& fn) {
    return RunInChild([&]() -> std::string {
               if (::geteuid() == 0 &&
                   (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
                   return "cannot drop privileges";
               return fn();
           })
        .text;
}

}  // namespace testsupport
