/*
 * Feeds hand-built lists of window events through apply_input_events and checks what arrives in
 * the keyboard and in the list of mouse motions. Small helpers build the events, each setting the
 * kind and the one field its test needs. The keyboard keeps its state from one call to the next,
 * so a test that spans two frames calls clear_frame between the batches.
 */
#include "engine/window/window_events.hpp"

#include <gtest/gtest.h>

namespace engine {
namespace {

WindowEvent key(KeyCode k, bool pressed) {
    WindowEvent e;
    e.kind = WindowEventKind::Key;
    e.key = k;
    e.pressed = pressed;
    return e;
}
WindowEvent focus(bool focused) {
    WindowEvent e;
    e.kind = WindowEventKind::Focus;
    e.focused = focused;
    return e;
}
WindowEvent motion(float dx, float dy) {
    WindowEvent e;
    e.kind = WindowEventKind::MouseMoved;
    e.delta = {dx, dy};
    return e;
}

TEST(WindowInput, PressesAndReleasesReachTheKeyboardInOrder) {
    Keyboard keyboard;
    std::vector<MouseMotion> motions;
    // NumpadEnter goes down and up inside one batch, so it ends up not held while its press edge
    // must still be there.
    const WindowEvent frame1[] = {key(KeyCode::W, true), key(KeyCode::NumpadEnter, true),
                                  key(KeyCode::NumpadEnter, false)};
    apply_input_events(frame1, keyboard, motions);
    EXPECT_TRUE(keyboard.pressed(KeyCode::W));
    EXPECT_TRUE(keyboard.just_pressed(KeyCode::W));
    EXPECT_FALSE(keyboard.pressed(KeyCode::NumpadEnter));
    EXPECT_TRUE(keyboard.just_pressed(KeyCode::NumpadEnter)) << "a tap within one frame counts";
    EXPECT_FALSE(keyboard.pressed(KeyCode::Enter)) << "keypad Enter is not the main Enter";

    keyboard.clear_frame();
    // The Unknown key comes first, so the release of W behind it also shows that a dropped event
    // does not end the batch.
    const WindowEvent frame2[] = {key(KeyCode::Unknown, true), key(KeyCode::W, false)};
    apply_input_events(frame2, keyboard, motions);
    EXPECT_FALSE(keyboard.pressed(KeyCode::W));
    EXPECT_TRUE(keyboard.just_released(KeyCode::W));
    EXPECT_FALSE(keyboard.pressed(KeyCode::Unknown)) << "keys without a code are dropped";
}

TEST(WindowInput, LosingFocusReleasesHeldKeys) {
    Keyboard keyboard;
    std::vector<MouseMotion> motions;
    // No release event is sent for either key: the focus loss alone has to let go of both.
    const WindowEvent events[] = {key(KeyCode::A, true), key(KeyCode::ArrowUp, true), focus(false)};
    apply_input_events(events, keyboard, motions);
    EXPECT_FALSE(keyboard.pressed(KeyCode::A));
    EXPECT_FALSE(keyboard.pressed(KeyCode::ArrowUp));
    EXPECT_TRUE(keyboard.just_released(KeyCode::A));

    keyboard.clear_frame();
    const WindowEvent back[] = {focus(true)};
    apply_input_events(back, keyboard, motions);
    EXPECT_FALSE(keyboard.pressed(KeyCode::A)) << "gaining focus presses nothing";
}

TEST(WindowInput, EachCursorMovementIsOneMotionInArrivalOrder) {
    Keyboard keyboard;
    std::vector<MouseMotion> motions;
    // The key press between the two movements must add no motion, and the movements must not be
    // summed into a single (1.5, 2).
    const WindowEvent events[] = {motion(3, 0), key(KeyCode::D, true), motion(-1.5f, 2)};
    apply_input_events(events, keyboard, motions);
    ASSERT_EQ(motions.size(), 2u);
    EXPECT_EQ(motions[0].delta, glm::vec2(3, 0));
    EXPECT_EQ(motions[1].delta, glm::vec2(-1.5f, 2));
}

} // namespace
} // namespace engine
