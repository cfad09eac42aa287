// The language flags and the window texts they write.
#include <array>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "support/form_fixture.h"

namespace {

using testsupport::FormTest;
using vcl::TMouseButton;

// Language k's flag is image 122 + k, so the six flags are images 123 to 128.
class LanguageTest : public FormTest {
protected:
    void PressFlag(int lang, TMouseButton b = TMouseButton::mbLeft) {
        vcl::UserMouseDown(form->Img(122 + lang), b);
    }
    // Entry k - 1 holds the picture file of flag k.
    std::array<std::string, 6> FlagFiles() const {
        std::array<std::string, 6> v;
        for (int k = 1; k <= 6; ++k) v[size_t(k - 1)] = form->Img(122 + k)->Picture().FileName();
        return v;
    }
    std::string Caption(const std::string& name) const { return form->Find(name)->Caption(); }
    std::string Hint(const std::string& name) const { return form->Find(name)->Hint(); }
    // Caption and hint of every control, by name.
    std::map<std::string, std::string> Texts() const {
        std::map<std::string, std::string> m;
        // Every component that is a TControl adds two entries, "<Name> caption" and "<Name> hint".
        // Comparing two maps therefore checks every text at once.
        for (int i = 0; i < form->ComponentCount(); ++i)
            if (auto* c = dynamic_cast<vcl::TControl*>(form->Components(i))) {
                m[c->Name + " caption"] = c->Caption();
                m[c->Name + " hint"] = c->Hint();
            }
        return m;
    }
};

// At start-up Language is 2, and the captions, hints and flags match an English press. Flag 2
// shows lang_02, and the other flags show 07 and 09 to 12.
TEST_F(LanguageTest, StartIsEnglishAsAPressOnTheEnglishFlag) {
    EXPECT_EQ(form->Language, 2);
    EXPECT_EQ(form->labelLanguage->Caption(), "English");
    EXPECT_EQ(FlagFiles(), (std::array<std::string, 6>{"pics/lang_07.jpg", "pics/lang_02.jpg", "pics/lang_09.jpg",
                                                       "pics/lang_10.jpg", "pics/lang_11.jpg", "pics/lang_12.jpg"}));
    EXPECT_EQ(Caption("Label2"), "American");
    EXPECT_EQ(Caption("Label262"), "Off");
    EXPECT_EQ(Caption("Label263"), "Off");
    EXPECT_EQ(Caption("labelPodskazkaText"), "Tips text");
    EXPECT_EQ(Hint("Image12"), "Deleta all data");
    EXPECT_TRUE(dialogs.Errors().empty());
}

TEST_F(LanguageTest, APressWithAnyButtonSwitchesLanguageNameAndFlags) {
    // A right-button press switches the language just as a left press does.
    PressFlag(4, TMouseButton::mbRight);
    EXPECT_EQ(form->Language, 4);
    EXPECT_EQ(form->labelLanguage->Caption(), "Deutsch");
    EXPECT_EQ(FlagFiles(), (std::array<std::string, 6>{"pics/lang_07.jpg", "pics/lang_08.jpg", "pics/lang_09.jpg",
                                                       "pics/lang_04.jpg", "pics/lang_11.jpg", "pics/lang_12.jpg"}));
    EXPECT_EQ(Caption("Label200"), "Strategien");

    const char* names[7] = {"", "Русский", "English", "French", "Deutsch", "Italiano", "Spanish"};
    for (int k = 1; k <= 6; ++k) {
        // Odd flags are pressed with the left button and even flags with the middle one.
        PressFlag(k, k % 2 ? TMouseButton::mbLeft : TMouseButton::mbMiddle);
        EXPECT_EQ(form->Language, k);
        EXPECT_EQ(form->labelLanguage->Caption(), names[k]);
        const auto files = FlagFiles();
        for (int j = 1; j <= 6; ++j) {
            char want[32];
            // The chosen flag k shows lang_0k, and every other flag j shows j + 6. For example,
            // with German (4) selected, flag 2 shows lang_08.jpg and flag 4 shows lang_04.jpg.
            std::snprintf(want, sizeof want, "pics/lang_%02d.jpg", j == k ? j : j + 6);
            EXPECT_EQ(files[size_t(j - 1)], want) << "language " << k << " flag " << j;
        }
    }
    EXPECT_TRUE(dialogs.Errors().empty());
}

TEST_F(LanguageTest, TrickyWindowTexts) {
    struct Case {
        int lang;
        const char* control;
        bool hint;
        const char* text;
    };
    // Texts are compared exactly, including leading and trailing spaces and backslashes.
    const Case cases[] = {
        {1, "Label202", false, "Чет \\ Нечет"},
        {1, "Label257", false, "Чёт \\ Нечет"},
        {3, "Label200", false, " Les strategies"},
        {3, "Label204", false, "Les leaders "},
        {3, "Label201", false, "Rouge\\ Noir"},
        {3, "Label18", false, "La statistique"},
        {3, "Label207", false, "La statistique "},
        {2, "Label206", false, "Table for sequence input "},
        {2, "Image13", true, "Repeat last activiy"},
        {4, "Image14", true, "Letzte Aktion ruckgangig"},
        {4, "Label202", false, "Odd \\ Even"},
        {4, "Label257", false, "Gerade \\ Ungerade"},
        {5, "Label204", false, "I Leader"},
        {5, "Label259", false, "I leader"},
        {6, "Label201", false, "Rojo\\negro"},
        {6, "Label258", false, "Mas\\menos"},
        {6, "Label261", false, "Encima de todos"},
    };
    // Presses follow table order, so some cases switch from another language and others repeat the
    // current one.
    for (const auto& c : cases) {
        PressFlag(c.lang);
        EXPECT_EQ(c.hint ? Hint(c.control) : Caption(c.control), c.text) << c.lang << " " << c.control;
    }
}

// Switching to Russian changes exactly 37 texts. Switching back to English restores every caption
// and hint to its start-up value.
TEST_F(LanguageTest, EveryWindowTextChangesAndComesBack) {
    const auto english = Texts();
    PressFlag(1);
    const auto russian = Texts();
    std::map<std::string, std::string> changed;
    for (const auto& [k, v] : english)
        if (russian.at(k) != v) changed[k] = russian.at(k);
    // The 33 texts of the table, the three switches and the language name.
    EXPECT_EQ(changed.size(), 37u);
    EXPECT_EQ(changed.count("labelLanguage caption"), 1u);
    EXPECT_EQ(changed.count("Image14 hint"), 1u);
    // Image14's hint changes but its caption does not.
    EXPECT_EQ(changed.count("Image14 caption"), 0u);
    EXPECT_EQ(changed.count("Label265 caption"), 1u);
    EXPECT_EQ(changed.count("Label2 caption"), 1u);

    PressFlag(2);
    EXPECT_EQ(Texts(), english);
    // The combo box item is not a control text, so it is checked separately.
    EXPECT_EQ(form->sComboBox1->Items()[0], "Choose Casino");
}

// Switch captions follow the state fields at the time of the press. RouletteType 1 gives the
// European name, AlwaysOnTop sets Label263's on or off caption, and Compactness sets Label262's.
TEST_F(LanguageTest, SwitchCaptionsKeepTheirState) {
    form->RouletteType = 1;
    form->AlwaysOnTop = 1;
    form->Compactness = 0;
    PressFlag(4);
    EXPECT_EQ(Caption("Label2"), "Europaisch");
    EXPECT_EQ(Caption("Label263"), "An");
    EXPECT_EQ(Caption("Label262"), "Aus");

    form->RouletteType = 0;
    form->AlwaysOnTop = 0;
    form->Compactness = 1;
    PressFlag(3);
    EXPECT_EQ(Caption("Label2"), "L'americaine");
    EXPECT_EQ(Caption("Label263"), "Est coupe");
    EXPECT_EQ(Caption("Label262"), "Est allumee");
}

// Pressing the current language (5) again still rewrites the tip and detail labels, as does
// switching to language 6.
TEST_F(LanguageTest, TipAndDetailLabelsReturnToTheirPlaceholders) {
    PressFlag(5);
    for (int k : {5, 6}) {
        form->labelPodskazkaText->SetCaption("The sequence is red, it's time to bet on black!");
        form->Find("Label265")->SetCaption("Element RED dropped out: 7 times.");
        PressFlag(k);  // the same language again, then another
        EXPECT_EQ(form->labelPodskazkaText->Caption(), k == 5 ? "Testo di suggerimento" : "Texto del soplo");
        EXPECT_EQ(Caption("Label265"), k == 5 ? "Clicca su qualsiasi elemento del tavolo e vedrai le statistiche dettagliate."
                                              : "Apriete cualquier element de la mesa y aqui tundra la estadistica detallada");
    }
}

// Texts set to x survive every non-English press. The English press rewrites all of them and
// leaves the combo box with 5 items.
TEST_F(LanguageTest, RecognizerTextsAreWrittenOnlyByEnglish) {
    form->sComboBox1->Items().Put(0, "x");
    form->Img(113)->SetHint("x");
    form->sButton6->SetCaption("x");
    form->sSpeedButton[1]->SetHint("x");
    form->sSpeedButton[7]->SetHint("x");
    form->Lbl(5)->SetCaption("x");
    for (int k : {1, 3, 4, 5, 6}) {
        PressFlag(k);
        EXPECT_EQ(form->sComboBox1->Items()[0], "x") << k;
        EXPECT_EQ(form->sButton6->Caption(), "x") << k;
        EXPECT_EQ(form->Lbl(5)->Caption(), "x") << k;
    }
    PressFlag(2);
    EXPECT_EQ(form->sComboBox1->Items()[0], "Choose Casino");
    EXPECT_EQ(form->sComboBox1->Items().Count(), 5);
    EXPECT_EQ(form->Img(113)->Hint(), "Recognizer position example");
    EXPECT_EQ(form->sButton6->Caption(), "Teach!");
    EXPECT_EQ(form->sSpeedButton[1]->Hint(), "Recognize");
    EXPECT_EQ(form->sSpeedButton[7]->Hint(), "Submit recognition result");
    EXPECT_EQ(form->Lbl(5)->Caption(), "Recognizer");
}

// English to German changes flags 2 and 4. With lang_08.jpg missing, loading flag 2 fails with one
// error. Language, texts and name are already German, but both flags keep their English pictures,
// so flag 4 is never reached.
TEST_F(LanguageTest, MissingFlagPictureStopsAtThatFlag) {
    testsupport::CopyPictures(cwd.Path());
    // Going from English to German changes the second and the fourth flag.
    std::filesystem::remove(cwd.Path() / "pics" / "lang_08.jpg");
    PressFlag(4);
    ASSERT_EQ(dialogs.Errors().size(), 1u);
    EXPECT_NE(dialogs.Errors()[0].find("lang_08.jpg"), std::string::npos);
    EXPECT_EQ(form->Language, 4);
    EXPECT_EQ(Caption("Label200"), "Strategien");
    EXPECT_EQ(Caption("Label263"), "Aus");
    EXPECT_EQ(form->labelLanguage->Caption(), "Deutsch");
    EXPECT_EQ(FlagFiles(), (std::array<std::string, 6>{"pics/lang_07.jpg", "pics/lang_02.jpg", "pics/lang_09.jpg",
                                                       "pics/lang_10.jpg", "pics/lang_11.jpg", "pics/lang_12.jpg"}));
}

TEST_F(LanguageTest, DesignCarriesTheRussianTextsWithNoLanguage) {
    // Without settings.txt the start raises one error and stops before a language is set. This
    // leaves Language 0 and the texts the form was designed with.
    std::filesystem::remove(cwd.Path() / "settings.txt");
    Create();  // the start stops at the settings file, before the language is set
    ASSERT_EQ(dialogs.Errors().size(), 1u);
    EXPECT_EQ(form->Language, 0);
    // With no language chosen, GetLangText returns an empty string for this key.
    EXPECT_EQ(form->GetLangText("label2disabled"), "");
    EXPECT_EQ(Caption("Label200"), "Стратегии");
    EXPECT_EQ(Caption("Label257"), "Чёт \\ Нечет");
    EXPECT_EQ(Hint("Image12"), "Полный сброс данных");
    EXPECT_EQ(Caption("labelPodskazkaText"), "Текст подсказки");
    EXPECT_EQ(Caption("Label2"), "Американская");
    EXPECT_EQ(Caption("Label262"), "Выключено");
    EXPECT_EQ(Caption("Label263"), "Выключено");
    EXPECT_EQ(form->labelLanguage->Caption(), "Русский");
    // No flag picture is loaded when no language has been set.
    for (int k = 1; k <= 6; ++k) EXPECT_EQ(form->Img(122 + k)->Picture().FileName(), "") << k;

    // The design's texts are exactly what the Russian flag writes.
    const auto design = Texts();
    // Lbl(2) is changed first, so the final comparison also shows that the Russian press writes it
    // back.
    form->Lbl(2)->SetCaption("x");
    PressFlag(1);
    EXPECT_EQ(Texts(), design);
}

}  // namespace
