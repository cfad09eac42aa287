// What each fuzz target does with one input. Shared by the libFuzzer programs (fuzz/fuzz_*.cpp)
// and by test_reliability, which replays the seed corpora and every kept crash input; both run
// an input through RunInput.
//
// A target returns normally for any input. A finding is a crash, a sanitizer report, an exception
// raised outside the window's events, a broken expectation (Broken), or an error box of the guard
// for an error that is not the layer's own vcl::Exception (std::out_of_range, a logic error, no
// memory, an error of no standard type): the program shows that box and goes on, but such an
// error is a fault of the code behind it. The layer's own errors (a file that cannot be opened, a
// text that is no number) get their box as in the program and are no finding.
#pragma once

#include <cxxabi.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include "common/program_files.h"
#include "common/spin.h"
#include "fuzz/feed_server.h"
#include "support/feed_run.h"
#include "support/world.h"
#include "tracker/form1.h"
#include "vcl/forms.h"
#include "vcl/graphics.h"
#include "vcl/registry.h"

namespace fuzzing {

namespace fs = std::filesystem;

struct Broken : std::logic_error {
    using std::logic_error::logic_error;
};

inline void Expect(bool ok, const std::string& what) {
    if (!ok) throw Broken(what);
}

// A short printable form of a text for reports.
inline std::string Show(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s.substr(0, 60)) {
        if (c >= 32 && c < 127 && c != '\\' && c != '"') {
            out += char(c);
        } else {
            char b[8];
            std::snprintf(b, sizeof b, "\\x%02x", c);
            out += b;
        }
    }
    return out + (s.size() > 60 ? "\"..." : "\"");
}

// Where two line lists first differ.
inline std::string LinesDiffer(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (a[i] != b[i]) return "line " + std::to_string(i) + ": " + Show(a[i]) + " against " + Show(b[i]);
    return std::to_string(a.size()) + " lines against " + std::to_string(b.size());
}

// Lines as the platform's string list reads them: CR, LF and CR LF each end a line. Written
// here independently of TStrings, so the two can be compared.
inline std::vector<std::string> ReferenceLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string cur;
    bool open = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(cur);
            cur.clear();
            open = false;
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            cur += c;
            open = true;
        }
    }
    if (open) lines.push_back(cur);
    return lines;
}

// Reads a little-endian 16-bit length and then that many bytes (fewer at the end of the input).
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : p_(data), left_(size) {}
    size_t Left() const { return left_; }
    uint8_t Byte() {
        if (left_ == 0) return 0;
        --left_;
        return *p_++;
    }
    std::string Bytes(size_t n) {
        n = std::min(n, left_);
        std::string s(reinterpret_cast<const char*>(p_), n);
        p_ += n;
        left_ -= n;
        return s;
    }
    std::string Piece() {
        const size_t n = size_t(Byte()) | (size_t(Byte()) << 8);
        return Bytes(n);
    }
    std::string Rest() { return Bytes(left_); }

private:
    const uint8_t* p_;
    size_t left_;
};

// Every server the window could talk to is a closed local port, the registry a file of the
// folder, and no earlier dialog or balloon is remembered.
inline void QuietWorld(const fs::path& dir) {
    ::setenv("BRINDLEMOOR_FEED_HOST", "127.0.0.1:9", 1);
    ::setenv("BRINDLEMOOR_TRACKING_HOST", "127.0.0.1:9", 1);
    ::setenv("BRINDLEMOOR_SITE_HOST", "127.0.0.1:9", 1);
    ::setenv("BRINDLEMOOR_QORMANDY_HOST", "127.0.0.1:9", 1);
    ::setenv("BRINDLEMOOR_REGISTRY", (dir / "registry.reg").c_str(), 1);
    ::setenv("BROWSER", "true", 1);
    vcl::Application->Title = "Tallyfox";
    vcl::Application->Terminated = false;
    vcl::SetDialogHook(nullptr);
    vcl::DialogLog().clear();
    vcl::BalloonLog().clear();
}

// One temporary folder for the process, emptied before each input: the pictures of "pics"
// keep their paths, so the picture cache stays the size of one installed folder however many
// inputs run (a fresh folder per input would grow it without end).
class Workspace {
public:
    static Workspace& Get() {
        static Workspace w;
        return w;
    }
    const fs::path& Dir() const { return dir_; }
    // Enters the folder, holding only "pics" and the shipped files; the old current folder comes
    // back when the returned guard goes.
    struct Entered {
        fs::path old;
        ~Entered() {
            std::error_code ec;
            fs::current_path(old, ec);
        }
    };
    std::unique_ptr<Entered> Enter(bool shippedFiles) {
        auto guard = std::make_unique<Entered>();
        guard->old = fs::current_path();
        for (const auto& e : fs::directory_iterator(dir_))
            if (e.path().filename() != "pics") fs::remove_all(e.path());
        if (shippedFiles) {
            testsupport::WriteFile(dir_ / "settings.txt", testsupport::CrLf(testsupport::DefaultSettingsLines()));
            for (int t = 1; t <= 4; ++t)
                testsupport::WriteFile(dir_ / ("casi" + std::to_string(t) + ".txt"),
                                       testsupport::CrLf(testsupport::DefaultCasinoLines(t)));
        }
        fs::current_path(dir_);
        return guard;
    }
    ~Workspace() {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

private:
    Workspace() {
        char tmpl[] = "/tmp/brindlemoor-fuzz-XXXXXX";
        dir_ = ::mkdtemp(tmpl);
        fs::create_directory_symlink(testsupport::PicturesDir(), dir_ / "pics");
    }
    fs::path dir_;
};

// A headless main window in the workspace with the shipped files; adjust may change the files
// before the window starts.
class Session {
public:
    explicit Session(const std::function<void(const fs::path&)>& adjust = nullptr)
        : dir(Workspace::Get().Dir()), entered_(Workspace::Get().Enter(true)) {
        QuietWorld(dir);
        if (adjust) adjust(dir);
        form = std::make_unique<tracker::TForm1>(vcl::Application);
    }
    ~Session() {
        form.reset();
        vcl::DialogLog().clear();
        vcl::BalloonLog().clear();
    }
    // One event of the window, under the application's guard, as the message loop runs it.
    void Event(const std::function<void()>& e) { vcl::Application->Dispatch(e); }

    const fs::path dir;

private:
    std::unique_ptr<Workspace::Entered> entered_;

public:
    std::unique_ptr<tracker::TForm1> form;
};

inline int Caption(const tracker::TForm1& f, int label) {
    int32_t v = 0;
    Expect(vcl::TryStrToInt(f.Lbl(label)->Caption(), v), "Label" + std::to_string(label) + " is no number");
    return v;
}

// The record's own counts agree with its list of spins.
inline void CheckRecord(const tracker::TForm1& f) {
    const int spins = f.Memo3->Lines().Count();
    Expect(f.Memo4->Lines().Count() == spins && f.RichEdit1->Lines().Count() == spins,
           "the spin lists differ in length");
    const int totals = Caption(f, 10) + Caption(f, 11) + Caption(f, 14) + Caption(f, 15);
    Expect(totals == spins, "totals " + std::to_string(totals) + " for " + std::to_string(spins) + " spins");
    int perNumber = 0, stats = 0;
    for (int n = 59; n <= 96; ++n) perNumber += Caption(f, n);
    for (int n = 217; n <= 254; ++n) stats += Caption(f, n);
    Expect(perNumber == spins && stats == spins, "per-number counts do not add up to the spins");
    Expect(f.Lbl(268)->Caption() == (spins ? f.Memo3->Lines()[spins - 1] : std::string("X")),
           "the last number is not the last spin");
}

// ---- the spin message ------------------------------------------------------------------------

// The whole input is one message; then the input read as length-prefixed messages (one length
// byte each) gives a sequence. Each message is checked against what the handler must do.
inline void SpinMessages(const uint8_t* data, size_t size) {
    std::vector<std::string> messages{std::string(reinterpret_cast<const char*>(data), size)};
    Reader r(data, size);
    while (r.Left() > 0 && messages.size() < 64) messages.push_back(r.Bytes(r.Byte()));

    Session s;
    tracker::TForm1& f = *s.form;
    for (const std::string& m : messages) {
        const int before = f.Memo3->Lines().Count();
        const size_t balloons = vcl::BalloonLog().size();
        s.Event([&] {
            vcl::TCopyData cd;
            cd.Data = reinterpret_cast<const uint8_t*>(m.data());
            cd.Size = m.size();
            f.WMCopyData(cd);
        });
        std::string text = m.substr(0, std::min(m.find('\0'), size_t(99)));
        Expect(f.Lbl(1)->Caption() == text, "Label1 does not show the message text");
        const int after = f.Memo3->Lines().Count();
        if (common::IsSpinValue(text))
            Expect(after == before + 1 && f.Memo3->Lines()[after - 1] == text, "a spin was not entered once");
        else if (text == "undo")
            Expect(after == std::max(0, before - 1), "undo did not take one spin back");
        else
            Expect(after == before, "a text that is no spin changed the record");
        CheckRecord(f);
        Expect(vcl::BalloonLog().size() == balloons + 1, "not one balloon per message");
        const std::string balloon =
            text == "undo" ? std::string("Последний результат отменен!") : "Принято число " + text + ".\r";
        Expect(vcl::BalloonLog().back().Text == balloon, "the balloon does not echo the message");
    }
}

// ---- the settings file and the casino tables ---------------------------------------------------

// The first byte picks the file (settings.txt, casi1.txt .. casi4.txt) that gets the rest of the
// input; the others are the shipped ones. The window starts, spins are entered under every
// strategy, the recognizer page is used on a table, the window is taught and closed. Every file
// saved must read back as the lines the window held, with the lines nobody writes unchanged.
inline void SettingsFiles(const uint8_t* data, size_t size) {
    Reader r(data, size);
    const int which = r.Byte() % 5;
    const std::string bytes = r.Rest();
    const std::string name = which == 0 ? std::string("settings.txt") : "casi" + std::to_string(which) + ".txt";

    Session s([&](const fs::path& dir) { testsupport::WriteFile(dir / name, bytes); });
    tracker::TForm1& f = *s.form;
    vcl::TStrings& lines = which == 0 ? f.Memo1->Lines() : f.CasinoMemo[size_t(which)]->Lines();
    const std::vector<std::string> loaded = ReferenceLines(bytes);
    Expect(lines.Lines() == loaded, name + " did not load as its lines");

    // Spins under each strategy: the strategies read their parameters from lines 42 to 45.
    static const char* const spins[] = {"17", "0", "00", "2"};
    for (int k = 1; k <= 5; ++k) {
        s.Event([&] { f.SelectStrategyMenuItem(k); });
        for (const char* v : spins) s.Event([&] { f.EntryButton(v)->Click(); });
    }
    s.Event([&] { f.Button4->Click(); });
    CheckRecord(f);

    // The recognizer on the table of the fuzzed file (or the first one): offsets, arrows,
    // recognize, confirm, teach.
    const int item = which == 0 ? 1 : which;  // item k of the casino choice selects table k
    s.Event([&] {
        f.sComboBox1->SetItemIndex(item);
        f.sComboBox1Change(f.sComboBox1);
    });
    s.Event([&] { f.sButton4->Click(); });
    for (int arrow = 0; arrow < 4; ++arrow) {
        s.Event([&] { f.ArrowMouseDown(arrow); });
        s.Event([&] { f.ArrowMouseUp(arrow); });
    }
    s.Event([&] { f.sSpeedButton[1]->Click(); });
    s.Event([&] { f.sSpeedButton[7]->Click(); });
    f.DialogAnswer = "7";
    s.Event([&] { f.sButton6->Click(); });
    CheckRecord(f);

    const std::vector<std::string> settingsBefore = f.Memo1->Lines().Lines();
    s.Event([&] { f.Close(); });
    // Every file that was saved reads back as what the window holds.
    for (int t = 0; t <= 4; ++t) {
        const std::string file = t == 0 ? std::string("settings.txt") : "casi" + std::to_string(t) + ".txt";
        const vcl::TStrings& held = t == 0 ? f.Memo1->Lines() : f.CasinoMemo[size_t(t)]->Lines();
        const std::string saved = testsupport::ReadFile(s.dir / file);
        Expect(ReferenceLines(saved) == held.Lines(),
               file + " does not read back as the lines held: " + LinesDiffer(ReferenceLines(saved), held.Lines()));
        Expect(saved == held.SaveText(), file + " is not what the window saves");
    }
    // The close writes only lines 39 to 49 of the settings, and never adds or removes one.
    const std::vector<std::string>& settingsAfter = f.Memo1->Lines().Lines();
    Expect(settingsAfter.size() == settingsBefore.size(), "the close changed the number of settings lines");
    for (size_t i = 0; i < settingsAfter.size(); ++i)
        if (i < 39 || i > 49) Expect(settingsAfter[i] == settingsBefore[i], "the close changed settings line " + std::to_string(i));
    for (int t = 1; t <= 4; ++t)
        if (t == which) Expect(f.CasinoMemo[size_t(t)]->Lines().Count() == int(loaded.size()), "a table changed its length");
}

// ---- the registry file -------------------------------------------------------------------------

// Whether a text is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
inline bool ValidUtf8(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        const size_t n = c < 0x80 ? 1 : c >= 0xC2 && c < 0xE0 ? 2 : c >= 0xE0 && c < 0xF0 ? 3 : c >= 0xF0 && c < 0xF5 ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        uint32_t v = n == 1 ? c : c & (0xFF >> (n + 1));
        for (size_t k = 1; k < n; ++k) {
            const auto d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            v = (v << 6) | (d & 0x3F);
        }
        if ((n == 3 && (v < 0x800 || (v >= 0xD800 && v < 0xE000))) || (n == 4 && (v < 0x10000 || v > 0x10FFFF)))
            return false;
        i += n;
    }
    return true;
}

// A text value the file must write as UTF-16 bytes (hex(1), hex(2)): bytes that are not UTF-8
// have no such form and are written as U+FFFD, so only such a value may read back changed.
inline bool WrittenLossy(const vcl::RegistryValue& v) {
    const bool hex = v.Type == vcl::TRegDataType::rdExpandString ||
                     (v.Type == vcl::TRegDataType::rdString && v.Text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos);
    return hex && !ValidUtf8(v.Text);
}

inline bool SameRegistry(const vcl::RegistryData& a, const vcl::RegistryData& b) {
    if (a.Keys.size() != b.Keys.size()) return false;
    for (auto ia = a.Keys.begin(), ib = b.Keys.begin(); ia != a.Keys.end(); ++ia, ++ib) {
        const auto& va = ia->second.Values;
        const auto& vb = ib->second.Values;
        if (ia->first != ib->first || ia->second.Path != ib->second.Path || va.size() != vb.size()) return false;
        for (size_t i = 0; i < va.size(); ++i) {
            if (va[i].first != vb[i].first) return false;
            if (WrittenLossy(va[i].second)) {
                if (va[i].second.Type != vb[i].second.Type || !ValidUtf8(vb[i].second.Text)) return false;
            } else if (!(va[i].second == vb[i].second)) {
                return false;
            }
        }
    }
    return true;
}

// Any bytes as a registry file: parsed, written and parsed again to the same data; read through
// the registry accessor and the Program Files lookup as the programs read it.
inline void RegistryText(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    vcl::RegistryData parsed;
    try {
        vcl::ParseRegistryText(text, parsed);
    } catch (const vcl::ERegistryException&) {
        return;
    }
    const std::string written = vcl::FormatRegistryText(parsed);
    vcl::RegistryData again;
    try {
        vcl::ParseRegistryText(written, again);
    } catch (const vcl::ERegistryException& e) {
        throw Broken(std::string("the written registry does not parse: ") + e.what());
    }
    Expect(SameRegistry(parsed, again), "the written registry reads back different");
    Expect(vcl::FormatRegistryText(again) == written, "writing the registry twice differs");

    Workspace& w = Workspace::Get();
    const auto entered = w.Enter(false);
    QuietWorld(w.Dir());
    testsupport::WriteFile(w.Dir() / "registry.reg", text);
    const vcl::RegistryKey* key = parsed.Find("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion");
    const vcl::RegistryValue* value = key ? key->Find("ProgramFilesDir") : nullptr;
    const bool isString = value && (value->Type == vcl::TRegDataType::rdString ||
                                     value->Type == vcl::TRegDataType::rdExpandString);
    try {
        const std::string dir = ::GetProgramFilesDir();
        Expect(!value || isString, "a value of another type was read as text");
        Expect(dir == (isString ? value->Text.substr(0, value->Text.find('\0')) : std::string()),
               "GetProgramFilesDir does not return the stored text");
    } catch (const vcl::ERegistryException&) {
        Expect(value && !isString, "the registry error without a value of another type");
    }
}

// ---- pictures ------------------------------------------------------------------------------------

using Decoder = std::shared_ptr<vcl::TGraphic> (*)(const std::string&);

// A decoded picture is whole; anything else raises the picture error.
inline void Picture(Decoder decode, const char* extension, const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    try {
        std::shared_ptr<vcl::TGraphic> g = decode(bytes);
        Expect(g && !g->Frames.empty(), "a picture without frames");
        for (const vcl::TRaster& frame : g->Frames)
            Expect(frame.Width > 0 && frame.Height > 0 && frame.Pixels.size() == size_t(frame.Width) * size_t(frame.Height),
                   "a frame whose pixels do not fill it");
        Expect(g->kind != vcl::TGraphic::Kind::Gif || g->DelaysMs.size() == g->Frames.size(), "GIF delays per frame");
    } catch (const vcl::EInvalidGraphic&) {
    }
    // The same bytes as a picture file of a picture control.
    Workspace& w = Workspace::Get();
    const auto entered = w.Enter(false);
    testsupport::WriteFile(w.Dir() / (std::string("p.") + extension), bytes);
    vcl::TPicture picture;
    try {
        picture.LoadFromFile(std::string("p.") + extension);
    } catch (const vcl::EInvalidGraphic&) {
    }
    vcl::ClearPictureCache();
}

inline void Jpeg(const uint8_t* d, size_t n) { Picture(vcl::DecodeJpeg, "jpg", d, n); }
inline void Png(const uint8_t* d, size_t n) { Picture(vcl::DecodePng, "png", d, n); }
inline void Gif(const uint8_t* d, size_t n) { Picture(vcl::DecodeGif, "gif", d, n); }
inline void Bmp(const uint8_t* d, size_t n) { Picture(vcl::DecodeBmp, "bmp", d, n); }

// ---- the promotion feed ----------------------------------------------------------------------------

inline const char* const kFeedFiles[9] = {"/aff/pm.txt", "/aff/1c.txt", "/aff/2c.txt", "/aff/3c.txt", "/aff/4c.txt",
                                          "/aff/1b.txt", "/aff/2b.txt", "/aff/3b.txt", "/aff/4b.txt"};

// The server of the feed target, made once per process.
inline FeedServer& SharedFeedServer() {
    static FeedServer server;
    return server;
}

// Byte 0: which file fails (0..8, 9 and above: none) and how (404, 500 or a redirect); byte 1:
// the compactness option; then nine bodies, each a 16-bit length and its bytes. Two runs of the
// feed, then the close: the state must be what the fetched files make it, and the settings file
// must keep its 50 lines whatever the mode holds.
inline void FeedBodies(const uint8_t* data, size_t size) {
    Reader r(data, size);
    const uint8_t failByte = r.Byte();
    const int failAt = failByte % 10 < 9 ? failByte % 10 : -1;
    static const int kStatus[3] = {404, 500, 302};
    const int failStatus = kStatus[(failByte / 10) % 3];
    const bool compact = r.Byte() & 1;
    std::vector<std::string> bodies;
    for (int i = 0; i < 9; ++i) bodies.push_back(r.Piece());

    FeedServer& server = SharedFeedServer();
    for (int i = 0; i < 9; ++i) server.Set(kFeedFiles[i], i == failAt ? failStatus : 200, bodies[size_t(i)]);

    Session s;
    ::setenv("BRINDLEMOOR_FEED_HOST", server.HostPort().c_str(), 1);
    tracker::TForm1& f = *s.form;
    if (compact) s.Event([&] { f.Label262MouseDown(f.Lbl(262), vcl::TMouseButton::mbLeft, 0, 1, 1); });
    const int interval = f.Timer2->Interval();
    for (int run = 0; run < 2; ++run) {
        testsupport::RunFeed(f);
        const int fetched = failAt < 0 ? 9 : failAt;
        const auto& st = f.Feed;
        Expect(st.Mode == (fetched > 0 ? bodies[0] : std::string()), "the feed mode is not the body of pm.txt");
        for (size_t i = 0; i < 4; ++i) {
            Expect(st.LinkCaption[i] == (fetched > int(1 + i) ? bodies[1 + i] : std::string()), "a link caption");
            Expect(st.BannerSelector[i] == (fetched > int(5 + i) ? bodies[5 + i] : std::string()), "a banner selector");
            Expect(st.ShowFlag[i] == (fetched == 9 ? "1" : ""), "a show flag");
            Expect(st.TrackingAddress[i].empty() == (fetched == 0), "a tracking address");
        }
        Expect(f.Timer2->Interval() == (fetched == 9 ? 1200000 : interval), "the feed interval");
        if (fetched < 9)
            for (int slot = 1; slot <= 4; ++slot)
                Expect(!f.TextLink(slot)->Visible() && !f.FlashBanner(slot)->Visible() && !f.GifBanner(slot)->Visible(),
                       "a failed run showed a promotion control");
    }
    ::setenv("BRINDLEMOOR_FEED_HOST", "127.0.0.1:9", 1);

    s.Event([&] { f.Close(); });
    const std::vector<std::string> saved = ReferenceLines(testsupport::ReadFile(s.dir / "settings.txt"));
    const std::vector<std::string> shipped = testsupport::DefaultSettingsLines();
    Expect(saved.size() == shipped.size(), "the feed mode shifted the settings lines");
    Expect(saved[48] == shipped[48] && saved[49] == shipped[49], "the lines after the feed mode changed");
    std::string mode = failAt == 0 ? std::string() : bodies[0];
    std::replace(mode.begin(), mode.end(), '\r', ' ');
    std::replace(mode.begin(), mode.end(), '\n', ' ');
    Expect(saved[47] == mode, "line 47 is not the feed mode");
}

// ---- what counts as a finding --------------------------------------------------------------------

// How a report names an error that reached the guard's box; empty for the layer's own.
inline std::string ForeignError(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const vcl::Exception&) {
        return {};
    } catch (const std::exception& e) {
        int status = 0;
        char* name = abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status);
        std::string type = status == 0 && name ? name : typeid(e).name();
        std::free(name);
        return type + ": " + Show(e.what());
    } catch (...) {
        return "an error of no standard type";
    }
}

// Watches the guard's boxes while one input runs, keeping the first for an error that is not the
// layer's own.
class BoxWatch {
public:
    BoxWatch() {
        vcl::SetGuardHook([this](std::exception_ptr error) {
            if (foreign_.empty()) foreign_ = ForeignError(error);
        });
    }
    ~BoxWatch() { vcl::SetGuardHook(nullptr); }
    BoxWatch(const BoxWatch&) = delete;
    BoxWatch& operator=(const BoxWatch&) = delete;
    void Check() const {
        if (!foreign_.empty()) throw Broken("an error box for an error that is not the layer's own: " + foreign_);
    }

private:
    std::string foreign_;
};

// Runs one input through a target and raises Broken for any finding it can see.
inline void RunInput(const std::function<void(const uint8_t*, size_t)>& run, const uint8_t* data, size_t size) {
    BoxWatch watch;
    try {
        run(data, size);
    } catch (const Broken&) {
        // Such an error may be what broke the expectation: it is named first.
        watch.Check();
        throw;
    }
    watch.Check();
}

// ---- the table of targets ---------------------------------------------------------------------------

struct Target {
    const char* name;
    void (*run)(const uint8_t*, size_t);
};

inline const std::vector<Target>& Targets() {
    static const std::vector<Target> targets{
        {"spin_message", SpinMessages}, {"settings", SettingsFiles}, {"registry", RegistryText},
        {"jpeg", Jpeg},                 {"png", Png},                {"gif", Gif},
        {"bmp", Bmp},                   {"feed", FeedBodies},
    };
    return targets;
}

}  // namespace fuzzing
