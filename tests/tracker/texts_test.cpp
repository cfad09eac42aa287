// Texts asked for by key, the recognizer's balloon text and the statistics count message.
#include <algorithm>
#include <array>
#include <climits>
#include <string>
#include <vector>

#include "support/form_fixture.h"

namespace {

using testsupport::FormTest;

// Every key must give a non-empty text in each language 1 to 6.
const char* const kKeys[] = {
    "label2enabled", "label2disabled", "label263enabled", "label263disabled", "label262enabled",
    "label262disabled", "labelPodskazkaText_s1_allred", "labelPodskazkaText_s1_allblack",
    "labelPodskazkaText_s1_allnone", "labelPodskazkaText_s2_allnechet", "labelPodskazkaText_s2_allchet",
    "labelPodskazkaText_s2_allnone", "labelPodskazkaText_s3_allbolshe", "labelPodskazkaText_s3_allmenshe",
    "labelPodskazkaText_s3_allnone", "labelPodskazkaText_s4_none", "labelPodskazkaText_s4_done",
    "labelPodskazkaText_s5_left", "labelPodskazkaText_s5_right", "ballon", "redo", "undo",
};

class TextsTest : public FormTest {
protected:
    std::string Text(int lang, const std::string& key) {
        // The language stays switched after the call, so a later GetLangText uses the last
        // language set here.
        form->SetLanguage(lang);
        return form->GetLangText(key);
    }
    void SetBalloonValues(const std::string& number, std::array<std::string, 5> indicators) {
        // The balloon text is built at lookup time from label 16 and the indicators, so they must
        // be set before asking for it.
        form->Lbl(16)->SetCaption(number);
        form->Indicators = indicators;
    }
};

TEST_F(TextsTest, EveryKeyHasATextInEveryLanguageAndSwitchWordsDiffer) {
    for (int lang = 1; lang <= 6; ++lang) {
        for (const char* key : kKeys) EXPECT_FALSE(Text(lang, key).empty()) << lang << " " << key;
        // The switches find their state by comparing with the enabled word.
        for (const char* sw : {"label2", "label263", "label262"})
            EXPECT_NE(Text(lang, std::string(sw) + "enabled"), Text(lang, std::string(sw) + "disabled"))
                << lang << " " << sw;
    }
}

TEST_F(TextsTest, UnknownKeysAndLanguagesGiveTheEmptyText) {
    struct Case {
        int lang;
        std::string key;
    };
    // Lookup needs the exact key: case, spaces around it and prefixes all miss. Languages outside
    // 1 to 6 (0, 7, -1) give empty text for every key, and FormatDropCount does the same.
    const Case cases[] = {
        {2, "Ballon"},           {2, ""},
        {2, "LABEL2ENABLED"},    {2, "label263enabled "},
        {2, " label263enabled"}, {2, "labelPodskazkaText_s1"},
        {1, "labelpodskazkatext_s5_left"}, {2, "label264enabled"},
        {0, "label2enabled"},    {7, "label2enabled"},
        {0, "ballon"},           {-1, "undo"},
    };
    for (const auto& c : cases) EXPECT_EQ(Text(c.lang, c.key), "") << c.lang << " '" << c.key << "'";
    form->SetLanguage(0);
    EXPECT_EQ(form->FormatDropCount("RED", 7), "");
    form->SetLanguage(7);
    EXPECT_EQ(form->FormatDropCount("RED", 7), "");
}

TEST_F(TextsTest, TrickyTexts) {
    struct Case {
        int lang;
        const char* key;
        const char* text;
    };
    // Texts are pinned as stored, including the missing final "!" and the trailing space, so the
    // two "none" texts differ only there.
    const Case cases[] = {
        {3, "label263enabled", "Est allumee"},
        {3, "label262enabled", "Est allumee"},
        {3, "label263disabled", "Est coupe"},
        {2, "labelPodskazkaText_s1_allnone", "The sequence is smaller than given parametr!"},
        {2, "labelPodskazkaText_s2_allnone", "The sequence is smaller than given parametr!"},
        {1, "labelPodskazkaText_s1_allnone", "Последовательность еще меньше чем заданный параметр!"},
        {1, "labelPodskazkaText_s2_allnone", "Последовательность еще меньше чем заданный параметр"},
        {3, "labelPodskazkaText_s3_allnone", "la Sequence est encore plus petite que le parametre donne"},
        {3, "labelPodskazkaText_s4_none", "la sequence est encore plus petite que le parametre donne"},
        {5, "labelPodskazkaText_s1_allblack", "Tutta la sequenza e nera, e l'ora di puntare sul rosso "},
        {6, "labelPodskazkaText_s1_allred", "Toda la seria es roja, es hora de hacer puesta en negro!"},
        {4, "labelPodskazkaText_s4_done",
         "Die Folge ist groBer, als das Angegebene Parameter. Die Fuhrer sind mit den Chips markiert"},
        {4, "label2enabled", "Europaisch"},
        {1, "label262enabled", "Включено"},
        {2, "labelPodskazkaText_s5_right", "Right sector marked"},
        {2, "redo", "Redo success"},
        {2, "undo", "Undo success"},
    };
    for (const auto& c : cases) EXPECT_EQ(Text(c.lang, c.key), c.text) << c.lang << " " << c.key;
}

TEST_F(TextsTest, BalloonIsBuiltFromTheRecognisedNumberAndIndicatorsOfThatMoment) {
    SetBalloonValues("17", {"V", "X", "X", "X", "V"});
    // The number ends the first line with a period. "\r" alone separates the lines, and the
    // indicators follow, each with one space before it.
    EXPECT_EQ(Text(2, "ballon"), "Success input: 17.\rStrategies: V X X X V");
    EXPECT_EQ(Text(1, "ballon"), "Успешный ввод: 17.\rСтратегии: V X X X V");

    SetBalloonValues("00", {"X", "V", "V", "X", "X"});
    // Text(2, …) left the form in language 2 after the call above, so this lookup gives the
    // English text.
    EXPECT_EQ(form->GetLangText("ballon"), "Успешный ввод: 00.\rСтратегии: X V V X X");
    EXPECT_EQ(Text(2, "ballon"), "Success input: 00.\rStrategies: X V V X X");
}

TEST_F(TextsTest, BalloonInTheOtherLanguagesHasTheSameShape) {
    SetBalloonValues("36", {"V", "X", "V", "X", "V"});
    std::vector<std::string> seen;
    for (int lang = 3; lang <= 6; ++lang) {
        const std::string s = Text(lang, "ballon");
        ASSERT_EQ(s.find('\n'), std::string::npos) << lang;
        const size_t cr = s.find('\r');
        ASSERT_NE(cr, std::string::npos) << lang;
        EXPECT_EQ(s.find('\r', cr + 1), std::string::npos) << lang;
        // first ends in " 36." and second ends in " V X V X V", each after a non-empty lead-in.
        const std::string first = s.substr(0, cr), second = s.substr(cr + 1);
        EXPECT_GT(first.size(), std::string(" 36.").size()) << lang;
        EXPECT_EQ(first.substr(first.size() - 4), " 36.") << lang;
        EXPECT_GT(second.size(), std::string(" V X V X V").size()) << lang;
        EXPECT_EQ(second.substr(second.size() - 10), " V X V X V") << lang;
        for (unsigned char ch : s) EXPECT_LT(ch, 0x80) << lang << " keeps to plain ASCII";
        // Dropping the last three characters ("36.") keeps each language's lead-in with its
        // trailing space.
        seen.push_back(first.substr(0, first.size() - 3));
    }
    // Each language has its own lead-in.
    std::sort(seen.begin(), seen.end());
    // On a sorted vector, unique returns end() only when no two lead-ins are equal.
    EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end());
}

TEST_F(TextsTest, CountMessageJoinsThePiecesOfTheLanguage) {
    struct Case {
        int lang;
        const char* name;
        int32_t count;
        const char* text;
    };
    // The count is written in decimal even when negative, including INT32_MIN. An empty name
    // leaves two spaces. Trailing punctuation varies by language.
    const Case cases[] = {
        {2, "RED", 7, "Element RED dropped out: 7 times."},
        {2, "Middle 2TO1", 0, "Element Middle 2TO1 dropped out: 0 times."},
        {4, "RED", 7, "Element RED kommt vor: 7 Mal"},
        {1, "17", 1, "Элемент 17 выпадал: 1 раз."},
        {3, "1-18", 12, "L'element 1-18 tombait: 12 Une fois"},
        {5, "00", 3, "L'elemento 00 ha vinto: 3 volte."},
        {6, "BLACK", 25, "Elemento BLACK ha caido: 25 veces."},
        {2, "", -4, "Element  dropped out: -4 times."},
        {2, "RED", INT32_MIN, "Element RED dropped out: -2147483648 times."},
        {4, "0", 123456, "Element 0 kommt vor: 123456 Mal"},
    };
    for (const auto& c : cases) {
        form->SetLanguage(c.lang);
        EXPECT_EQ(form->FormatDropCount(c.name, c.count), c.text) << c.lang;
    }
}

}  // namespace
