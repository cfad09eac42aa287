// Drives the feed of a headless main window: its requests run on a thread of their own and
// their answers wait for the window's thread, so a test handles the window's events until the
// run has ended.
#pragma once

#include <chrono>
#include <stdexcept>
#include <thread>

#include "tracker/form1.h"
#include "vcl/forms.h"

namespace testsupport {

// Handles the window's events until `done` holds; false when `limit` passed first.
template <class Pred>
bool PumpUntil(Pred done, std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        vcl::Application->ProcessMessages();
    }
    return true;
}

// Handles the window's events until no feed run is in flight; a run that does not end throws.
inline void FinishFeedRun(tracker::TForm1& form) {
    if (!PumpUntil([&] { return !form.FeedRequests.Busy(); })) throw std::runtime_error("the feed run did not end");
}

// One tick of the feed timer and the run it starts, to its end.
inline void RunFeed(tracker::TForm1& form) {
    form.Timer2->Fire();
    FinishFeedRun(form);
}

}  // namespace testsupport
