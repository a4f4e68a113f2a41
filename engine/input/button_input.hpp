#pragma once
// Per-frame state of a set of buttons: held, pressed in this frame, released in this frame.
// The platform feeds the presses and releases that arrived between two frames just before the
// next one; `clear_frame` runs at the end of every frame, so "just pressed" means "went down since
// the last frame ended" and a press is never seen by two frames.

#include <bitset>
#include <cstddef>
#include <initializer_list>

namespace engine {

template <typename Button, std::size_t N>
class ButtonInput {
  public:
    void press(Button b) {
        const auto i = index(b);
        if (!held_[i]) {
            just_pressed_[i] = true;
        }
        held_[i] = true;
    }
    void release(Button b) {
        const auto i = index(b);
        if (held_[i]) {
            just_released_[i] = true;
        }
        held_[i] = false;
    }
    /// Releases every held button (focus lost: the platform will not report their releases).
    void release_all() {
        just_released_ |= held_;
        held_.reset();
    }
    void clear_frame() {
        just_pressed_.reset();
        just_released_.reset();
    }

    [[nodiscard]] bool pressed(Button b) const { return held_[index(b)]; }
    [[nodiscard]] bool just_pressed(Button b) const { return just_pressed_[index(b)]; }
    [[nodiscard]] bool just_released(Button b) const { return just_released_[index(b)]; }
    [[nodiscard]] bool any_pressed(std::initializer_list<Button> bs) const {
        for (Button b : bs) {
            if (pressed(b)) {
                return true;
            }
        }
        return false;
    }

  private:
    static std::size_t index(Button b) { return static_cast<std::size_t>(b); }
    std::bitset<N> held_, just_pressed_, just_released_;
};

} // namespace engine
