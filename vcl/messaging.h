// The spin message (WM_COPYDATA) on this platform: a Unix-domain socket owned by a window,
// in $XDG_RUNTIME_DIR (else a private 0700 folder under /tmp), named after the window
// caption and the display it is on, reachable only by the same user. A sender connects,
// writes the data bytes, shuts down its writing side and waits for the 4-byte answer (0) that
// the window sends once its handler has run. The window reads every sender as its bytes
// arrive and never waits for one.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vcl/classes.h"

namespace vcl {

// The folder of the sockets: $XDG_RUNTIME_DIR when it is a folder of ours that nobody else
// can write to, else /tmp/tallyfox-<uid> (which may not exist yet).
String MessageEndpointFolder();
// The display of this environment: $DISPLAY, else $WAYLAND_DISPLAY, else empty.
String MessageEndpointDisplay();
// The socket path for a window caption on the display of this environment: the folder, then
// "tallyfox-<caption>@<display>.sock" ("tallyfox-<caption>.sock" without a display), with every
// character of caption and display but letters, digits, '.', '_' and '-' made a '_'.
String MessageEndpointPath(const String& caption);
// Checks that path is a real folder (no symlink) of this user with mode 0700; with create,
// makes it first when it is missing. On refusal, error gets the reason (empty when the
// folder is merely missing).
bool EnsurePrivateFolder(const String& path, bool create, String* error = nullptr);

// The window's side. It does its work only when driven: by HandleReady whenever Fd() is
// readable (an event loop's notifier), or by Poll.
class MessageEndpoint {
public:
    using Handler = std::function<void(const std::string& data)>;
    // Most bytes of a message kept: a longer one is handled as its first kMaxMessageBytes, the
    // rest read and let go, so a sender of any length is answered in bounded memory.
    static constexpr size_t kMaxMessageBytes = 64 * 1024;
    // Most bytes read from one sender in one call.
    static constexpr size_t kMaxReadPerCall = 1024 * 1024;
    // How long one sender may take, from its connection to the end of its bytes.
    static constexpr int kReadDeadlineMs = 2000;
    // Senders read at one time; one more drops the oldest of them.
    static constexpr size_t kMaxSenders = 64;
    // How often an endpoint held by another window tries to take it over.
    static constexpr int kTakeOverRetryMs = 250;

    explicit MessageEndpoint(int readDeadlineMs = kReadDeadlineMs) : readDeadlineMs_(readDeadlineMs) {}
    ~MessageEndpoint();
    MessageEndpoint(const MessageEndpoint&) = delete;
    MessageEndpoint& operator=(const MessageEndpoint&) = delete;

    // Opens the endpoint of the caption on the display of this environment; true when this
    // one holds it now. Otherwise (another live window holds it, or it cannot be made now)
    // it stands by and tries again every kTakeOverRetryMs while it is driven, so that it
    // takes over once that window ends.
    bool Open(const String& caption, Handler handler);
    void Close();
    bool Holding() const { return listen_ >= 0; }
    // Readable whenever there is work for HandleReady; the same descriptor from Open to
    // Close (-1 when closed).
    int Fd() const { return epoll_; }
    // The socket's path while holding, else empty.
    const String& Path() const { return path_; }
    // Does what is ready without waiting: takes new senders, reads the bytes that arrived,
    // drops senders past their deadline, tries a take-over that is due, and handles the
    // complete messages, up to kMaxSenders of them (what is left stays ready). The handler runs
    // on the calling thread and may itself run a loop that calls this again; each sender is
    // answered once the handler has returned.
    void HandleReady();
    // Waits up to timeoutMs for work and does it; true when there was some.
    bool Poll(int timeoutMs);

private:
    using Clock = std::chrono::steady_clock;
    struct Sender {
        int fd;
        Clock::time_point deadline;
        std::string data;
    };

    // Does what is ready up to the first complete message and handles that; true when it
    // handled one and this endpoint is still open.
    bool HandleOne();
    bool TryTakeOver();
    // These two return true when a message was handled: the caller then returns at once,
    // since the handler may have changed everything.
    bool Accept();
    // Reads what the sender has sent; handles its message once complete.
    bool Serve(size_t index);
    void Drop(size_t index);
    void DropExpired();
    void ArmTimer();
    // Takes the sender out, runs the handler and answers.
    void Finish(size_t index);

    int readDeadlineMs_;
    int epoll_ = -1;
    int timer_ = -1;   // the next deadline or take-over try
    int listen_ = -1;  // while holding
    int lockFd_ = -1;  // held while holding: another window finds the lock taken
    ino_t ino_ = 0;    // of our socket file, so Close never unlinks another's
    String target_;    // the socket's path, held or not
    String path_;
    Handler handler_;
    std::vector<Sender> senders_;  // in the order taken, so the first has the nearest deadline
    std::shared_ptr<bool> open_ = std::make_shared<bool>(true);  // false once closed
};

// Sends data to the window with the caption on the display of this environment and waits,
// as long as that window's process lives, until it has been handled. Returns false (with a
// reason) when no such window runs or the window ends the exchange without answering.
bool SendCopyData(const String& caption, const std::string& data, String* error = nullptr);

}  // namespace vcl
