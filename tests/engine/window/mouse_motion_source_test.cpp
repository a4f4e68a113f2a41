// The motion feed between a window's sources and its MouseMoved events: raw motion counts only
// while the window has the focus, a poll's burst becomes one event summed in order, and without a
// raw source the cursor's movement is the motion, as before.

#include "engine/window/mouse_motion_source.hpp"

#include <gtest/gtest.h>
#include <limits>
#include <ostream>
#include <vector>

namespace engine {
namespace {

using Kind = RawPointerInput::Kind;

RawPointerInput moved(float dx, float dy) {
    return {Kind::Motion, {dx, dy}, 0};
}
const RawPointerInput gained{Kind::FocusGained, {}, 0};
const RawPointerInput lost{Kind::FocusLost, {}, 0};

std::vector<glm::vec2> deltas(const std::vector<WindowEvent>& events) {
    std::vector<glm::vec2> out;
    for (const WindowEvent& e : events) {
        EXPECT_EQ(e.kind, WindowEventKind::MouseMoved);
        out.push_back(e.delta);
    }
    return out;
}

struct FocusCase {
    const char* name;
    bool focused_at_open;
    std::vector<RawPointerInput> poll;
    std::vector<glm::vec2> expected; // the events of that poll
    friend void PrintTo(const FocusCase& c, std::ostream* os) { *os << c.name; }
};

class RawFocus : public ::testing::TestWithParam<FocusCase> {};

TEST_P(RawFocus, CountsOnlyTheMotionMadeWhileFocused) {
    const FocusCase& c = GetParam();
    MouseMotionFeed feed(true, c.focused_at_open);
    std::vector<WindowEvent> events;
    feed.take_raw(c.poll, events);
    EXPECT_EQ(deltas(events), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Polls, RawFocus,
    ::testing::Values(
        FocusCase{
            "FocusedBurstIsOneSum", true, {moved(10, 1), moved(10, -1), moved(5, 0)}, {{25, 0}}},
        FocusCase{"UnfocusedMotionIsDropped", false, {moved(100, 0), moved(3, 4)}, {}},
        FocusCase{
            "OnlyTheMotionAfterTheFocusCame", false, {moved(50, 0), gained, moved(7, 2)}, {{7, 2}}},
        FocusCase{
            "OnlyTheMotionBeforeTheFocusWent", true, {moved(7, 2), lost, moved(50, 0)}, {{7, 2}}},
        FocusCase{"LostAndRegainedWithinOnePoll",
                  true,
                  {moved(1, 0), lost, moved(100, 100), gained, moved(2, 0)},
                  {{3, 0}}},
        FocusCase{"FocusAloneIsNoMotion", false, {gained}, {}},
        FocusCase{"ANothingPollSendsNothing", true, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RawMotion, FocusCarriesOverFromOnePollToTheNext) {
    MouseMotionFeed feed(true, true);
    std::vector<WindowEvent> events;
    const RawPointerInput first[] = {moved(4, 0), lost};
    feed.take_raw(first, events);
    EXPECT_FALSE(feed.focused());
    const RawPointerInput second[] = {moved(9, 9)};
    feed.take_raw(second, events);
    const RawPointerInput third[] = {gained, moved(-2, 0)};
    feed.take_raw(third, events);
    EXPECT_EQ(deltas(events), (std::vector<glm::vec2>{{4, 0}, {-2, 0}}))
        << "nothing for the unfocused poll and no jump when the focus returns";
}

TEST(RawMotion, ABurstIsSummedInArrivalOrder) {
    // In 32-bit floats 1e8 + 1 - 1e8 is 0 in this order and 1 in another: the order is kept.
    MouseMotionFeed feed(true, true);
    std::vector<WindowEvent> events;
    const RawPointerInput burst[] = {moved(1e8f, 0), moved(1, 0), moved(-1e8f, 0)};
    feed.take_raw(burst, events);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].delta.x, (1e8f + 1.0f) + -1e8f);
    EXPECT_EQ(events[0].delta.x, 0.0f);
}

RawPointerInput at(int device, float x, float y) {
    return {Kind::Position, {x, y}, device};
}
constexpr float unchanged = std::numeric_limits<float>::quiet_NaN();

TEST(RawMotion, AnAbsoluteDevicesMotionIsTheStepBetweenItsPositions) {
    MouseMotionFeed feed(true, true);
    std::vector<WindowEvent> events;
    const RawPointerInput first[] = {at(5, 100, 50), at(5, 110, unchanged), at(9, 7, 7),
                                     at(5, 110, 45), at(9, 8, 7)};
    feed.take_raw(first, events);
    // Device 5: nothing for its first position, then (10, 0) and (0, -5); device 9: (1, 0).
    EXPECT_EQ(deltas(events), (std::vector<glm::vec2>{{11, -5}}));

    // Moved while another window had the focus: the next step starts where it then was.
    events.clear();
    const RawPointerInput second[] = {lost, at(5, 300, 300), gained, at(5, 301, 302)};
    feed.take_raw(second, events);
    EXPECT_EQ(deltas(events), (std::vector<glm::vec2>{{1, 2}}));
}

TEST(RawMotion, TheCursorIsIgnoredWhenRawMotionFeedsTheWindow) {
    MouseMotionFeed feed(true, true);
    std::vector<WindowEvent> events;
    feed.cursor_at({10, 10}, events);
    feed.cursor_at({30, 12}, events);
    EXPECT_TRUE(events.empty()) << "the same motion would count twice";
}

TEST(CursorFallback, WithoutRawMotionTheCursorsMovementIsTheMotion) {
    MouseMotionFeed feed(false, false);
    ASSERT_FALSE(feed.raw());
    std::vector<WindowEvent> events;
    feed.cursor_at({100, 50}, events); // the first position has nothing before it
    feed.cursor_at({110, 48}, events);
    feed.cursor_at({105.5, 48}, events);
    EXPECT_EQ(deltas(events), (std::vector<glm::vec2>{{10, -2}, {-4.5f, 0}}));
}

TEST(CursorFallback, LeavingAndReenteringTheWindowIsNoJump) {
    MouseMotionFeed feed(false, true);
    std::vector<WindowEvent> events;
    feed.cursor_at({1270, 300}, events);
    feed.cursor_crossed(); // out at the right edge
    feed.cursor_crossed(); // back in on the left
    feed.cursor_at({2, 310}, events);
    feed.cursor_at({5, 310}, events);
    EXPECT_EQ(deltas(events), (std::vector<glm::vec2>{{3, 0}}));
}

} // namespace
} // namespace engine
