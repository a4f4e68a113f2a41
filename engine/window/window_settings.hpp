#pragma once
// How the primary window is opened: size, decorations, mode, cursor and how frames are presented.

#include <cstdint>
#include <string>

namespace engine {

/// How swapped frames meet the display's refresh.
enum class PresentMode : std::uint8_t {
    AutoVsync,   // relaxed vsync where the surface offers it (a late frame tears), else Fifo
    AutoNoVsync, // no vsync: frames show as soon as they are done
    Fifo,        // strict vsync: every frame waits for a refresh
    FifoRelaxed, // vsync, but a frame that misses a refresh shows at once; Fifo where unsupported
    Immediate,   // no vsync; may tear
};

enum class WindowMode : std::uint8_t {
    Windowed,
    BorderlessFullscreen, // the monitor's current video mode, no decorations
    Fullscreen,           // exclusive, at the window's size
};

enum class CursorGrab : std::uint8_t {
    None,   // the cursor moves freely in and out of the window
    Locked, // hidden and held in the window; motion keeps being reported
};

struct CursorOptions {
    bool visible = true;
    CursorGrab grab = CursorGrab::None;
};

/// The name of the running program: its executable's file name without directories or
/// extension ("app" if it cannot be read).
[[nodiscard]] std::string program_name();

struct WindowSettings {
    std::string title = program_name();
    std::uint32_t width = 1280; // logical pixels
    std::uint32_t height = 720; // logical pixels
    bool resizable = true;
    bool decorated = true;
    WindowMode mode = WindowMode::Windowed;
    CursorOptions cursor{};
    PresentMode present_mode = PresentMode::Fifo;
};

/// The swap interval that realises `mode`: 1 waits for every refresh, -1 is adaptive vsync, 0
/// none. Adaptive vsync needs the swap-tear extension; without it the vsync modes fall back to 1.
[[nodiscard]] int swap_interval_for(PresentMode mode, bool swap_tear_supported);

} // namespace engine
