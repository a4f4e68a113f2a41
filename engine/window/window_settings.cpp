/*
 * Derives window defaults from the platform: a title from the executable's path, and a swap
 * interval from the present mode.
 */
#include "engine/window/window_settings.hpp"

#include <filesystem>
#include <system_error>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace engine {

std::string program_name() {
    std::filesystem::path exe;
#if defined(_WIN32)
    wchar_t buffer[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    // A result of MAX_PATH means the path was cut off and 0 means failure; both leave exe empty,
    // giving "app".
    if (n > 0 && n < MAX_PATH) {
        exe = std::filesystem::path(std::wstring(buffer, n));
    }
#else
    std::error_code error;
    // With an error code, failure returns an empty path instead of throwing.
    exe = std::filesystem::read_symlink("/proc/self/exe", error);
#endif
    std::string name = exe.stem().string();
    return name.empty() ? std::string("app") : name;
}

int swap_interval_for(PresentMode mode, bool swap_tear_supported) {
    switch (mode) {
    case PresentMode::AutoVsync:
    case PresentMode::FifoRelaxed:
        return swap_tear_supported ? -1 : 1;
    case PresentMode::Fifo:
        return 1;
    case PresentMode::AutoNoVsync:
    case PresentMode::Immediate:
        return 0;
    }
    return 1;
}

} // namespace engine
