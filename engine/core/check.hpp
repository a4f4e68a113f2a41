#pragma once
// Invariants that must stop the program in every build, release included. Standard error gets
// two lines: "assertion failed: <message>", then the condition that failed and where it stands in
// the source, and the process aborts.

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace engine::detail {
[[noreturn]] inline void check_failed(std::string_view message, const char* condition = nullptr,
                                      const char* file = nullptr, int line = 0) {
    std::fprintf(stderr, "assertion failed: %.*s\n", static_cast<int>(message.size()),
                 message.data());
    if (condition != nullptr) {
        std::fprintf(stderr, "  check (%s) at %s:%d\n", condition, file, line);
    }
    std::fflush(stderr);
    std::abort();
}
} // namespace engine::detail

/// Stops the program with "assertion failed: `message`" and a line naming `cond` and its place in
/// the source, unless `cond` holds. `message` is anything that converts to a string view; it is
/// only evaluated when the check fails. Never compiled out.
#define ENGINE_CHECK(cond, message)                                                                \
    do {                                                                                           \
        if (!(cond)) {                                                                             \
            ::engine::detail::check_failed(message, #cond, __FILE__, __LINE__);                    \
        }                                                                                          \
    } while (false)
