// Runs part of a test in a child process (its own mount namespace, resource limits or death
// must not touch the test process) and hands back what it reports.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace reliability {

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

// Collects failed checks inside a child.
class Checks {
public:
    void operator()(bool ok, const std::string& what) {
        if (!ok) failures_ += what + "\n";
    }
    std::string Result() const { return failures_.empty() ? "ok" : failures_; }

private:
    std::string failures_;
};

}  // namespace reliability
