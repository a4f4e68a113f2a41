/*
 * Checks the translation from GLFW key tokens to KeyCode from two sides. A table pins the exact
 * result for chosen tokens, including ones that must give Unknown, and a sweep over GLFW's key
 * range shows that no code comes up twice and none is left out.
 */
#include "engine/window/key_map.hpp"

#include <set>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(KeyMap, PhysicalTokensMapToTheirUsNames) {
    struct Case {
        int glfw;
        KeyCode key;
    };
    // The last three rows are the negative cases: GLFW's own unknown key, and two real tokens that
    // have no KeyCode.
    const Case cases[] = {
        {GLFW_KEY_W, KeyCode::W},
        {GLFW_KEY_A, KeyCode::A},
        {GLFW_KEY_Z, KeyCode::Z},
        {GLFW_KEY_0, KeyCode::Digit0},
        {GLFW_KEY_9, KeyCode::Digit9},
        {GLFW_KEY_ENTER, KeyCode::Enter},
        {GLFW_KEY_KP_ENTER, KeyCode::NumpadEnter},
        {GLFW_KEY_ESCAPE, KeyCode::Escape},
        {GLFW_KEY_UP, KeyCode::ArrowUp},
        {GLFW_KEY_DOWN, KeyCode::ArrowDown},
        {GLFW_KEY_LEFT, KeyCode::ArrowLeft},
        {GLFW_KEY_RIGHT, KeyCode::ArrowRight},
        {GLFW_KEY_F1, KeyCode::F1},
        {GLFW_KEY_F12, KeyCode::F12},
        {GLFW_KEY_KP_0, KeyCode::Numpad0},
        {GLFW_KEY_KP_9, KeyCode::Numpad9},
        {GLFW_KEY_APOSTROPHE, KeyCode::Quote},
        {GLFW_KEY_GRAVE_ACCENT, KeyCode::Backquote},
        {GLFW_KEY_WORLD_1, KeyCode::IntlBackslash},
        {GLFW_KEY_RIGHT_ALT, KeyCode::AltRight},
        {GLFW_KEY_MENU, KeyCode::ContextMenu},
        {GLFW_KEY_UNKNOWN, KeyCode::Unknown},
        {GLFW_KEY_F13, KeyCode::Unknown},
        {GLFW_KEY_WORLD_2, KeyCode::Unknown},
    };
    for (const Case c : cases) {
        EXPECT_EQ(key_code_from_glfw(c.glfw), c.key) << "GLFW key " << c.glfw;
    }
}

TEST(KeyMap, NoTwoTokensShareAKeyCode) {
    std::set<KeyCode> seen;
    int named = 0;
    // Starting at 0 leaves out GLFW_KEY_UNKNOWN, which is -1. Unknown results are skipped because
    // many numbers share that code, and would otherwise count as repeats.
    for (int k = 0; k <= GLFW_KEY_LAST; ++k) {
        const KeyCode code = key_code_from_glfw(k);
        if (code == KeyCode::Unknown) {
            continue;
        }
        ++named;
        EXPECT_TRUE(seen.insert(code).second) << "GLFW key " << k << " repeats a code";
    }
    // Every KeyCode but Unknown has a GLFW position.
    EXPECT_EQ(named, static_cast<int>(key_code_count) - 1);
}

} // namespace
} // namespace engine
