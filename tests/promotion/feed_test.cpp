// The promotion feed against a loopback feed server: complete runs, failing runs, the HTTP
// client's manners and the arrangement of the promotion row.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "promo_fixture.h"

namespace {

using namespace promotest;

// Timer2's interval in milliseconds before any complete run; a failed run leaves it as it is, a
// complete run sets kTwentyMinutes, and a failed run after that keeps the twenty minutes.
constexpr int kTenSeconds = 10000;
constexpr int kTwentyMinutes = 1200000;

// The captions hold a line break, an empty string and a trailing blank, so the checks show that
// captions are stored and shown exactly as served, with nothing trimmed or skipped.
const std::vector<std::string> kCaptions = {"Varnel now", "Two\r\nlines", "", "Fourth "};

// --- complete runs ------------------------------------------------------------------------------

enum class Captions { Fetched, OwnHosts, Qormandy };

// The expected row after one complete run: the three flags and the three tops hold for all four
// slots, and captions chooses which list the text links must show.
struct ArrangeCase {
    std::string mode;
    bool compact;
    bool links, flash, gif;  // all four of each kind
    int linkTop, flashTop, gifTop;
    Captions captions;
};

// Builds the trace label with the carriage return and line feed written out, so mode "1\r\n" is
// reported on one line as mode "1\\r\\n".
std::string Name(const ArrangeCase& c) {
    std::string m;
    for (char ch : c.mode) m += (ch == '\r' ? std::string("\\r") : ch == '\n' ? std::string("\\n") : std::string(1, ch));
    return "mode \"" + m + "\", compactness " + (c.compact ? "on" : "off");
}

TEST_F(PromoTest, ACompleteRunArrangesTheRowByModeAndCompactness) {
    // Read across: mode "0" hides everything at tops 808/700/700; with compactness off, "1" and
    // "3" show the Flash banners at 526 and "2" shows the GIF banners at 536; with it on, each of
    // them shows the text links instead, with own hosts, Qormandy's host or the fetched captions.
    const ArrangeCase cases[] = {
        {"0", false, false, false, false, 808, 700, 700, Captions::Fetched},
        {"0", true, false, false, false, 808, 700, 700, Captions::Fetched},
        {"1", false, false, true, false, 528, 526, 700, Captions::OwnHosts},
        {"1", true, true, false, false, 528, 526, 700, Captions::OwnHosts},
        {"2", false, false, false, true, 528, 700, 536, Captions::Fetched},
        {"2", true, true, false, false, 528, 700, 536, Captions::Qormandy},
        {"3", false, false, true, false, 528, 526, 700, Captions::OwnHosts},
        {"3", true, true, false, false, 528, 526, 700, Captions::Fetched},
        // A mode with a line break matches none: the start-up's arrangement stays.
        {"1\r\n", false, false, false, false, 808, 700, 700, Captions::Fetched},
        {"1\r\n", true, false, false, false, 808, 700, 700, Captions::Fetched},
        {" 2", false, false, false, false, 808, 700, 700, Captions::Fetched},
    };
    // Each case gets its own Create(), its own compactness press and its own run, and every
    // expectation is checked under that case's trace.
    for (const auto& c : cases) {
        SCOPED_TRACE(Name(c));
        Create();
        // The switch is pressed before the run, so the run has to arrange the row for the compact
        // state; the ASSERT confirms that one press turns Compactness from 0 to 1.
        if (c.compact) PressCompactness();
        ASSERT_EQ(form->Compactness, c.compact ? 1 : 0);
        Serve(c.mode, kCaptions);
        Tick();

        // The mode is stored verbatim, line break or leading blank included, even when it matches
        // no arrangement.
        EXPECT_EQ(form->Feed.Mode, c.mode);
        // A complete run sets the twenty-minute interval even when its mode matches nothing.
        EXPECT_EQ(form->Timer2->Interval(), kTwentyMinutes);
        for (int s = 1; s <= 4; ++s) {
            SCOPED_TRACE("slot " + std::to_string(s));
            const size_t i = size_t(s - 1);
            EXPECT_EQ(form->Feed.LinkCaption[i], kCaptions[i]);
            EXPECT_EQ(form->Feed.BannerSelector[i], std::to_string(s));
            EXPECT_EQ(form->Feed.ShowFlag[i], "1");
            EXPECT_EQ(form->TextLink(s)->Visible(), c.links);
            EXPECT_EQ(form->FlashBanner(s)->Visible(), c.flash);
            EXPECT_EQ(form->GifBanner(s)->Visible(), c.gif);
            EXPECT_EQ(form->TextLink(s)->Top(), c.linkTop);
            EXPECT_EQ(form->FlashBanner(s)->Top(), c.flashTop);
            EXPECT_EQ(form->GifBanner(s)->Top(), c.gifTop);
            // Fetched uses the served caption of the slot, OwnHosts the slot's fixed host name,
            // and Qormandy the same host for all four slots.
            const std::string caption = c.captions == Captions::Fetched  ? kCaptions[i]
                                        : c.captions == Captions::OwnHosts ? kOwnHosts[i]
                                                                           : kQormandy;
            EXPECT_EQ(form->TextLink(s)->Caption(), caption);
        }
    }
    // Checked once after all the cases: no case raised any dialog.
    EXPECT_TRUE(dialogs.Dialogs().empty());
}

// Runs on the fixture's single window, so each run has to undo what the run before it arranged.
TEST_F(PromoTest, ALaterCompleteRunRearrangesTheRow) {
    Serve("1");
    Tick();
    ASSERT_TRUE(form->FlashBanner(3)->Visible());

    // Mode "2" after "1" hides the Flash banners again and returns them to 700 while the GIF
    // banners come up at 536.
    Serve("2");
    Tick();
    for (int s = 1; s <= 4; ++s) {
        EXPECT_FALSE(form->FlashBanner(s)->Visible());
        EXPECT_EQ(form->FlashBanner(s)->Top(), 700);
        EXPECT_TRUE(form->GifBanner(s)->Visible());
        EXPECT_EQ(form->GifBanner(s)->Top(), 536);
    }

    // Mode "0" hides all twelve controls and puts back the start-up tops 808/700/700.
    Serve("0");
    Tick();
    for (int s = 1; s <= 4; ++s) {
        EXPECT_FALSE(form->TextLink(s)->Visible());
        EXPECT_FALSE(form->FlashBanner(s)->Visible());
        EXPECT_FALSE(form->GifBanner(s)->Visible());
        EXPECT_EQ(form->TextLink(s)->Top(), 808);
        EXPECT_EQ(form->FlashBanner(s)->Top(), 700);
        EXPECT_EQ(form->GifBanner(s)->Top(), 700);
    }
    EXPECT_EQ(form->Timer2->Interval(), kTwentyMinutes);
}

// In mode "3" the selector picks slot s's movie; a selector that maps to no movie leaves the
// slot's earlier movie, as "8" in slot 2 and "" in slot 3 show.
TEST_F(PromoTest, ModeThreeSetsTheMoviesBySelectorInBothCompactnessStates) {
    const std::string pf = "/opt/pf\\Brindlemoor\\pics\\";
    const std::vector<std::string> selectors = {"5", "8", "", "7"};
    for (bool compact : {false, true}) {
        SCOPED_TRACE(compact ? "compactness on" : "compactness off");
        Create();
        if (compact) PressCompactness();
        const Row before = Snapshot();
        // The start-up movie of slot 2 is asserted, so the "8" case below compares against a known
        // value.
        ASSERT_EQ(before.movie[1], pf + "_tresmond.swf");
        Serve("3", {"C1", "C2", "C3", "C4"}, selectors);
        Tick();
        EXPECT_EQ(form->FlashBanner(1)->Movie(), pf + "qorm1.swf");
        EXPECT_EQ(form->FlashBanner(2)->Movie(), pf + "_tresmond.swf");  // "8" means nothing
        EXPECT_EQ(form->FlashBanner(3)->Movie(), pf + "_fallow.swf");    // nor does empty
        EXPECT_EQ(form->FlashBanner(4)->Movie(), pf + "qorm3.swf");
    }
}

// A mode other than "3" leaves the movies alone: with mode "1" and selector "5", slot 1 keeps its
// start-up _varnel.swf.
TEST_F(PromoTest, EverySelectorPicksItsMovieAndOtherModesLeaveTheMovies) {
    const std::string pf = "/opt/pf\\Brindlemoor\\pics\\";
    Serve("1", {"a", "b", "c", "d"}, {"5", "6", "7", "5"});
    Tick();
    EXPECT_EQ(form->FlashBanner(1)->Movie(), pf + "_varnel.swf");

    const std::string movies[7] = {"_varnel.swf", "_tresmond.swf", "_fallow.swf", "_corbelle.swf",
                                   "qorm1.swf",   "qorm2.swf",     "qorm3.swf"};
    // Selectors "1" to "7" map in order onto movies, e.g. "6" gives qorm2.swf; the other slots get
    // "5" and qorm1.swf.
    for (int sel = 1; sel <= 7; ++sel) {
        Serve("3", {"a", "b", "c", "d"}, {std::to_string(sel), "5", "5", "5"});
        Tick();
        EXPECT_EQ(form->FlashBanner(1)->Movie(), pf + movies[sel - 1]) << sel;
    }
    // The Program Files folder is read again for each movie.
    WriteFile(cwd.Path() / "registry.reg", RegistryText("\"ProgramFilesDir\"=\"/srv/other\""));
    // Selectors must match exactly: "1\r\n" and "01" change nothing, so slots 3 and 4 keep
    // qorm1.swf from the last loop under the old folder, while "6" and "1" pick up the new folder.
    Serve("3", {"a", "b", "c", "d"}, {"6", "1", "1\r\n", "01"});
    Tick();
    EXPECT_EQ(form->FlashBanner(1)->Movie(), "/srv/other\\Brindlemoor\\pics\\qorm2.swf");
    EXPECT_EQ(form->FlashBanner(2)->Movie(), "/srv/other\\Brindlemoor\\pics\\_varnel.swf");
    EXPECT_EQ(form->FlashBanner(3)->Movie(), pf + "qorm1.swf");
    EXPECT_EQ(form->FlashBanner(4)->Movie(), pf + "qorm1.swf");
}

// A movie that cannot be set (the registry value is not a string) is an error outside the
// feed's guard: the window's error box shows it, after the captions, the interval and the
// visibility were already applied.
TEST_F(PromoTest, AnErrorWhileArrangingReachesTheErrorBox) {
    // The value is written as a dword, not a string, so building the movie path fails.
    WriteFile(cwd.Path() / "registry.reg", RegistryText("\"ProgramFilesDir\"=dword:00000001"));
    Serve("3", kCaptions, {"5", "5", "5", "5"});
    Tick();
    // The ASSERT stops the test here if the failure came out with any other text or not at all.
    ASSERT_EQ(dialogs.Errors(), std::vector<std::string>{"Invalid data type for 'ProgramFilesDir'."});
    // Everything before the movie step was applied: the interval, the own-host caption and the
    // Flash banner shown at 526, while the movie stays the start-up one.
    EXPECT_EQ(form->Timer2->Interval(), kTwentyMinutes);
    EXPECT_EQ(form->TextLink(1)->Caption(), kOwnHosts[0]);
    EXPECT_TRUE(form->FlashBanner(1)->Visible());
    EXPECT_EQ(form->FlashBanner(1)->Top(), 526);
    EXPECT_EQ(form->FlashBanner(1)->Movie(), "/opt/pf\\Brindlemoor\\pics\\_varnel.swf");
}

// One complete run requests the nine files in kFeedPaths order, each with the HTTP client's
// default headers.
TEST_F(PromoTest, TheRunFetchesTheNineFilesInOrderWithTheClientsHeaders) {
    Serve("1");
    Tick();
    const auto requests = server.Requests();
    ASSERT_EQ(LoggedPaths(), kFeedPaths);
    for (const auto& r : requests) {
        SCOPED_TRACE(r.target);
        EXPECT_EQ(r.method, "GET");
        EXPECT_EQ(r.version, "HTTP/1.1");
        // The default user agent of the Indy HTTP client.
        EXPECT_EQ(r.Header("User-Agent"), "Mozilla/3.0 (compatible; Indy Library)");
        EXPECT_EQ(r.Header("Accept"), "text/html, */*");
        EXPECT_EQ(r.Header("Content-Type"), "text/html");
        EXPECT_EQ(r.Header("Host"), server.HostPort());
        // The server sets no cookie in this test, so no request may carry one.
        EXPECT_FALSE(r.Has("Cookie"));
    }
}

// A cookie set on the first answer goes with each of the eight later requests of the run and with
// the next run's first request.
TEST_F(PromoTest, CookiesTheServerSetsAreSentBackOnLaterRequestsAndRuns) {
    Serve("1");
    server.Set("/aff/pm.txt", HttpResponse("1").Header("Set-Cookie", "visit=42; Path=/"));
    Tick();
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 9u);
    EXPECT_FALSE(requests[0].Has("Cookie"));
    for (size_t i = 1; i < 9; ++i) EXPECT_EQ(requests[i].Header("Cookie"), "visit=42") << requests[i].target;

    // The log is cleared so that requests[0] is the second run's pm.txt.
    server.ClearLog();
    // The new answer sets no cookie, so the Cookie header below can only come from what the client
    // kept from the first run.
    server.Set("/aff/pm.txt", HttpResponse("1"));
    Tick();
    requests = server.Requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests[0].Header("Cookie"), "visit=42");
}

// The partner id is read from lblAffiliate at each run; the addresses go to casinos 1, 4, 2 and 3
// in slot order.
TEST_F(PromoTest, TheTrackingAddressesCarryThePartnerIdReadAtEachRun) {
    struct Case {
        std::string partner;
    } cases[] = {{kPartner}, {"ffffffffffffffffffffffffffffffff"}, {""}};
    // One Serve is enough: the server answers the same to every tick.
    Serve("1");
    for (const auto& c : cases) {
        SCOPED_TRACE("partner \"" + c.partner + "\"");
        form->lblAffiliate->SetCaption(c.partner);
        Tick();
        EXPECT_EQ(form->Feed.TrackingAddress[0], Tracking(1, c.partner));
        EXPECT_EQ(form->Feed.TrackingAddress[1], Tracking(4, c.partner));
        EXPECT_EQ(form->Feed.TrackingAddress[2], Tracking(2, c.partner));
        EXPECT_EQ(form->Feed.TrackingAddress[3], Tracking(3, c.partner));
    }
    // After the last case the partner is empty, giving "partner=&casino=1" with nothing between.
    EXPECT_EQ(form->Feed.TrackingAddress[0], kTrackingBase + "/?partner=&casino=1");
}

// A tracking host that names a port is used as it stands, with no 555 added.
TEST_F(PromoTest, TheTrackingServerMayNameItsOwnPort) {
    env.Set("BRINDLEMOOR_TRACKING_HOST", "127.0.0.1:9");
    Serve("2");
    Tick();
    EXPECT_EQ(form->Feed.TrackingAddress[3], "http://127.0.0.1:9/?partner=" + kPartner + "&casino=3");
}

// --- failing runs ---------------------------------------------------------------------------------

// The first request that fails, and what the run stored before it.
TEST_F(PromoTest, ARunFailingPartWayKeepsWhatItFetchedAndTouchesNoControl) {
    // Each pass makes one of the nine files fail and checks what the run kept up to that point.
    const std::vector<std::string> captions = {"c1", "c2", "c3", "c4"};
    const std::vector<std::string> selectors = {"5", "6", "7", "5"};
    for (size_t failing = 0; failing < kFeedPaths.size(); ++failing) {
        SCOPED_TRACE("failing at " + kFeedPaths[failing]);
        Create();
        Serve("3", captions, selectors);
        server.Remove(kFeedPaths[failing]);  // answered 404
        // Clears the requests made by setting up the window, so the log holds this run's requests
        // only.
        server.ClearLog();
        const Row before = Snapshot();

        Tick();

        // The run stops at the failure.
        EXPECT_EQ(LoggedPaths(), std::vector<std::string>(kFeedPaths.begin(), kFeedPaths.begin() + long(failing) + 1));
        // The mode and the four tracking addresses are stored once pm.txt has answered, that is
        // from failing index 1 on.
        EXPECT_EQ(form->Feed.Mode, failing >= 1 ? "3" : "");
        EXPECT_EQ(form->Feed.TrackingAddress[0], failing >= 1 ? Tracking(1) : "");
        EXPECT_EQ(form->Feed.TrackingAddress[1], failing >= 1 ? Tracking(4) : "");
        EXPECT_EQ(form->Feed.TrackingAddress[2], failing >= 1 ? Tracking(2) : "");
        EXPECT_EQ(form->Feed.TrackingAddress[3], failing >= 1 ? Tracking(3) : "");
        for (size_t i = 0; i < 4; ++i) {
            // Caption i comes from file 1+i and selector i from file 5+i; failing at index 3
            // (3c.txt), for example, leaves captions 1 and 2 stored and caption 3 empty; the show
            // flags stay empty after any failure.
            EXPECT_EQ(form->Feed.LinkCaption[i], failing >= 2 + i ? captions[i] : "") << "caption " << i + 1;
            EXPECT_EQ(form->Feed.BannerSelector[i], failing >= 6 + i ? selectors[i] : "") << "selector " << i + 1;
            EXPECT_EQ(form->Feed.ShowFlag[i], "");
        }
        // A failed run changes no control, not even with the mode and captions it did store.
        EXPECT_TRUE(Snapshot() == before) << "a control changed";
        // The window is new, so the interval is still the start-up ten seconds.
        EXPECT_EQ(form->Timer2->Interval(), kTenSeconds);
        EXPECT_TRUE(dialogs.Dialogs().empty());

        // The next tick starts over at the first file.
        Serve("3", captions, selectors);
        // Cleared again so the log shows only the retry.
        server.ClearLog();
        Tick();
        // The retry requests all nine files from pm.txt on, not from the file that failed.
        EXPECT_EQ(LoggedPaths(), kFeedPaths);
        EXPECT_EQ(form->Timer2->Interval(), kTwentyMinutes);
    }
}

// Only a success answer counts: redirects, error statuses and a body cut short each fail the
// request.
TEST_F(PromoTest, AnyAnswerButSuccessFailsTheRequest) {
    struct Case {
        std::string name;
        HttpResponse response;
    } cases[] = {
        {"redirect", HttpResponse("1").Status(302).Header("Location", "/aff/elsewhere.txt")},
        {"moved", HttpResponse("1").Status(301).Header("Location", "/aff/elsewhere.txt")},
        {"not found", HttpResponse("1").Status(404)},
        {"server error", HttpResponse("1").Status(500)},
        {"connection closed mid-body", HttpResponse("11111111").CloseMidBody()},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Create();
        Serve("1");
        // elsewhere.txt would succeed, so a followed redirect would show up in the log and break
        // the path check below.
        server.Set("/aff/elsewhere.txt", HttpResponse("1"));
        server.Set("/aff/1c.txt", c.response);
        server.ClearLog();
        Tick();
        // The redirect is not followed and the run stops at the failing file.
        EXPECT_EQ(LoggedPaths(), (std::vector<std::string>{"/aff/pm.txt", "/aff/1c.txt"}));
        EXPECT_EQ(form->Feed.Mode, "1");
        EXPECT_EQ(form->Feed.LinkCaption[0], "");
        EXPECT_EQ(form->Timer2->Interval(), kTenSeconds);
        EXPECT_FALSE(form->FlashBanner(1)->Visible());
        EXPECT_TRUE(dialogs.Dialogs().empty());
    }
}

// The stalled file is 2b.txt, so 1b.txt's "1" is stored before the client gives up, while 2b.txt's
// selector and the show flags stay empty.
TEST_F(PromoTest, AServerThatNeverAnswersIsGivenUpAfterTheTimeOut) {
    Serve("1");
    server.Set("/aff/2b.txt", HttpResponse().Stall());
    Tick();
    EXPECT_EQ(LoggedPaths().back(), "/aff/2b.txt");
    EXPECT_EQ(form->Feed.BannerSelector[0], "1");
    EXPECT_EQ(form->Feed.BannerSelector[1], "");
    EXPECT_EQ(form->Feed.ShowFlag[0], "");
    EXPECT_EQ(form->Timer2->Interval(), kTenSeconds);
    EXPECT_TRUE(dialogs.Dialogs().empty());
}

// Nothing listens on port 9 of the loopback, so each of the three ticks fails before any request
// reaches the test server.
TEST_F(PromoTest, AnUnreachableFeedServerLeavesEverythingAsItWas) {
    env.Set("BRINDLEMOOR_FEED_HOST", "127.0.0.1:9");
    const Row before = Snapshot();
    for (int tick = 0; tick < 3; ++tick) Tick();
    EXPECT_EQ(form->Feed.Mode, "");
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(form->Feed.TrackingAddress[i], "");
    EXPECT_TRUE(Snapshot() == before);
    for (int s = 1; s <= 4; ++s) {
        EXPECT_FALSE(form->TextLink(s)->Visible());
        EXPECT_FALSE(form->FlashBanner(s)->Visible());
        EXPECT_FALSE(form->GifBanner(s)->Visible());
    }
    EXPECT_EQ(form->Timer2->Interval(), kTenSeconds);
    EXPECT_TRUE(dialogs.Dialogs().empty());
    EXPECT_EQ(server.Requests().size(), 0u);
}

// A failed run after a complete one stores what it fetched, yet keeps the earlier show flags,
// controls and interval.
TEST_F(PromoTest, AFailedRunAfterACompleteOneKeepsTheIntervalAndTheRow) {
    Serve("1", kCaptions);
    Tick();
    const Row arranged = Snapshot();
    Serve("2", {"n1", "n2", "n3", "n4"});
    server.Remove("/aff/3c.txt");
    Tick();
    EXPECT_EQ(form->Feed.Mode, "2");
    EXPECT_EQ(form->Feed.LinkCaption[0], "n1");
    EXPECT_EQ(form->Feed.LinkCaption[1], "n2");
    // 3c.txt failed, so caption 3 is still the first run's.
    EXPECT_EQ(form->Feed.LinkCaption[2], kCaptions[2]);
    EXPECT_EQ(form->Feed.ShowFlag[0], "1");
    EXPECT_TRUE(Snapshot() == arranged);
    EXPECT_EQ(form->Timer2->Interval(), kTwentyMinutes);
}

// The mode of a failed run takes effect for the compactness switch before any arrangement.
TEST_F(PromoTest, TheCompactnessSwitchReadsTheModeOfAFailedRun) {
    // Only pm.txt answers, so the mode "1" is stored without captions or show flags.
    Serve("1");
    server.Remove("/aff/1c.txt");
    Tick();
    ASSERT_EQ(form->Feed.Mode, "1");
    // The switch arranges from the stored mode, yet with no show flag stored the links stay
    // hidden.
    PressCompactness();  // on: no show flag yet, so no link shows
    for (int s = 1; s <= 4; ++s) EXPECT_FALSE(form->TextLink(s)->Visible());
    PressCompactness();  // off: mode "1" shows the Flash banners, still out of sight
    for (int s = 1; s <= 4; ++s) {
        EXPECT_TRUE(form->FlashBanner(s)->Visible());
        // Top 700, not the 526 of a complete run.
        EXPECT_EQ(form->FlashBanner(s)->Top(), 700);
    }
}

// Unlike arranging at run time in compact mode "2", which shows Qormandy's host, the switch shows
// the fetched captions.
TEST_F(PromoTest, TheCompactnessSwitchShowsWhatACompleteRunFetched) {
    Serve("2", kCaptions);
    Tick();
    PressCompactness();  // on
    for (int s = 1; s <= 4; ++s) {
        EXPECT_TRUE(form->TextLink(s)->Visible());
        EXPECT_EQ(form->TextLink(s)->Caption(), kCaptions[size_t(s - 1)]);
        EXPECT_FALSE(form->GifBanner(s)->Visible());
    }
    PressCompactness();  // off
    for (int s = 1; s <= 4; ++s) {
        EXPECT_FALSE(form->TextLink(s)->Visible());
        EXPECT_TRUE(form->GifBanner(s)->Visible());
        EXPECT_EQ(form->GifBanner(s)->Top(), 536);
    }
}

// --- the window's thread during a run ----------------------------------------------------------

// While a request waits on the server the window goes on: the tick has returned, a spin
// message and an event posted from another thread are handled at once, and ticks that come
// meanwhile start no second run. The answers are stored as they come; the row is arranged at
// the end, as after a run that never waited.
TEST_F(PromoTest, TheWindowAnswersWhileARunWaitsOnTheServer) {
    // 2c.txt is held, so the run waits after storing pm.txt and 1c.txt.
    Serve("2", kCaptions);
    server.Set("/aff/2c.txt", HttpResponse(kCaptions[1]).Held());
    // A minute's time-out, so the held request is not given up while the test runs.
    form->IdHTTP1->TotalTimeoutMs = 60000;
    const Row before = Snapshot();

    form->Timer2->Fire();
    // Pumps until the run is waiting on 2c.txt with the first caption stored.
    ASSERT_TRUE(PumpUntil([&] { return server.RequestCount("/aff/2c.txt") == 1 && !form->Feed.LinkCaption[0].empty(); }));
    EXPECT_TRUE(form->FeedRequests.Busy());
    EXPECT_EQ(form->Feed.Mode, "2");
    EXPECT_EQ(form->Feed.TrackingAddress[1], Tracking(4));
    EXPECT_EQ(form->Feed.LinkCaption[0], kCaptions[0]);
    EXPECT_EQ(form->Feed.LinkCaption[1], "");

    // A spin arriving as copy data during the wait is handled and written into Memo3 at once.
    const std::string spin = "17";
    vcl::TCopyData message{reinterpret_cast<const uint8_t*>(spin.data()), spin.size()};
    vcl::Application->Dispatch([&] { form->WMCopyData(message); });
    EXPECT_EQ(Lines(form->Memo3->Lines()), std::vector<std::string>{"17"});
    bool posted = false;
    // Posted from another thread and handled by the next ProcessMessages, so the window's queue is
    // still served.
    std::thread([&] { vcl::Application->Post([&] { posted = true; }); }).join();
    vcl::Application->ProcessMessages();
    EXPECT_TRUE(posted);

    // A timer fire and a direct Timer2Timer call both come while busy; pm.txt is still requested
    // once only.
    form->Timer2->Fire();
    form->Timer2Timer(form->Timer2);
    EXPECT_EQ(server.RequestCount("/aff/pm.txt"), 1u);
    EXPECT_TRUE(form->FeedRequests.Busy());
    // Nothing is arranged while the run waits.
    EXPECT_TRUE(Snapshot() == before);

    // The held answer goes out and the run finishes on the window's thread.
    server.Release();
    FinishFeedRun(*form);
    EXPECT_EQ(LoggedPaths(), kFeedPaths);
    for (int s = 1; s <= 4; ++s) {
        EXPECT_EQ(form->Feed.LinkCaption[size_t(s - 1)], kCaptions[size_t(s - 1)]);
        EXPECT_EQ(form->Feed.ShowFlag[size_t(s - 1)], "1");
        EXPECT_TRUE(form->GifBanner(s)->Visible());
        EXPECT_EQ(form->GifBanner(s)->Top(), 536);
    }
    EXPECT_EQ(form->Timer2->Interval(), kTwentyMinutes);
    EXPECT_TRUE(dialogs.Dialogs().empty());
}

// Timer2 stands still from the tick until the run's last answer is stored, then counts afresh:
// every change the window's timer sees after the tick comes at the end of the run.
TEST_F(PromoTest, TheNextRunIsCountedFromTheEndOfTheLast) {
    // Records each change of Timer2 with its state and the number of feed files stored at that
    // moment.
    struct Change {
        bool enabled;
        int interval;
        int stored;  // feed files stored when the timer changed
        bool operator==(const Change&) const = default;
    };
    // Installed as the backend so every timer change is seen; changes to other timers are skipped.
    struct TimerLog : vcl::Backend {
        tracker::TForm1* form = nullptr;
        std::vector<Change> changes;
        void TimerChanged(vcl::TTimer* t) override {
            if (t != form->Timer2) return;
            const auto& f = form->Feed;
            // Counts the mode, the four captions and the four selectors, up to 9; failing at
            // 3b.txt, for example, gives 1+4+2 = 7.
            int stored = !f.Mode.empty();
            for (size_t i = 0; i < 4; ++i) stored += !f.LinkCaption[i].empty() + !f.BannerSelector[i].empty();
            changes.push_back({t->Enabled(), t->Interval(), stored});
        }
    } log;
    log.form = form.get();
    // Removes the backend on leaving the scope, even when an ASSERT ends the test early.
    struct Installed {
        explicit Installed(vcl::Backend* b) { vcl::SetBackend(b); }
        ~Installed() { vcl::SetBackend(nullptr); }
    } installed(&log);

    // The cases run in order and each one's interval carries into the next: ten seconds until the
    // first complete run, twenty minutes after, and a failure at 1c.txt stores only the mode.
    struct Case {
        std::string failing;  // "" for none
        int stored;
        int interval;
    } cases[] = {{"/aff/pm.txt", 0, kTenSeconds}, {"/aff/3b.txt", 7, kTenSeconds}, {"", 9, kTwentyMinutes},
                 {"/aff/1c.txt", 1, kTwentyMinutes}, {"", 9, kTwentyMinutes}};
    for (const auto& c : cases) {
        SCOPED_TRACE("failing at \"" + c.failing + "\"");
        // Clears the feed so the counts in each case start at zero.
        form->Feed = tracker::FeedState{};
        Serve("1");
        if (!c.failing.empty()) server.Remove(c.failing);
        const int intervalBefore = form->Timer2->Interval();
        log.changes.clear();
        Tick();
        ASSERT_GE(log.changes.size(), 2u);
        // The first change comes at the tick: the timer is stopped with its old interval before
        // anything is stored.
        EXPECT_EQ(log.changes.front(), (Change{false, intervalBefore, 0}));
        // Every later change comes with the run's full count, so the timer starts again only after
        // the last file is stored or the run fails.
        for (size_t i = 1; i < log.changes.size(); ++i) {
            EXPECT_TRUE(log.changes[i].enabled) << i;
            EXPECT_EQ(log.changes[i].stored, c.stored) << i;
        }
        EXPECT_EQ(log.changes.back().interval, c.interval);
        EXPECT_TRUE(form->Timer2->Enabled());
    }
}

// Closing the window during a run: the close's saves happen at once with what the feed holds,
// and the window goes at once too, whether a request still waits or answers wait for the
// window's thread; those answers then go nowhere.
TEST_F(PromoTest, ClosingTheWindowDuringARunReturnsAtOnceAndLosesNothing) {
    // The first case stalls pm.txt; in the second all nine answers arrive, but the test handles
    // none of them before closing.
    struct Case {
        const char* name;
        HttpResponse pm;
        size_t requests;  // the run's requests the server has seen when the window closes
    } cases[] = {
        {"a request waits on a silent server", HttpResponse().Stall(), 1},
        {"every answer waits for the window", HttpResponse("0"), 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Create();
        // A complete run first, so the feed holds the mode "3\r\n" that the close must save.
        Serve("3\r\n");
        Tick();
        ASSERT_EQ(form->Feed.Mode, "3\r\n");
        // Minute-long time-outs, so a close that waited on the request would fail the time check.
        form->IdHTTP1->ConnectTimeoutMs = 60000;
        form->IdHTTP1->TotalTimeoutMs = 60000;
        // pm.txt is changed only after the first run, so the second case's "0" is never stored.
        server.Set("/aff/pm.txt", c.pm);
        server.ClearLog();

        form->Timer2->Fire();
        // Only the server is watched: no answer is handled before the close.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (server.Requests().size() < c.requests && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(server.Requests().size(), c.requests);
        ASSERT_TRUE(form->FeedRequests.Busy());

        const auto start = std::chrono::steady_clock::now();
        vcl::Application->Dispatch([&] { form->Close(); });
        // Destroys the window before any of its answers are handled.
        form.reset();
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        // A request would hold the window for a minute.
        EXPECT_LT(ms, 30000);
        // Answers still queued are handled after the window is gone and must raise no dialog.
        vcl::Application->ProcessMessages();

        const std::string saved = ReadFile(cwd.Path() / "settings.txt");
        // The saved mode is "3  " (carriage return and line feed each turned into a blank), not
        // the unhandled "0".
        EXPECT_NE(saved.find("\r\n3  \r\n539\r\n"), std::string::npos);
        EXPECT_TRUE(dialogs.Dialogs().empty());
    }
}

// The mode goes into line 47 at close, its line break turned into a blank.
TEST_F(PromoTest, TheFetchedModeIsWrittenAtClose) {
    Serve("3\r\n");
    Tick();
    vcl::Application->Dispatch([&] { form->Close(); });
    const std::string saved = ReadFile(cwd.Path() / "settings.txt");
    std::vector<std::string> lines;
    // Splits on CRLF; text after the last CRLF is dropped.
    for (size_t pos = 0, end; (end = saved.find("\r\n", pos)) != std::string::npos; pos = end + 2)
        lines.push_back(saved.substr(pos, end - pos));
    ASSERT_EQ(lines.size(), 50u);
    EXPECT_EQ(lines[47], "3  ");
    EXPECT_EQ(lines[48], "539");
}

}  // namespace
