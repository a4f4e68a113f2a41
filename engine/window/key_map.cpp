/*
 * Translates GLFW key tokens into the engine's own key codes. Four contiguous ranges are mapped by
 * offset, and the remaining keys go through a switch. The function keeps no state, so the result
 * depends on the token alone.
 */
#include "engine/window/key_map.hpp"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

namespace engine {

// Ranges are tested first and return at once, so the switch sees only tokens outside them. A token
// matched by neither, such as GLFW_KEY_UNKNOWN, which is negative, ends in the default case.
KeyCode key_code_from_glfw(int k) {
    // The letters and digits are contiguous in both schemes.
    if (k >= GLFW_KEY_A && k <= GLFW_KEY_Z) {
        // The offset from the first key carries over: C is 2 past A in GLFW, so it becomes
        // KeyCode::A + 2. This holds only while the KeyCode letters stay consecutive and in
        // alphabetical order.
        return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (k - GLFW_KEY_A));
    }
    if (k >= GLFW_KEY_0 && k <= GLFW_KEY_9) {
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Digit0) + (k - GLFW_KEY_0));
    }
    // F1 to F12 must likewise stay consecutive in KeyCode; F5 maps to F1 + 4. Tokens from F13 up
    // fall through to Unknown.
    if (k >= GLFW_KEY_F1 && k <= GLFW_KEY_F12) {
        return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (k - GLFW_KEY_F1));
    }
    // Keypad digits have tokens of their own, so they stay distinct from the digit row.
    if (k >= GLFW_KEY_KP_0 && k <= GLFW_KEY_KP_9) {
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Numpad0) + (k - GLFW_KEY_KP_0));
    }
    // One key a line reads as the table it is.
    // clang-format off
    switch (k) {
    case GLFW_KEY_SPACE: return KeyCode::Space;
    case GLFW_KEY_APOSTROPHE: return KeyCode::Quote;
    case GLFW_KEY_COMMA: return KeyCode::Comma;
    case GLFW_KEY_MINUS: return KeyCode::Minus;
    case GLFW_KEY_PERIOD: return KeyCode::Period;
    case GLFW_KEY_SLASH: return KeyCode::Slash;
    case GLFW_KEY_SEMICOLON: return KeyCode::Semicolon;
    case GLFW_KEY_EQUAL: return KeyCode::Equal;
    case GLFW_KEY_LEFT_BRACKET: return KeyCode::BracketLeft;
    case GLFW_KEY_BACKSLASH: return KeyCode::Backslash;
    case GLFW_KEY_RIGHT_BRACKET: return KeyCode::BracketRight;
    case GLFW_KEY_GRAVE_ACCENT: return KeyCode::Backquote;
    case GLFW_KEY_ESCAPE: return KeyCode::Escape;
    case GLFW_KEY_ENTER: return KeyCode::Enter;
    case GLFW_KEY_TAB: return KeyCode::Tab;
    case GLFW_KEY_BACKSPACE: return KeyCode::Backspace;
    case GLFW_KEY_INSERT: return KeyCode::Insert;
    case GLFW_KEY_DELETE: return KeyCode::Delete;
    case GLFW_KEY_RIGHT: return KeyCode::ArrowRight;
    case GLFW_KEY_LEFT: return KeyCode::ArrowLeft;
    case GLFW_KEY_DOWN: return KeyCode::ArrowDown;
    case GLFW_KEY_UP: return KeyCode::ArrowUp;
    case GLFW_KEY_PAGE_UP: return KeyCode::PageUp;
    case GLFW_KEY_PAGE_DOWN: return KeyCode::PageDown;
    case GLFW_KEY_HOME: return KeyCode::Home;
    case GLFW_KEY_END: return KeyCode::End;
    case GLFW_KEY_CAPS_LOCK: return KeyCode::CapsLock;
    case GLFW_KEY_SCROLL_LOCK: return KeyCode::ScrollLock;
    case GLFW_KEY_NUM_LOCK: return KeyCode::NumLock;
    case GLFW_KEY_PRINT_SCREEN: return KeyCode::PrintScreen;
    case GLFW_KEY_PAUSE: return KeyCode::Pause;
    case GLFW_KEY_KP_DECIMAL: return KeyCode::NumpadDecimal;
    case GLFW_KEY_KP_DIVIDE: return KeyCode::NumpadDivide;
    case GLFW_KEY_KP_MULTIPLY: return KeyCode::NumpadMultiply;
    case GLFW_KEY_KP_SUBTRACT: return KeyCode::NumpadSubtract;
    case GLFW_KEY_KP_ADD: return KeyCode::NumpadAdd;
    // Reported apart from the main Enter key, so code that accepts either has to check both codes.
    case GLFW_KEY_KP_ENTER: return KeyCode::NumpadEnter;
    case GLFW_KEY_KP_EQUAL: return KeyCode::NumpadEqual;
    // Left and right modifiers also keep separate codes.
    case GLFW_KEY_LEFT_SHIFT: return KeyCode::ShiftLeft;
    case GLFW_KEY_LEFT_CONTROL: return KeyCode::ControlLeft;
    case GLFW_KEY_LEFT_ALT: return KeyCode::AltLeft;
    case GLFW_KEY_LEFT_SUPER: return KeyCode::SuperLeft;
    case GLFW_KEY_RIGHT_SHIFT: return KeyCode::ShiftRight;
    case GLFW_KEY_RIGHT_CONTROL: return KeyCode::ControlRight;
    case GLFW_KEY_RIGHT_ALT: return KeyCode::AltRight;
    case GLFW_KEY_RIGHT_SUPER: return KeyCode::SuperRight;
    case GLFW_KEY_MENU: return KeyCode::ContextMenu;
    case GLFW_KEY_WORLD_1: return KeyCode::IntlBackslash; // the key left of Z on ISO boards
    // Returns a value for every other token, so callers need no range check beforehand.
    default: return KeyCode::Unknown;
    }
    // clang-format on
}

} // namespace engine
