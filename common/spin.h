// Spin values, colour words and language numbers shared by the programs.
#pragma once

#include <array>
#include <string>

namespace common {

// "0", "00" or "1".."36".
bool IsSpinValue(const std::string& s);
// 0 for "0" and "00", else the number; -1 for a text that is no spin value.
int SpinNumber(const std::string& s);
bool IsRed(int n);  // 1..36
// "RED", "BLACK", "ZERO" or "DZERO".
std::string ColourWord(const std::string& spin);

// Language numbers: 1 Russian, 2 English, 3 French, 4 German, 5 Italian, 6 Spanish.
inline constexpr int LangRussian = 1, LangEnglish = 2, LangFrench = 3, LangGerman = 4,
                     LangItalian = 5, LangSpanish = 6;
// "ru", "en", "fr", "de", "it", "es"; empty outside 1..6.
std::string LanguageCode(int lang);

}  // namespace common
