/*
 * Checks the window grant, which decides per operation, window label and page origin whether a
 * call is admitted, and the glob patterns it matches labels with. The grant admits only operations
 * in its fixed list, only for the three label families, and only for local pages. Glob patterns
 * match the whole label, support ?, *, character classes and escapes, and refuse malformed syntax
 * at compile time.
 */
#include <gtest/gtest.h>

#include <set>

#include "manifest/glob_pattern.hpp"
#include "manifest/window_grant.hpp"

namespace vistrel {
namespace {

manifest::WindowGrant grant() {
    // make can fail, since it compiles the label patterns.
    auto made = manifest::WindowGrant::make();
    EXPECT_TRUE(made) << made.error();
    return std::move(*made);
}

TEST(WindowGrant, CoversTheThreeWindowKindsByLabel) {
    struct Case {
        std::string label;
        bool admitted;
    } cases[] = {
        {"overlay-0", true}, {"overlay-17", true}, {"overlay-", true}, {"config", true}, {"badge", true},
        {"Config", false},   {"overlay", false},   {"badge2", false},  {"xoverlay-1", false},
        {"settings", false}, {"", false},
    };
    const auto g = grant();
    for (const auto& c : cases) EXPECT_EQ(g.admits("window.close", c.label, true), c.admitted) << c.label;
}

TEST(WindowGrant, AdmitsLocalPagesOnly) {
    const auto g = grant();
    EXPECT_TRUE(g.admits("event.listen", "badge", true));
    // The last argument marks whether the calling page is local; the same operation and label are
    // refused for a non-local page.
    EXPECT_FALSE(g.admits("event.listen", "badge", false));
}

TEST(WindowGrant, AdmitsTheListedOperationsAndNoOthers) {
    const auto g = grant();
    for (const auto* operation : {"event.listen", "event.emit", "window.close", "window.setIgnoreCursorEvents",
                                  "app.getVersion", "clipboard.writeText", "clipboard.writeImage", "dialog.save",
                                  "globalShortcut.register", "notification.show", "opener.openUrl",
                                  "window.isVisible", "menu.setAsWindowsMenuForMacOS", "tray.setTooltip"})
        EXPECT_TRUE(g.admits(operation, "overlay-3", true)) << operation;
    for (const auto* operation : {"dialog.open", "dialog.message", "clipboard.writeHtml", "clipboard.readImage",
                                  "clipboard.clear", "window.setTitle", "window.minimize", "window.create",
                                  "webview.create", "webview.setSize", "opener.openPath", "opener.revealItemInDir",
                                  "globalShortcut.unregister", "globalShortcut.registerAll",
                                  "app.defaultWindowIcon", "app.setTheme", "Event.listen", "upload_image", ""})
        EXPECT_FALSE(g.admits(operation, "config", true)) << operation;
}

TEST(WindowGrant, HoldsOneHundredTwentyFourDistinctOperations) {
    const auto operations = manifest::admitted_operations();
    EXPECT_EQ(operations.size(), 124u);
    // Putting the list into a set checks it has no duplicates: a repeated name would shrink the
    // set below 124.
    EXPECT_EQ(std::set<std::string_view>(operations.begin(), operations.end()).size(), 124u);
}

TEST(GlobPattern, MatchesWholeLabels) {
    struct Case {
        std::string pattern, text;
        bool matches;
    } cases[] = {
        {"a*b", "ab", true},       {"a*b", "axxb", true},     {"a*b", "axxbc", false},
        {"*-*", "overlay-1", true}, {"?x", "ax", true},         {"?x", "x", false},
        {"[0-9]*", "7up", true},   {"[0-9]*", "up", false},   {"[!a]", "b", true},
        {"[!a]", "a", false},      {"[]]", "]", true},        {"\\*", "*", true},
        {"\\*", "a", false},       {"a**", "a", true},        {"", "", true},
    };
    for (const auto& c : cases) {
        auto glob = manifest::GlobPattern::compile(c.pattern);
        ASSERT_TRUE(glob) << glob.error();
        EXPECT_EQ(glob->matches(c.text), c.matches) << c.pattern << " ~ " << c.text;
    }
}

TEST(GlobPattern, RefusesMalformedPatterns) {
    // An unclosed class, a trailing backslash, a reversed range and an unclosed negated class are
    // all refused with the same error prefix.
    for (const auto* pattern : {"[abc", "abc\\", "[z-a]", "[!"}) {
        const auto glob = manifest::GlobPattern::compile(pattern);
        ASSERT_FALSE(glob) << pattern;
        EXPECT_TRUE(glob.error().starts_with("padrão inválido ")) << glob.error();
    }
}

}  // namespace
}  // namespace vistrel
