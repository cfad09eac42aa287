// The language flags and the window texts each language writes.
#include <array>
#include <cstdio>

#include "tracker/form1.h"

namespace tracker {

namespace {

// Rows are applied by control name, so each name must belong to a control BuildDesign creates.
// Column 0 also serves as the design text.
struct WindowText {
    const char* control;
    bool hint;                         // the control's hint, else its caption
    std::array<const char*, 6> text;   // by language 1..6
};

// In the order they are written.
const WindowText kWindowTexts[] = {
    {"Label4", false,
     {"Тип рулетки", "Roulette type", "le Type de la roulette", "Typ des Roulettes", "Tipo di roulette",
      "tipo de la ruleta"}},
    {"Image14", true,
     {"Отмена последнего действия", "Cancel last activity", "la Suppression de la derniere action",
      "Letzte Aktion ruckgangig", "Cancellare l'ultima azione", "Cancelacion de la ultima accion"}},
    {"Image13", true,
     {"Повтор последнего действия", "Repeat last activiy", "la Repetition de la derniere action",
      "Letzte Aktion wiederholen", "Ripetere l'ultima azione", "Repeticion de la ultima accion"}},
    {"Image12", true,
     {"Полный сброс данных", "Deleta all data", "la suppression complete donnees", "Alle Daten loschen",
      "Cancellare completamente i dati", "Borrado complete de los datos"}},
    {"Label200", false,
     {"Стратегии", "Strategy", " Les strategies", "Strategien", "Strategie", "Estrategia"}},
    {"Label17", false,
     {"Настройки", "Preferences", "Les ajustements", "Optionen", "Strumenti", "Ajustes"}},
    {"Label18", false,
     {"Статистика", "Statistics", "La statistique", "Statistik", "Statistiche", "Estadistica"}},
    {"Label201", false,
     {"Красное \\ Черное", "Red \\ Black", "Rouge\\ Noir", "Rot \\ Schwarz", "Rosso \\ Nero", "Rojo\\negro"}},
    {"Label202", false,
     {"Чет \\ Нечет", "Odd \\ Even", "Pair \\ Impair", "Odd \\ Even", "Pari \\ Dispari", "Par\\impar"}},
    {"Label203", false,
     {"Больше \\ Меньше", "More \\ Less", "Grand \\ Petit", "Hoch \\ Niedrig", "Alto \\ Basso", "Mas\\menos"}},
    {"Label204", false,
     {"Лидеры", "Leaders", "Les leaders ", "Fuhrer", "I Leader", "Lideres"}},
    {"Label205", false,
     {"Стол подсветки вероятных выпадений шарика", "Table of marking probable balls drop out",
      "La table de la surbrillance des chutes probables de la bille", "Tisch der wahrscheinlichen Treffer",
      "Tavolo per illuminare le possibili cadute della pallina",
      "La mesa, iluminacion de las caidas probables de la bolita"}},
    {"Label206", false,
     {"Стол для ввода последовательностей", "Table for sequence input ", "la Table pour l'entree des sequences",
      "Tisch zur Eingabe der Folgen", "Tavolo per inserire le sequenze", "Mesa para introducer la serie"}},
    {"Label207", false,
     {"Статистика", "Statistics", "La statistique ", "Statistik", "Statistiche", "Estadistica"}},
    {"Label208", false,
     {"Всего красных", "Red all in all", "Au total les rouges", "Rote gesamt", "Totale rosso", "Total rojo"}},
    {"Label209", false,
     {"Всего черных", "Black all in all", "Au total les noirs ", "Schwarze gesamt", "Totale nero", "Total negro"}},
    {"Label210", false,
     {"Всего zero", "Zero all in all", "Au total zero", "Zero gesamt", "Totale zero", "Total cero"}},
    {"Label211", false,
     {"Всего double zero", "Double Zero all in all", "Au total double zero", "Double Zero gesamt",
      "Totale doppio zero", "Total cero doble"}},
    {"labelStrategies", false,
     {"Стратегии", "Strategy", "Les strategies ", "Strategien", "Strategie", "Estrategia"}},
    {"labelStatistics", false,
     {"Статистика", "Statistics", "La statistique", "Statistik", "Statistiche", "Estadistica"}},
    {"labelPodskazka", false,
     {"Подсказка!", "Tips!", "L'aide!", "Hilfe!", "Suggerimento!", "Soplo!"}},
    {"labelPodskazkaText", false,
     {"Текст подсказки", "Tips text", "Le texte de l'aide", "Hilfetext", "Testo di suggerimento",
      "Texto del soplo"}},
    {"Label256", false,
     {"Красное \\ Черное", "Red \\ Black", "Rouge \\ Noir", "Rot \\ Schwarz", "Rosso \\ Nero", "Rojo\\negro"}},
    {"Label257", false,
     {"Чёт \\ Нечет", "Odd \\ Even", "Pair \\ Impair", "Gerade \\ Ungerade", "Pari \\ Dispari", "Par\\impar"}},
    {"Label258", false,
     {"Больше \\ Меньше", "More \\ Less", "Grand \\ Petit", "Hoch \\ Niedrig", "Alto \\ Basso", "Mas\\menos"}},
    {"Label259", false,
     {"Лидеры", "Leader", "Les leaders", "Fuhrer", "I leader", "Lideres"}},
    {"Label260", false,
     {"Компактность:", "Compactness:", "La compacite:", "Kompakt:", "Aspetto compatto:", "Compacidad:"}},
    {"Label261", false,
     {"Поверх всех:", "Always on top:", "Par-dessus tous:", "Uber alle:", "Sopra tutte le finestre:",
      "Encima de todos"}},
    {"Label264", false,
     {"Подробности", "Details", "Les details ", "Einzelheiten", "Dettagli", "Detalles"}},
    {"Label265", false,
     {"Сегодня только 35 выпало - 1 раз. Остальные цифры за весь день не выпали! Представляете ? ;)",
      "Press any element on the table to see the detailed statistics here.",
      "Appuyez sur n'importe quel element de la table ici Il y aura une statistique detaillee",
      "Drucken Sie auf beliebige Elemente des Tisches und erfahren Sie hier die Einzelheiten.",
      "Clicca su qualsiasi elemento del tavolo e vedrai le statistiche dettagliate.",
      "Apriete cualquier element de la mesa y aqui tundra la estadistica detallada"}},
    {"Label266", false,
     {"Статистика", "Statistics", "La statistique ", "Statistik", "Statistiche", "Estadistica"}},
    {"Label267", false,
     {"Статистика", "Statistics", "La statistique ", "Statistik", "Statistiche", "Estadistica"}},
    {"LabelHelp", false,
     {"Помощь", "Help", "L'aide", "Hilfe", "Aiuto", "Ayuda"}},
};

// Same order as the text columns, so language lang shows entry lang - 1. The lookup uses at, which
// rejects values outside 1 to 6.
constexpr std::array<const char*, 6> kLanguageNames = {"Русский", "English", "French",
                                                       "Deutsch", "Italiano", "Spanish"};

// Two-digit file numbers: 3 gives lang_03.jpg and 12 gives lang_12.jpg.
String FlagPicture(int number) {
    char file[32];
    std::snprintf(file, sizeof file, "pics/lang_%02d.jpg", number);
    return file;
}

}  // namespace

// The number is stored even outside 1 to 6, but texts are written only inside that range, since
// ApplyLanguageTexts picks columns with lang - 1.
void TForm1::SetLanguage(int lang) {
    Language = lang;
    if (lang >= 1 && lang <= 6) ApplyLanguageTexts(lang);
}

// Writes every row in table order, then the three switch captions. Find's result is used as it
// comes, so a renamed control must be renamed in the table too.
void TForm1::ApplyLanguageTexts(int lang) {
    // The recognizer page is English in every language: only English writes these.
    if (lang == 2) {
        // Item 0 is replaced in place, which relies on the items BuildDesign adds.
        sComboBox1->Items().Put(0, "Choose Casino");
        Img(113)->SetHint("Recognizer position example");
        sButton6->SetCaption("Teach!");
        sSpeedButton[1]->SetHint("Recognize");
        sSpeedButton[7]->SetHint("Submit recognition result");
        Lbl(5)->SetCaption("Recognizer");
    }
    for (const auto& row : kWindowTexts) {
        vcl::TControl* c = Find(row.control);
        // lang 1 to 6 selects column 0 to 5; for example, lang 3 takes the third text of each row.
        const char* text = row.text[size_t(lang - 1)];
        if (row.hint)
            c->SetHint(text);
        else
            c->SetCaption(text);
    }
    // Each switch shows its enabled text only when its flag is exactly 1; any other value shows
    // the disabled text, looked up by key.
    Lbl(2)->SetCaption(GetLangText(RouletteType == 1 ? "label2enabled" : "label2disabled"));
    Lbl(263)->SetCaption(GetLangText(AlwaysOnTop == 1 ? "label263enabled" : "label263disabled"));
    Lbl(262)->SetCaption(GetLangText(Compactness == 1 ? "label262enabled" : "label262disabled"));
}

// Writes column 0 of every row, the same texts language 1 gives. Language is left unchanged, and
// the switch captions are fixed strings rather than GetLangText lookups.
void TForm1::ApplyDesignTexts() {
    // The design carries the Russian texts; the language number stays 0 until FormCreate.
    for (const auto& row : kWindowTexts) {
        // Called at the end of BuildDesign, so every named control already exists when it is found
        // here.
        vcl::TControl* c = Find(row.control);
        if (row.hint)
            c->SetHint(row.text[0]);
        else
            c->SetCaption(row.text[0]);
    }
    Lbl(2)->SetCaption("Американская");
    Lbl(263)->SetCaption("Выключено");
    Lbl(262)->SetCaption("Выключено");
}

void TForm1::FlagMouseDown(int lang) {
    // lang must be 1 to 6. The name lookup below throws for any other value, after SetLanguage has
    // already stored it.
    SetLanguage(lang);
    labelLanguage->SetCaption(kLanguageNames.at(size_t(lang - 1)));
    // A missing picture stops here; the flags after it keep their look.
    for (int j = 1; j <= 6; ++j) Img(122 + j)->Picture().LoadFromFile(FlagPicture(j == lang ? j : j + 6));
}

}  // namespace tracker
