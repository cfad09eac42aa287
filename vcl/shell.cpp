#include "vcl/shell.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "vcl/forms.h"

extern char** environ;

namespace vcl {

namespace {

// The file exec should run: a name without a slash is looked up in PATH, a relative path is
// taken from our current folder (the child changes folder before exec). Empty when none.
String ResolveProgram(const String& program) {
    if (program.empty()) return {};
    if (program.find('/') != String::npos)
        return program[0] == '/' ? program : JoinPath(GetCurrentDir(), program);
    const char* env = std::getenv("PATH");
    const String path = env && *env ? env : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    for (;;) {
        const size_t colon = path.find(':', start);
        String dir = path.substr(start, colon == String::npos ? String::npos : colon - start);
        if (dir.empty()) dir = ".";
        const String candidate = JoinPath(dir, program);
        struct stat st {};
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0)
            return candidate[0] == '/' ? candidate : JoinPath(GetCurrentDir(), candidate);
        if (colon == String::npos) return {};
        start = colon + 1;
    }
}

struct SpawnOptions {
    String dir;          // working folder; empty: ours
    bool detach = false; // started through a second fork, so nobody has to wait for it
    int stdoutFd = -1;
};

// Starts argv[0] with its arguments, never through a shell. Returns the child's pid (0 when
// detached) or -1 with the reason in `err`, also when exec fails in the child: a close-on-exec
// pipe carries the child's errno back and closes silently when exec succeeds.
pid_t Spawn(const std::vector<String>& argv, const SpawnOptions& o, int& err) {
    err = 0;
    const String program = argv.empty() ? String() : ResolveProgram(argv[0]);
    if (program.empty()) {
        err = ENOENT;
        return -1;
    }
    // Everything the child needs is made before the fork: after it only async-signal-safe calls.
    std::vector<char*> args;
    for (const String& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const char* dir = o.dir.empty() ? nullptr : o.dir.c_str();

    int status[2];
    if (::pipe2(status, O_CLOEXEC) != 0) {
        err = errno;
        return -1;
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        err = errno;
        ::close(status[0]);
        ::close(status[1]);
        return -1;
    }
    if (pid == 0) {
        auto fail = [&](int e) {
            [[maybe_unused]] ssize_t n = ::write(status[1], &e, sizeof e);
            ::_exit(127);
        };
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::signal(SIGPIPE, SIG_DFL);
        if (o.stdoutFd >= 0 && ::dup2(o.stdoutFd, STDOUT_FILENO) < 0) fail(errno);
#ifdef CLOSE_RANGE_CLOEXEC
        ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
#endif
        if (o.detach) {
            ::setsid();
            const pid_t grandchild = ::fork();
            if (grandchild < 0) fail(errno);
            if (grandchild > 0) ::_exit(0);
        }
        if (dir && ::chdir(dir) != 0) fail(errno);
        ::execve(program.c_str(), args.data(), environ);
        fail(errno);
    }
    ::close(status[1]);
    int childErr = 0;
    ssize_t n;
    do {
        n = ::read(status[0], &childErr, sizeof childErr);
    } while (n < 0 && errno == EINTR);
    ::close(status[0]);
    const bool started = n == 0;
    if (o.detach || !started) {
        // The middle child (or a child that failed) ends at once.
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    if (!started) {
        err = n == static_cast<ssize_t>(sizeof childErr) ? childErr : EIO;
        return -1;
    }
    return o.detach ? 0 : pid;
}

int WaitFor(pid_t pid) {
    int st = 0;
    while (::waitpid(pid, &st, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return st;
}

// Runs a program and gives its standard output; false when it cannot run or does not succeed.
bool Capture(const std::vector<String>& argv, String& out) {
    out.clear();
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    SpawnOptions o;
    o.stdoutFd = fds[1];
    int err = 0;
    const pid_t pid = Spawn(argv, o, err);
    ::close(fds[1]);
    if (pid < 0) {
        ::close(fds[0]);
        return false;
    }
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    ::close(fds[0]);
    const int st = WaitFor(pid);
    return st >= 0 && WIFEXITED(st) && WEXITSTATUS(st) == 0;
}

// The opener of addresses: the first program of $BROWSER (a colon-separated list whose entries
// may hold arguments and a %s for the address), else xdg-open.
std::vector<String> OpenerCommand(const String& target) {
    std::vector<String> words;
    const char* env = std::getenv("BROWSER");
    String entries = env ? env : "";
    size_t start = 0;
    while (words.empty() && start < entries.size()) {
        const size_t colon = entries.find(':', start);
        const String entry = entries.substr(start, colon == String::npos ? String::npos : colon - start);
        start = colon == String::npos ? entries.size() : colon + 1;
        String word;
        for (char c : entry + ' ') {
            if (IsBlank(c)) {
                if (!word.empty()) words.push_back(word);
                word.clear();
            } else {
                word += c;
            }
        }
    }
    if (words.empty()) return {"xdg-open", target};
    bool placed = false;
    for (size_t i = 1; i < words.size(); ++i) {
        String w;
        for (size_t k = 0; k < words[i].size(); ++k) {
            if (words[i].compare(k, 2, "%s") == 0) {
                w += target;
                ++k;
                placed = true;
            } else {
                w += words[i][k];
            }
        }
        words[i] = w;
    }
    if (!placed) words.push_back(target);
    return words;
}

// Copies source over target through a temporary file in the target's folder; 0 or an errno.
int CopyReplacing(const String& source, const String& target) {
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return errno;
    struct stat st {};
    if (::fstat(in, &st) != 0 || S_ISDIR(st.st_mode)) {
        const int e = S_ISDIR(st.st_mode) ? EISDIR : errno;
        ::close(in);
        return e;
    }
    const size_t slash = target.find_last_of('/');
    const String dir = slash == String::npos ? String("./") : target.substr(0, slash + 1);
    String tmpl = dir + ".~copy.XXXXXX";
    const int out = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (out < 0) {
        const int e = errno;
        ::close(in);
        return e;
    }
    auto fail = [&](int e) {
        ::close(in);
        if (out >= 0) ::close(out);
        ::unlink(tmpl.c_str());
        return e;
    };
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(errno);
        if (n == 0) break;
        for (ssize_t off = 0; off < n;) {
            const ssize_t w = ::write(out, buf + off, static_cast<size_t>(n - off));
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) return fail(errno);
            off += w;
        }
    }
    // The copy keeps the source's permissions, the executable bit among them.
    if (::fchmod(out, st.st_mode & 0777) != 0) return fail(errno);
    if (::close(out) != 0) {
        const int e = errno;
        ::close(in);
        ::unlink(tmpl.c_str());
        return e;
    }
    ::close(in);
    if (::rename(tmpl.c_str(), target.c_str()) != 0) {
        const int e = errno;
        ::unlink(tmpl.c_str());
        return e;
    }
    return 0;
}

// A value of a desktop entry as a string: backslash, line breaks and tabs escaped, and a
// leading blank kept.
String EntryValue(const String& s) {
    String v;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '\\') v += "\\\\";
        else if (c == '\n') v += "\\n";
        else if (c == '\r') v += "\\r";
        else if (c == '\t') v += "\\t";
        else if (c == ' ' && i == 0) v += "\\s";
        else v += c;
    }
    return v;
}

// One argument of an Exec line: quoted, with ", `, $ and \ escaped inside the quotes and % as %%.
String ExecArgument(const String& arg) {
    String q = "\"";
    for (char c : arg) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') q += '\\';
        if (c == '%') q += '%';
        q += c;
    }
    return q + '"';
}

}  // namespace

String LauncherExec(const String& program) {
    return EntryValue("/bin/sh -c " + ExecArgument("exec \"$0\"") + " " + ExecArgument(program));
}

std::vector<String>& OpenedLog() {
    static std::vector<String> log;
    return log;
}

bool ShellOpen(const String& target) {
    OpenedLog().push_back(target);
    SpawnOptions o;
    o.detach = true;
    int err = 0;
    return Spawn(OpenerCommand(target), o, err) >= 0;
}

bool ShellRun(const String& program, const String& workingDir) {
    SpawnOptions o;
    o.dir = NativePath(workingDir);
    o.detach = true;
    int err = 0;
    return Spawn({NativePath(program)}, o, err) >= 0;
}

bool RunProgram(const std::vector<String>& argv, const String& workingDir, bool wait) {
    if (argv.empty() || argv[0].empty()) return false;
    SpawnOptions o;
    o.dir = workingDir;
    o.detach = !wait;
    int err = 0;
    const pid_t pid = Spawn(argv, o, err);
    if (pid < 0) return false;
    if (wait) WaitFor(pid);
    return true;
}

bool ShellCopyFile(const String& source, const String& target) {
    const String src = NativePath(source);
    const int err = CopyReplacing(src, NativePath(target));
    if (err == 0) return true;
    DialogRequest box;
    box.Title = "Error Copying File or Folder";
    box.Text = "Cannot copy " + src.substr(src.find_last_of('/') + 1) + ": " + SysErrorText(err) + ".";
    box.Type = TMsgDlgType::mtError;
    box.Buttons = {mrOk};
    box.DefaultButton = mrOk;
    box.CancelResult = mrOk;
    ShowDialog(box);
    return false;
}

String DesktopDir() {
    const String home = HomeDir();
    String dir;
    if (Capture({"xdg-user-dir", "DESKTOP"}, dir)) {
        while (!dir.empty() && (dir.back() == '\n' || dir.back() == '\r')) dir.pop_back();
        while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
        // xdg-user-dir gives the home folder itself when the desktop is switched off.
        if (!dir.empty() && dir[0] == '/' && dir != home) return dir;
    }
    return JoinPath(home, "Desktop");
}

String CreateDesktopShortcut(const String& target, const String& description,
                             const String& workingDir) {
    if (!FileExists(target)) throw Exception("Cannot create shortcut. Target file does not exist");
    const String desktop = DesktopDir();
    String name = description;
    for (char& c : name)
        if (c == '/' || c == '\\' || c == '\0') c = '_';
    const String file = JoinPath(desktop, name + ".desktop");

    String text = "[Desktop Entry]\nType=Application\nName=" + EntryValue(description) + "\n";
    text += "Exec=" + LauncherExec(ExpandFileName(target)) + "\n";
    if (!workingDir.empty()) text += "Path=" + EntryValue(ExpandFileName(workingDir)) + "\n";
    text += "Terminal=false\n";

    // As with the shell's links, a save that fails is not reported.
    std::error_code ec;
    std::filesystem::create_directories(desktop, ec);
    try {
        WriteFileAtomic(file, text);
        ::chmod(file.c_str(), 0755);
    } catch (const EInOutError&) {
    }
    return file;
}

}  // namespace vcl
