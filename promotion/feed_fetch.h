// The requests of a feed run, made off the window's thread so that the window never waits on
// the network. A worker thread makes them one after another through the window's own client
// (its cookies stay the window's); each answer comes back to the window's thread through
// Application->Post, in order, where the caller's handlers store it. A worker and a blocking
// client keep the requests exactly as they were (the same client, its time-outs, one request
// after another) and need from the platform no more than a post to the window's thread.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "vcl/http.h"

namespace promotion {

class FeedFetch {
public:
    // The body of addresses[index].
    using Step = std::function<void(size_t index, std::string body)>;
    // Once per list, after the last step: complete when every address gave its body.
    using End = std::function<void(bool complete)>;

    FeedFetch() = default;
    // Abandons a list in flight: its request ends at once and no handler runs any more. The
    // client must still exist.
    ~FeedFetch();
    FeedFetch(const FeedFetch&) = delete;
    FeedFetch& operator=(const FeedFetch&) = delete;

    // From Start until End has been called.
    bool Busy() const { return list_ != nullptr; }

    // Fetches the addresses (at least one) in order through `client`, which nothing else uses
    // meanwhile. The handlers run on the window's thread, each as a posted event; one that
    // throws ends the list. A list whose worker cannot be made ends at once, incomplete (End
    // runs before Start returns); one whose answer cannot be posted ends there, incomplete, as
    // if that request had failed. Not while Busy.
    void Start(vcl::TIdHTTP& client, std::vector<std::string> addresses, Step step, End end);

    // For tests, to make the platform fail: run just before the worker is made, and on the
    // worker before each post to the window's thread. What they throw counts as that step's
    // failure. Read at Start; empty in the programs.
    struct Faults {
        std::function<void()> beforeThreadStart;
        std::function<void()> beforePost;
    } TestFaults;

private:
    struct List;
    void Deliver(List& list, size_t index, std::optional<std::string> body);
    void Finish(bool complete);

    vcl::TIdHTTP* client_ = nullptr;
    std::thread worker_;
    std::shared_ptr<List> list_;  // the list in flight
};

}  // namespace promotion
