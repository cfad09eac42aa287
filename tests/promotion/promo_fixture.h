// The main window with its feed server pointed at a loopback test server.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/feed_run.h"
#include "support/form_fixture.h"
#include "support/http_server.h"
#include "tracker/form1.h"
#include "vcl/shell.h"

namespace promotest {

using namespace testsupport;

// Sets environment variables for the test's life and restores the old values afterwards.
class EnvGuard {
public:
    ~EnvGuard() {
        for (const auto& [name, old] : saved_) {
            if (old)
                ::setenv(name.c_str(), old->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }
    void Set(const std::string& name, const std::string& value) {
        if (!saved_.count(name)) {
            const char* v = std::getenv(name.c_str());
            saved_[name] = v ? std::optional<std::string>(v) : std::nullopt;
        }
        ::setenv(name.c_str(), value.c_str(), 1);
    }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

inline std::string RegistryText(const std::string& valueLine) {
    return "Windows Registry Editor Version 5.00\r\n\r\n"
           "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion]\r\n" +
           valueLine + "\r\n";
}

inline const std::vector<std::string> kFeedPaths = {
    "/aff/pm.txt", "/aff/1c.txt", "/aff/2c.txt", "/aff/3c.txt", "/aff/4c.txt",
    "/aff/1b.txt", "/aff/2b.txt", "/aff/3b.txt", "/aff/4b.txt",
};

// The partner id of the fixture's settings line 46.
inline const std::string kPartner = "0123456789abcdef0123456789abcdef";
// Tracking host without a port (so the port 555 is added) and Qormandy's host, as set below.
inline const std::string kTrackingBase = "http://127.0.0.1:555";
inline const std::string kQormandy = "127.0.0.1:9";
inline const std::string kSite = "127.0.0.1:9";
inline const std::string kOwnHosts[4] = {"www.varnel-casino.com", "www.tresmond-casino.com",
                                         "www.fallowin-casino.com", "www.corbelle-casino.com"};

inline std::string Tracking(int casino, const std::string& partner = kPartner) {
    return kTrackingBase + "/?partner=" + partner + "&casino=" + std::to_string(casino);
}

class PromoTest : public FormTest {
protected:
    void SetUp() override {
        env.Set("BRINDLEMOOR_FEED_HOST", server.HostPort());
        env.Set("BRINDLEMOOR_TRACKING_HOST", "127.0.0.1");
        env.Set("BRINDLEMOOR_QORMANDY_HOST", kQormandy);
        env.Set("BRINDLEMOOR_SITE_HOST", kSite);
        env.Set("BROWSER", "true");
        env.Set("BRINDLEMOOR_REGISTRY", (cwd.Path() / "registry.reg").string());
        WriteFile(cwd.Path() / "registry.reg", RegistryText("\"ProgramFilesDir\"=\"/opt/pf\""));
        // The window's own time-outs: shorter ones could give up a sound request on a busy machine.
        FormTest::SetUp();
        vcl::OpenedLog().clear();
    }

    // Serves the nine files.
    void Serve(const std::string& mode, const std::vector<std::string>& captions = {"C1", "C2", "C3", "C4"},
               const std::vector<std::string>& selectors = {"1", "2", "3", "4"}) {
        server.Set("/aff/pm.txt", HttpResponse(mode));
        for (size_t i = 0; i < 4; ++i) {
            server.Set(kFeedPaths[1 + i], HttpResponse(captions[i]));
            server.Set(kFeedPaths[5 + i], HttpResponse(selectors[i]));
        }
    }

    // One tick of the feed timer, dispatched as the window dispatches it, and its run to the end.
    void Tick() { RunFeed(*form); }

    // Presses the compactness switch.
    void PressCompactness() { form->Lbl(262)->OnMouseDown(form->Lbl(262), vcl::TMouseButton::mbLeft, 0, 1, 1); }

    // What a test can see of the twelve controls.
    struct Row {
        std::string caption[4];
        bool link[4], flash[4], gif[4];
        int linkTop[4], flashTop[4], gifTop[4];
        std::string movie[4];
        bool operator==(const Row&) const = default;
    };
    Row Snapshot() const {
        Row r{};
        for (int s = 1; s <= 4; ++s) {
            const size_t i = size_t(s - 1);
            r.caption[i] = form->TextLink(s)->Caption();
            r.link[i] = form->TextLink(s)->Visible();
            r.flash[i] = form->FlashBanner(s)->Visible();
            r.gif[i] = form->GifBanner(s)->Visible();
            r.linkTop[i] = form->TextLink(s)->Top();
            r.flashTop[i] = form->FlashBanner(s)->Top();
            r.gifTop[i] = form->GifBanner(s)->Top();
            r.movie[i] = form->FlashBanner(s)->Movie();
        }
        return r;
    }

    std::vector<std::string> LoggedPaths() const {
        std::vector<std::string> v;
        for (const auto& r : server.Requests()) v.push_back(r.Path());
        return v;
    }

    HttpServer server;
    EnvGuard env;
};

}  // namespace promotest
