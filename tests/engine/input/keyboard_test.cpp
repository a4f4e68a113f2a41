/*
 * Checks how Keyboard turns press and release calls into a held state and into edges that last one
 * frame. The table drives a bare Keyboard through the calls of a single frame, with clear_frame
 * marking the boundary to the frame before. The last test runs a whole App with CorePlugin to show
 * that the edges are also cleared between updates there.
 */
#include "engine/app/app.hpp"
#include "engine/app/core_plugin.hpp"
#include "engine/input/keyboard.hpp"

#include <gtest/gtest.h>
#include <ostream>
#include <vector>

using namespace engine;

namespace {

// What the platform reports between two frames for one key, and what a system then sees.
struct KeyCase {
    const char* name;
    bool held_before;        // down since an earlier frame
    std::vector<bool> calls; // press (true) and release (false), in the order reported
    bool held, just_pressed, just_released;
    // CTest lists a case by its name, not by the bytes of the struct.
    friend void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }
};

class KeyboardFrame : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyboardFrame, ReportsHeldAndThisFramesEdges) {
    const KeyCase& c = GetParam();
    Keyboard keys;
    if (c.held_before) {
        // Clearing the frame drops the edge of this press but keeps the key held, as if it had
        // gone down earlier.
        keys.press(KeyCode::W);
        keys.clear_frame();
    }
    // The order matters: press then release leaves the key up, release then press leaves it down,
    // yet both report the two edges.
    for (bool down : c.calls) {
        down ? keys.press(KeyCode::W) : keys.release(KeyCode::W);
    }
    EXPECT_EQ(keys.pressed(KeyCode::W), c.held);
    EXPECT_EQ(keys.just_pressed(KeyCode::W), c.just_pressed);
    EXPECT_EQ(keys.just_released(KeyCode::W), c.just_released);
}

// Edges follow real changes of state. A press on a held key and a release of a key that is up add
// none, while a tap from up to down to up ends not held with both edges set.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyboardFrame,
    ::testing::Values(KeyCase{"Press", false, {true}, true, true, false},
                      KeyCase{"RepeatWhileHeldIsNoNewPress", true, {true}, true, false, false},
                      KeyCase{"HeldWithoutEvents", true, {}, true, false, false},
                      KeyCase{"Release", true, {false}, false, false, true},
                      KeyCase{"ReleaseOfAKeyNotHeld", false, {false}, false, false, false},
                      // A tap shorter than a frame must still count as a press.
                      KeyCase{"TapWithinOneFrame", false, {true, false}, false, true, true},
                      KeyCase{"ReleasedAndPressedAgain", true, {false, true}, true, true, true}),
    [](const auto& info) { return info.param.name; });

TEST(Keyboard, MainAndKeypadEnterAreDifferentKeys) {
    Keyboard keys;
    keys.press(KeyCode::NumpadEnter);
    EXPECT_FALSE(keys.just_pressed(KeyCode::Enter));
    EXPECT_FALSE(keys.pressed(KeyCode::Enter));
    EXPECT_TRUE(keys.just_pressed(KeyCode::NumpadEnter));
}

TEST(Keyboard, FocusLossReleasesEveryHeldKey) {
    Keyboard keys;
    keys.press(KeyCode::W);
    keys.press(KeyCode::ArrowLeft);
    keys.clear_frame();
    // Comes after clear_frame, so the release edges seen below stem from this call alone. S was
    // never down and must get no edge.
    keys.release_all();
    EXPECT_FALSE(keys.pressed(KeyCode::W));
    EXPECT_FALSE(keys.pressed(KeyCode::ArrowLeft));
    EXPECT_TRUE(keys.just_released(KeyCode::W));
    EXPECT_TRUE(keys.just_released(KeyCode::ArrowLeft));
    EXPECT_FALSE(keys.just_released(KeyCode::S));
}

TEST(Keyboard, AFrameSeesAPressOnceAndTheKeyHeldAfterwards) {
    App app;
    app.add_plugins(CorePlugin{});
    std::vector<bool> seen_just, seen_held;
    app.add_systems(Stage::Update, [&](Res<Keyboard> keys) {
        seen_just.push_back(keys->just_pressed(KeyCode::Escape));
        seen_held.push_back(keys->pressed(KeyCode::Escape));
    });
    // Pressed before the first update and never again. The first frame sees the edge and the held
    // key; the second sees only the held key, since no release arrives.
    app.world().resource<Keyboard>().press(KeyCode::Escape);
    app.update();
    app.update();
    EXPECT_EQ(seen_just, (std::vector<bool>{true, false}));
    EXPECT_EQ(seen_held, (std::vector<bool>{true, true}));
}

} // namespace
