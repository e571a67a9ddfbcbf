/*
 * Checks EventHub, which holds events sent to a window's page until that page listens for their
 * name, then hands the held ones over in send order and reports later sends as delivered. Held
 * events are kept per window up to kHeldPerWindow, newest first to survive. page_gone drops a
 * window's listeners, forget drops its held events, and unlisten ends delivery only when the last
 * listener id of a name is gone.
 */
#include "shell/page_events.hpp"

#include <gtest/gtest.h>

namespace vistrel::shell {
namespace {

TEST(EventHub, HoldsEventsUntilThePageListensThenHandsThemOverInOrder) {
    EventHub hub;
    EXPECT_FALSE(hub.deliver_or_hold("badge", "upload-done", true));
    EXPECT_FALSE(hub.deliver_or_hold("badge", "show-success", "copiado"));
    EXPECT_FALSE(hub.deliver_or_hold("badge", "upload-done", false));

    // listen returns only the held events of its own name, in send order: true then false;
    // "copiado" stays held for show-success.
    EXPECT_EQ(hub.listen("badge", "upload-done", 1), (std::vector<Json>{true, false}));
    // Now that a listener exists, the send is reported as delivered instead of held.
    EXPECT_TRUE(hub.deliver_or_hold("badge", "upload-done", true));
    // Another name stays held; a second listener of the same name gets nothing held twice.
    EXPECT_EQ(hub.listen("badge", "upload-done", 2), std::vector<Json>{});
    EXPECT_EQ(hub.listen("badge", "show-success", 3), std::vector<Json>{"copiado"});
}

TEST(EventHub, ListenersBelongToOneWindowAndOnePage) {
    EventHub hub;
    hub.listen("overlay-0", "screenshot-meta", 1);
    EXPECT_TRUE(hub.listening("overlay-0", "screenshot-meta"));
    EXPECT_FALSE(hub.listening("overlay-1", "screenshot-meta"));
    EXPECT_FALSE(hub.deliver_or_hold("overlay-1", "screenshot-meta", 1));

    hub.page_gone("overlay-0");
    EXPECT_FALSE(hub.listening("overlay-0", "screenshot-meta"));
    EXPECT_FALSE(hub.deliver_or_hold("overlay-0", "screenshot-meta", 2));
    EXPECT_EQ(hub.listen("overlay-0", "screenshot-meta", 5), std::vector<Json>{2});

    // forget drops the event 1 held for overlay-1 earlier, so the next listen there gets nothing.
    hub.forget("overlay-1");
    EXPECT_EQ(hub.listen("overlay-1", "screenshot-meta", 1), std::vector<Json>{});
}

TEST(EventHub, LastUnlistenStopsDeliveryAndUnknownIdsChangeNothing) {
    EventHub hub;
    hub.listen("config", "ping", 1);
    hub.listen("config", "ping", 2);
    hub.unlisten("config", "ping", 1);
    hub.unlisten("config", "ping", 99);
    hub.unlisten("nowhere", "ping", 1);
    EXPECT_TRUE(hub.listening("config", "ping"));
    hub.unlisten("config", "ping", 2);
    EXPECT_FALSE(hub.listening("config", "ping"));
}

TEST(EventHub, KeepsOnlyTheNewestHeldEventsOfAWindow) {
    EventHub hub;
    const int sent = static_cast<int>(EventHub::kHeldPerWindow) + 3;
    // With N = kHeldPerWindow, values 0 to N+2 are sent; the three oldest, 0, 1 and 2, are
    // dropped, so 3 comes first and N+2 last.
    for (int i = 0; i < sent; ++i) hub.deliver_or_hold("badge", "tick", i);
    const auto due = hub.listen("badge", "tick", 1);
    ASSERT_EQ(due.size(), EventHub::kHeldPerWindow);
    EXPECT_EQ(due.front(), 3);
    EXPECT_EQ(due.back(), sent - 1);
}

}  // namespace
}  // namespace vistrel::shell
