/*
 * Checks parse_global_shortcut, which reads shortcut text such as "Ctrl+Shift+S" into a set of
 * modifier bits and one canonical key name. It also checks shortcut_text, which writes a
 * combination back out as text. Two parameterised suites list accepted spellings with their
 * expected results, and refused texts with their exact error messages. Further tests check that
 * modifier order and letter case don't change the result, and that shortcut_text's output parses
 * back to the same value. A last test checks that key_names() has no duplicate name and that
 * find_key finds each one.
 */
#include "shell/keys/key_names.hpp"

#include <set>

#include <gtest/gtest.h>

namespace vistrel::shell {
namespace {

// One accepted text with the modifier bits and the canonical key it must parse to.
struct Parsed {
    const char* text;
    unsigned modifiers;
    const char* key;
};

class ParsesTo : public ::testing::TestWithParam<Parsed> {};

TEST_P(ParsesTo, CombinationOfModifiersAndCanonicalKey) {
    const auto& c = GetParam();
    auto parsed = parse_global_shortcut(c.text);
    ASSERT_TRUE(parsed.ok()) << c.text << ": " << parsed.error();
    EXPECT_EQ(parsed->modifiers, c.modifiers) << c.text;
    EXPECT_EQ(parsed->key, c.key) << c.text;
}

// Modifiers are bit flags, so a combination is their bitwise OR.
constexpr unsigned kCtrlShift = Shortcut::Ctrl | Shortcut::Shift;

INSTANTIATE_TEST_SUITE_P(
    Texts, ParsesTo,
    ::testing::Values(Parsed{"PrintScreen", 0, "PrintScreen"}, Parsed{"printscreen", 0, "PrintScreen"},
                      Parsed{"Ctrl+Shift+S", kCtrlShift, "S"}, Parsed{"ctrl+shift+s", kCtrlShift, "S"},
                      Parsed{"Shift+Ctrl+S", kCtrlShift, "S"}, Parsed{" Ctrl + Shift + KeyS ", kCtrlShift, "S"},
                      Parsed{"Control+Shift+s", kCtrlShift, "S"}, Parsed{"CmdOrCtrl+Shift+S", kCtrlShift, "S"},
                      Parsed{"CommandOrControl+P", Shortcut::Ctrl, "P"}, Parsed{"F9", 0, "F9"},
                      Parsed{"f24", 0, "F24"}, Parsed{"Alt+Digit5", Shortcut::Alt, "5"},
                      Parsed{"Option+0", Shortcut::Alt, "0"}, Parsed{"Super+Up", Shortcut::Super, "ArrowUp"},
                      Parsed{"Cmd+ArrowLeft", Shortcut::Super, "ArrowLeft"},
                      Parsed{"Meta+PageDown", Shortcut::Super, "PageDown"},
                      Parsed{"Command+Backquote", Shortcut::Super, "Backquote"},
                      Parsed{"Ctrl+Alt+Shift+Super+Delete",
                             Shortcut::Ctrl | Shortcut::Alt | Shortcut::Shift | Shortcut::Super, "Delete"},
                      Parsed{"Shift+bracketright", Shortcut::Shift, "BracketRight"},
                      Parsed{"Space", 0, "Space"}, Parsed{"Pause", 0, "Pause"}));

struct Refused {
    const char* text;
    const char* error;
};

class IsRefused : public ::testing::TestWithParam<Refused> {};

TEST_P(IsRefused, WithAnErrorText) {
    const auto& c = GetParam();
    auto parsed = parse_global_shortcut(c.text);
    ASSERT_FALSE(parsed.ok()) << c.text << " parsed to key " << parsed->key;
    EXPECT_EQ(parsed.error(), c.error);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, IsRefused,
    ::testing::Values(Refused{"Print", "nome de tecla desconhecido \"Print\" no atalho \"Print\""},
                      Refused{"Ctrl+Print", "nome de tecla desconhecido \"Print\" no atalho \"Ctrl+Print\""},
                      Refused{"", "atalho vazio"}, Refused{"   ", "atalho vazio"},
                      Refused{"Ctrl+", "o atalho \"Ctrl+\" tem uma parte vazia"},
                      Refused{"+S", "o atalho \"+S\" tem uma parte vazia"},
                      Refused{"Ctrl++S", "o atalho \"Ctrl++S\" tem uma parte vazia"},
                      Refused{"A+B", "o atalho \"A+B\" tem mais de uma tecla"},
                      Refused{"Ctrl+Shift", "o atalho \"Ctrl+Shift\" não tem tecla"},
                      Refused{"Ctrl+Hyper+S", "nome de tecla desconhecido \"Hyper\" no atalho \"Ctrl+Hyper+S\""},
                      Refused{"F25", "nome de tecla desconhecido \"F25\" no atalho \"F25\""},
                      Refused{"KeyAB", "nome de tecla desconhecido \"KeyAB\" no atalho \"KeyAB\""}));

TEST(ParseGlobalShortcut, ModifierOrderAndLetterCaseGiveTheSameCombination) {
    auto a = parse_global_shortcut("Ctrl+Shift+S");
    // "keys" is KeyS in lower case, and CONTROL is Ctrl in upper case.
    auto b = parse_global_shortcut("shift+CONTROL+keys");
    ASSERT_TRUE(a.ok() && b.ok());
    EXPECT_EQ(*a, *b);
    // Dropping Shift must give a different combination, so equality compares the modifiers and not
    // only the key.
    EXPECT_NE(*a, *parse_global_shortcut("Ctrl+S"));
}

TEST(ShortcutText, IsCanonicalAndParsesBackToTheSameCombination) {
    auto parsed = parse_global_shortcut("shift+super+alt+ctrl+f1");
    ASSERT_TRUE(parsed.ok());
    // The output order is Ctrl, Alt, Shift, Super whatever the input order, with the key in its
    // canonical case.
    EXPECT_EQ(shortcut_text(*parsed), "Ctrl+Alt+Shift+Super+F1");
    EXPECT_EQ(*parse_global_shortcut(shortcut_text(*parsed)), *parsed);
    // With no modifiers the text is the key name alone, with no plus sign.
    EXPECT_EQ(shortcut_text({0, "PrintScreen"}), "PrintScreen");
}

TEST(KeyNames, EveryCanonicalNameIsUniqueAndFindsItself) {
    std::set<std::string> names;
    for (const auto& key : key_names()) {
        // insert's second member is false for a name already seen, which flags a duplicate.
        EXPECT_TRUE(names.insert(key.name).second) << key.name;
        const KeyName* found = find_key(key.name);
        ASSERT_NE(found, nullptr) << key.name;
        EXPECT_EQ(found->name, key.name);
    }
    // 26 letters, 10 digits, 24 function keys and 31 named keys.
    EXPECT_EQ(names.size(), 91u);
}

}  // namespace
}  // namespace vistrel::shell
