// The spin message (WM_COPYDATA) on this platform: a Unix-domain socket owned by a window,
// in $XDG_RUNTIME_DIR (else a private 0700 folder under /tmp), named after the window
// caption, reachable only by the same user. A sender connects, writes the data bytes,
// shuts down its writing side and waits for the 4-byte answer (0) that the window sends
// once its handler has run.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

#include "vcl/classes.h"

namespace vcl {

// The folder of the sockets: $XDG_RUNTIME_DIR when it is a folder of ours that nobody else
// can write to, else /tmp/tallyfox-<uid> (which may not exist yet).
String MessageEndpointFolder();
// The socket path for a window caption: the folder, then "tallyfox-<caption>.sock" with every
// character of the caption but letters, digits, '.', '_' and '-' made a '_'.
String MessageEndpointPath(const String& caption);
// Checks that path is a real folder (no symlink) of this user with mode 0700; with create,
// makes it first when it is missing. On refusal, error gets the reason (empty when the
// folder is merely missing).
bool EnsurePrivateFolder(const String& path, bool create, String* error = nullptr);

class MessageEndpoint {
public:
    using Handler = std::function<void(const std::string& data)>;
    // Largest message taken; a sender writing more is dropped unhandled.
    static constexpr size_t kMaxMessageBytes = 64 * 1024;
    // How long one sender may take to deliver its bytes.
    static constexpr int kReadDeadlineMs = 2000;

    MessageEndpoint() = default;
    ~MessageEndpoint();
    MessageEndpoint(const MessageEndpoint&) = delete;
    MessageEndpoint& operator=(const MessageEndpoint&) = delete;

    // Opens the listening socket; false when it cannot (another live window holds it).
    bool Open(const String& caption, Handler handler);
    void Close();
    int Fd() const { return fd_; }
    const String& Path() const { return path_; }
    // Accepts and handles every sender waiting now (called when Fd() is readable). The
    // handler runs on the calling thread; it may itself run a loop that calls this again.
    void HandleReady();
    // Waits up to timeoutMs for a sender and takes it; true when one was taken.
    bool Poll(int timeoutMs);

private:
    int AcceptWaiting();
    void Serve(int client);
    int fd_ = -1;
    int lockFd_ = -1;  // held while open: a second window finds the lock taken
    ino_t ino_ = 0;    // of our socket file, so Close never unlinks another's
    String path_;
    Handler handler_;
};

// Sends data to the window with the caption; waits until it has been handled.
// Returns false (with a reason) when no such window runs or the exchange fails.
bool SendCopyData(const String& caption, const std::string& data, String* error = nullptr,
                  int timeoutMs = 30000);

}  // namespace vcl
