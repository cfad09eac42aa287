// What the promotion links, the banners and the two links to the maker's pages open.
#include "common/deployment.h"
#include "tracker/form1.h"
#include "vcl/shell.h"

namespace tracker {

using namespace vcl;

namespace {

// The shell's answer is not looked at: a click that opens nothing just does nothing.
void Open(const String& target) { (void)ShellOpen(target); }

// The maker's page for a language number 1..6; empty for any other.
String MakerPage(int language, const char* page) {
    static const char* const codes[6] = {"ru", "en", "fr", "de", "it", "es"};
    if (language < 1 || language > 6) return {};
    return "http://" + deployment::SiteHost() + "/" + codes[language - 1] + "/" + page;
}

// Qormandy's address carries the partner id as it stands at the click, with no key.
String QormandyAddress(const TLabel* affiliate) {
    return "http://" + deployment::QormandyHost() + "/?" + affiliate->Caption();
}

}  // namespace

void TForm1::TextLinkClick(int slot) {
    const String& mode = Feed.Mode;
    if (mode == "1") Open(Feed.TrackingAddress[size_t(slot - 1)]);
    if (mode == "3") Open(Feed.TrackingAddress[size_t(slot - 1)]);
    if (mode == "2") Open(QormandyAddress(lblAffiliate));
}

void TForm1::FlashBannerClick(int slot) { Open(Feed.TrackingAddress[size_t(slot - 1)]); }

void TForm1::GifBannerClick(int) { Open(QormandyAddress(lblAffiliate)); }

void TForm1::labelStrategiesClick(TObject*) {
    const String page = MakerPage(Language, "roulette_strategy.html");
    if (!page.empty()) Open(page);
}

void TForm1::LabelHelpClick(TObject*) {
    const String page = MakerPage(Language, "help.html");
    if (!page.empty()) Open(page);
}

}  // namespace tracker
