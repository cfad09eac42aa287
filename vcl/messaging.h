// The spin message (WM_COPYDATA) on this platform: a Unix-domain socket owned by a window,
// in $XDG_RUNTIME_DIR (else a private 0700 folder under /tmp), named after the window
// caption, reachable only by the same user. A sender connects, writes the data bytes,
// shuts down its writing side and waits for the 4-byte answer (0) that the window sends
// once its handler has run.
#pragma once

#include <functional>
#include <string>

#include "vcl/classes.h"

namespace vcl {

// The socket path for a window caption.
String MessageEndpointPath(const String& caption);

class MessageEndpoint {
public:
    using Handler = std::function<void(const std::string& data)>;
    MessageEndpoint() = default;
    ~MessageEndpoint();
    MessageEndpoint(const MessageEndpoint&) = delete;
    MessageEndpoint& operator=(const MessageEndpoint&) = delete;

    // Opens the listening socket; false when it cannot (another live window holds it).
    bool Open(const String& caption, Handler handler);
    void Close();
    int Fd() const { return fd_; }
    // Accepts and handles every sender waiting now (called when Fd() is readable).
    void HandleReady();
    // Waits up to timeoutMs for a sender and handles it; for headless use.
    bool Poll(int timeoutMs);

private:
    void Serve(int client);
    int fd_ = -1;
    String path_;
    Handler handler_;
};

// Sends data to the window with the caption; waits until it has been handled.
// Returns false (with a reason) when no such window runs or the exchange fails.
bool SendCopyData(const String& caption, const std::string& data, String* error = nullptr,
                  int timeoutMs = 30000);

}  // namespace vcl
