/*
 * Parses spin texts and maps them to colour words and language codes; SpinNumber is the one parser
 * the others rely on.
 */
#include "common/spin.h"

namespace common {

int SpinNumber(const std::string& s) {
    if (s == "0" || s == "00") return 0;
    // Leading zeros, signs and longer texts are rejected, so "07" and "+7" give -1.
    if (s.empty() || s.size() > 2 || s[0] < '1' || s[0] > '9') return -1;
    int n = s[0] - '0';
    if (s.size() == 2) {
        if (s[1] < '0' || s[1] > '9') return -1;
        n = n * 10 + (s[1] - '0');
    }
    // Two digits above 36, such as "37", give -1.
    return n <= 36 ? n : -1;
}

bool IsSpinValue(const std::string& s) { return SpinNumber(s) >= 0; }

bool IsRed(int n) {
    static constexpr std::array<bool, 37> red = [] {
        std::array<bool, 37> r{};
        for (int v : {1, 3, 5, 7, 9, 12, 14, 16, 18, 19, 21, 23, 25, 27, 30, 32, 34, 36}) r[v] = true;
        return r;
    }();
    return n >= 1 && n <= 36 && red[static_cast<size_t>(n)];
}

std::string ColourWord(const std::string& spin) {
    if (spin == "0") return "ZERO";
    if (spin == "00") return "DZERO";
    // An invalid text gets -1, which IsRed rejects, so it reads "BLACK".
    return IsRed(SpinNumber(spin)) ? "RED" : "BLACK";
}

std::string LanguageCode(int lang) {
    static const char* codes[] = {"ru", "en", "fr", "de", "it", "es"};
    return lang >= 1 && lang <= 6 ? codes[lang - 1] : "";
}

}  // namespace common
