/*
 * Applies a batch of window events in order: known keys change the keyboard, movements are
 * appended to motions without clearing it, and losing focus releases the held keys. Close and
 * resize events change nothing here.
 */
#include "engine/window/window_events.hpp"

namespace engine {

void apply_input_events(std::span<const WindowEvent> events, Keyboard& keyboard,
                        std::vector<MouseMotion>& motions) {
    for (const WindowEvent& e : events) {
        switch (e.kind) {
        case WindowEventKind::Key:
            if (e.key == KeyCode::Unknown) {
                break;
            }
            if (e.pressed) {
                keyboard.press(e.key);
            } else {
                keyboard.release(e.key);
            }
            break;
        case WindowEventKind::Focus:
            // Gaining focus presses nothing; a key counts as down only from its next press event.
            if (!e.focused) {
                keyboard.release_all();
            }
            break;
        case WindowEventKind::MouseMoved:
            motions.push_back(MouseMotion{e.delta});
            break;
        case WindowEventKind::CloseRequested:
        case WindowEventKind::FramebufferResized:
            break;
        }
    }
}

} // namespace engine
