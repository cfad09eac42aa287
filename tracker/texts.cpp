// The texts other operations ask for by key, and the statistics page's count message, in the
// six languages. Texts of the five Latin-script languages keep to plain ASCII letters.
#include <array>
#include <utility>

#include "tracker/form1.h"

namespace tracker {

namespace {

// Holds one language's texts. GetLangText reaches the fixed ones by member pointer through
// kFixedKeys and builds "ballon" from two fields. FormatDropCount reads the three count fields
// directly.
struct LanguageTexts {
    // Switch words.
    const char* label2enabled;
    const char* label2disabled;
    // The always-on-top (263) and compactness (262) switches use the same two words in every
    // language table.
    const char* label263enabled;
    const char* label263disabled;
    const char* label262enabled;
    const char* label262disabled;
    // Tips.
    const char* s1_allred;
    const char* s1_allblack;
    const char* s1_allnone;
    // Button5Click shows nechet when every counted spin was odd and chet when every one was even.
    const char* s2_allnechet;
    const char* s2_allchet;
    // s2_allnone and s3_allnone are shown when the counted spins are mixed.
    const char* s2_allnone;
    // Button6Click shows bolshe when every counted spin was above 18 and menshe when every one was
    // 18 or below, zero included.
    const char* s3_allbolshe;
    const char* s3_allmenshe;
    const char* s3_allnone;
    // s4_none is shown when fewer spins are recorded than the parameter; s4_done is shown when the
    // four leading numbers are marked.
    const char* s4_none;
    const char* s4_done;
    // Button8Click alternates between the two sector tips, following S5Side.
    const char* s5_left;
    const char* s5_right;
    // Looked up by the keys "redo" and "undo".
    const char* redo;
    const char* undo;
    // "ballon": lead-in + N + "." + CR + lead-in + I1 " " .. I5.
    const char* ballonNumber;
    const char* ballonStrategies;
    // Count message: lead-in + name + middle + count + closing.
    const char* dropLeadIn;
    // The lead-in comes right before the name and the middle right after it, so the spaces around
    // the name belong in these texts.
    const char* dropMiddle;
    // Appended right after the count, so each language supplies its own leading space.
    const char* dropClosing;
};

using FixedText = const char* LanguageTexts::*;

// The 21 keys with a fixed text; "ballon" is built when asked for.
const std::pair<const char*, FixedText> kFixedKeys[] = {
    {"label2enabled", &LanguageTexts::label2enabled},
    {"label2disabled", &LanguageTexts::label2disabled},
    {"label263enabled", &LanguageTexts::label263enabled},
    {"label263disabled", &LanguageTexts::label263disabled},
    {"label262enabled", &LanguageTexts::label262enabled},
    {"label262disabled", &LanguageTexts::label262disabled},
    {"labelPodskazkaText_s1_allred", &LanguageTexts::s1_allred},
    {"labelPodskazkaText_s1_allblack", &LanguageTexts::s1_allblack},
    {"labelPodskazkaText_s1_allnone", &LanguageTexts::s1_allnone},
    {"labelPodskazkaText_s2_allnechet", &LanguageTexts::s2_allnechet},
    {"labelPodskazkaText_s2_allchet", &LanguageTexts::s2_allchet},
    {"labelPodskazkaText_s2_allnone", &LanguageTexts::s2_allnone},
    {"labelPodskazkaText_s3_allbolshe", &LanguageTexts::s3_allbolshe},
    {"labelPodskazkaText_s3_allmenshe", &LanguageTexts::s3_allmenshe},
    {"labelPodskazkaText_s3_allnone", &LanguageTexts::s3_allnone},
    {"labelPodskazkaText_s4_none", &LanguageTexts::s4_none},
    {"labelPodskazkaText_s4_done", &LanguageTexts::s4_done},
    {"labelPodskazkaText_s5_left", &LanguageTexts::s5_left},
    {"labelPodskazkaText_s5_right", &LanguageTexts::s5_right},
    {"redo", &LanguageTexts::redo},
    {"undo", &LanguageTexts::undo},
};

// Language 1. The fields use designated initializers, which must follow the declaration order of
// LanguageTexts; a field left out would be a null pointer.
constexpr LanguageTexts kRussian{
    .label2enabled = "Европейская",
    .label2disabled = "Американская",
    .label263enabled = "Включено",
    .label263disabled = "Выключено",
    .label262enabled = "Включено",
    .label262disabled = "Выключено",
    .s1_allred = "Вся последовательность красная, пора ставить на черный!",
    .s1_allblack = "Вся последовательность черная, пора ставить на красный!",
    .s1_allnone = "Последовательность еще меньше чем заданный параметр!",
    .s2_allnechet = "Вся последовательность нечетная, пора ставить на чет!",
    .s2_allchet = "Вся последовательность четная, пора ставить на нечет!",
    .s2_allnone = "Последовательность еще меньше чем заданный параметр",
    .s3_allbolshe = "Вся последовательность больше , пора ставить на меньше!",
    .s3_allmenshe = "Вся последовательность меньше , пора ставить на больше!",
    .s3_allnone = "Последовательность еще меньше чем заданный параметр",
    .s4_none = "Последовательность еще меньше чем заданный параметр",
    .s4_done = "Последовательность больше заданного параметра, лидеры выделены фишками",
    .s5_left = "Левый сектор выделен",
    .s5_right = "Правый сектор выделен",
    .redo = "Повтор выполнен",
    .undo = "Отмена выполнена",
    .ballonNumber = "Успешный ввод: ",
    .ballonStrategies = "Стратегии: ",
    .dropLeadIn = "Элемент ",
    .dropMiddle = " выпадал: ",
    .dropClosing = " раз.",
};

// Language 2: TextsOf(2) returns this table.
constexpr LanguageTexts kEnglish{
    .label2enabled = "European",
    .label2disabled = "American",
    .label263enabled = "On",
    .label263disabled = "Off",
    .label262enabled = "On",
    .label262disabled = "Off",
    .s1_allred = "The sequence is red, it's time to bet on black!",
    .s1_allblack = "The sequence is black, it's time to bet on red!",
    .s1_allnone = "The sequence is smaller than given parametr!",
    .s2_allnechet = "The sequence is odd, it's time to bet on even!",
    .s2_allchet = "The sequence is even, it's time to bet on odd!",
    .s2_allnone = "The sequence is smaller than given parametr!",
    .s3_allbolshe = "The sequence is more, it's time to bet on less!",
    .s3_allmenshe = "The sequence is less, it's time to bet on more!",
    .s3_allnone = "The sequence is smaller than given parametr!",
    .s4_none = "The sequence is smaller than given parametr!",
    .s4_done = "The sequence is more then given parametr, the leaders are marked with chips",
    .s5_left = "Left sector is marked",
    .s5_right = "Right sector marked",
    .redo = "Redo success",
    .undo = "Undo success",
    .ballonNumber = "Success input: ",
    .ballonStrategies = "Strategies: ",
    .dropLeadIn = "Element ",
    .dropMiddle = " dropped out: ",
    .dropClosing = " times.",
};

// Language 3: TextsOf(3) returns this table.
constexpr LanguageTexts kFrench{
    .label2enabled = "L'europeenne",
    .label2disabled = "L'americaine",
    .label263enabled = "Est allumee",
    .label263disabled = "Est coupe",
    .label262enabled = "Est allumee",
    .label262disabled = "Est coupe",
    .s1_allred = "Toute la sequence rouge, est temps mettre sur le noir!",
    .s1_allblack = "Toute la sequence noir, est temps mettre sur le rouge!",
    .s1_allnone = "la Sequence est encore plus petite que le parametre donne!",
    .s2_allnechet = "Toute la sequence impair, est temps mettre sur les pair!",
    .s2_allchet = "Toute la sequence pair, est temps mettre sur impair",
    .s2_allnone = "la Sequence est encore plus petite que le parametre donne!",
    .s3_allbolshe = "Toute la sequence plus, est temps mettre sur plus petit!",
    .s3_allmenshe = "Toute la sequence moins, est temps mettre sur plus grand!",
    .s3_allnone = "la Sequence est encore plus petite que le parametre donne",
    .s4_none = "la sequence est encore plus petite que le parametre donne",
    .s4_done = "la Sequence est plus grande que le donne Du parametre, les leaders sont selectionnes "
               "par les fiches",
    .s5_left = "un Gauche secteur est selectionne",
    .s5_right = "le secteur Droit est selectionne",
    .redo = "Retablissement reussi",
    .undo = "Annulation reussie",
    .ballonNumber = "Saisie reussie: ",
    .ballonStrategies = "Strategies: ",
    .dropLeadIn = "L'element ",
    .dropMiddle = " tombait: ",
    .dropClosing = " Une fois",
};

// Language 4: TextsOf(4) returns this table.
constexpr LanguageTexts kGerman{
    .label2enabled = "Europaisch",
    .label2disabled = "Amerikanisch",
    .label263enabled = "An",
    .label263disabled = "Aus",
    .label262enabled = "An",
    .label262disabled = "Aus",
    .s1_allred = "Die Folge ist rot, es ist zeit, auf schwarz zu setzen!",
    .s1_allblack = "Die Folge ist schwarz, es ist zeit, auf rot zu setzen!",
    .s1_allnone = "Die Folge ist kleiner, als das angegebene Parameter!",
    .s2_allnechet = "Die Folge ist ungerade, es ist Zeit, auf gerade zu setzen!",
    .s2_allchet = "Die Folge ist gerade, es ist Zeit, auf ungerade zu setzen!",
    .s2_allnone = "Die Folge ist kleiner, als das angegebene Parameter",
    .s3_allbolshe = "Die Folge ist hoch, es ist Zeit, auf niedrig zu setzen!",
    .s3_allmenshe = "Die Folge ist niedrig, es ist Zeit, auf hoch zu setzen!",
    .s3_allnone = "Die Folge ist kleiner, als das angegebene Parameter",
    .s4_none = "Die Folge ist kleiner, als das angegebene Parameter",
    .s4_done = "Die Folge ist groBer, als das Angegebene Parameter. Die Fuhrer sind mit den Chips markiert",
    .s5_left = "Der linke Sektor ist markiert",
    .s5_right = "Der rechte Sektor ist markiert",
    .redo = "Wiederholen erfolgreich",
    .undo = "Ruckgangig erfolgreich",
    .ballonNumber = "Eingabe erfolgreich: ",
    .ballonStrategies = "Strategien: ",
    .dropLeadIn = "Element ",
    .dropMiddle = " kommt vor: ",
    .dropClosing = " Mal",
};

// Language 5: TextsOf(5) returns this table.
constexpr LanguageTexts kItalian{
    .label2enabled = "Europea",
    .label2disabled = "Americana",
    .label263enabled = "Attivato",
    .label263disabled = "Non attivato",
    .label262enabled = "Attivato",
    .label262disabled = "Non attivato",
    .s1_allred = "Tutta la sequenza e rossa, e l'ora di puntare sul nero!",
    .s1_allblack = "Tutta la sequenza e nera, e l'ora di puntare sul rosso ",
    .s1_allnone = "La sequenza e ancora minore del parametro stabilito!",
    .s2_allnechet = "Tutta la sequenza e dispari, e l'ora di puntare al pari!",
    .s2_allchet = "Tutta la sequenza e pari, e l'ora di puntare al dispari!",
    .s2_allnone = "La sequenza e ancora minore del parametro stabilito",
    .s3_allbolshe = "Tutta la sequenza e superiore, e l'ora di puntare al numero minore!",
    .s3_allmenshe = "Tutta la sequenza e minore, e l'ora di puntare al numero superiore!",
    .s3_allnone = "La sequenza e ancora minore del parametro stabilito",
    .s4_none = "La sequenza e ancora minore del parametro stabilito",
    .s4_done = "La sequenza e superiore del parametro stabilito, i leader sono contrassegnati dalle fiches",
    .s5_left = "Il settore sinistro e contrassegnato",
    .s5_right = "Il settore destro e contrassegnato",
    .redo = "Ripristino riuscito",
    .undo = "Annullamento riuscito",
    .ballonNumber = "Inserimento riuscito: ",
    .ballonStrategies = "Strategie: ",
    .dropLeadIn = "L'elemento ",
    .dropMiddle = " ha vinto: ",
    .dropClosing = " volte.",
};

// Language 6: TextsOf(6) returns this table.
constexpr LanguageTexts kSpanish{
    .label2enabled = "Europea",
    .label2disabled = "Americana",
    .label263enabled = "Encendido",
    .label263disabled = "Apagado",
    .label262enabled = "Encendido",
    .label262disabled = "Apagado",
    .s1_allred = "Toda la seria es roja, es hora de hacer puesta en negro!",
    .s1_allblack = "Toda la serie es negra, es hora de hacer puesta en rojo!",
    .s1_allnone = "La serie es aun menor que el parametro dado!",
    .s2_allnechet = "Toda la serie es impar, es hora de hacer puesta en par!",
    .s2_allchet = "Toda la serie es par, es hora de hacer puesta en impar!",
    .s2_allnone = "La serie es aun menor que el parametro dado",
    .s3_allbolshe = "Toda la serie es mayor, es hora de hacer puesta en menor!",
    .s3_allmenshe = "Toda la serie es menor, es hora de hacer puesta en mayor!",
    .s3_allnone = "La serie es aun menor que el parametro dado",
    .s4_none = "La serie es aun menor que el parametro dado",
    .s4_done = "La serie es mayor que el parametro dado, los lideres son marcados por las fichas",
    .s5_left = "El sector izquierdo esta marcado",
    .s5_right = "El sector derecho esta marcado",
    .redo = "Rehecho con exito",
    .undo = "Deshecho con exito",
    .ballonNumber = "Entrada correcta: ",
    .ballonStrategies = "Estrategias: ",
    .dropLeadIn = "Elemento ",
    .dropMiddle = " ha caido: ",
    .dropClosing = " veces.",
};

// By language number 1..6.
constexpr std::array<const LanguageTexts*, 6> kLanguages = {&kRussian, &kEnglish, &kFrench,
                                                             &kGerman,  &kItalian, &kSpanish};

// Maps language number 1 .. 6 to kLanguages[lang - 1], so 4 gives kGerman, and 0, 7 or any other
// value gives nullptr.
const LanguageTexts* TextsOf(int lang) {
    return lang >= 1 && lang <= 6 ? kLanguages[size_t(lang - 1)] : nullptr;
}

}  // namespace

// Resolves a key in the current language. An unknown language or key gives an empty String,
// "ballon" is composed on each call, and every other key is matched against kFixedKeys.
String TForm1::GetLangText(const String& key) const {
    // Language is read on every call, so a change takes effect at the next lookup.
    const LanguageTexts* t = TextsOf(Language);
    if (!t) return String();
    // For example, in English with Label16 reading 17 and indicators V, X, X, X, X, the result is
    // "Success input: 17.\rStrategies: V X X X X".
    if (key == "ballon") {
        // Read afresh each time: the number and the indicators change between balloons.
        String s = t->ballonNumber + Lbl(16)->Caption() + ".\r" + t->ballonStrategies;
        for (size_t i = 0; i < Indicators.size(); ++i) {
            // Spaces go only between indicators, with none before the first or after the last.
            if (i) s += ' ';
            s += Indicators[i];
        }
        return s;
    }
    // Scans the 21 keys in order; t->*text picks that key's field in the current language's table.
    for (const auto& [name, text] : kFixedKeys)
        if (key == name) return t->*text;
    // Unknown keys, including misspelt ones, give an empty String rather than an error.
    return String();
}

// Builds the count message for the statistics page. The element name is inserted as given,
// untranslated, and an unknown language gives an empty String.
String TForm1::FormatDropCount(const String& name, int32_t count) const {
    const LanguageTexts* t = TextsOf(Language);
    if (!t) return String();
    // In English, name "RED" with count 4 gives "Element RED dropped out: 4 times.".
    return t->dropLeadIn + name + t->dropMiddle + vcl::IntToStr(count) + t->dropClosing;
}

}  // namespace tracker
