#pragma once
// Invariants that must stop the program in every build, release included: the message goes to
// standard error as "assertion failed: <message>" and the process aborts.

#include <cstdio>
#include <cstdlib>

namespace engine::detail {
[[noreturn]] inline void check_failed(const char* message) {
    std::fprintf(stderr, "assertion failed: %s\n", message);
    std::fflush(stderr);
    std::abort();
}
} // namespace engine::detail

/// Stops the program with "assertion failed: `message`" unless `cond` holds. Never compiled out.
#define ENGINE_CHECK(cond, message)                                                                \
    do {                                                                                           \
        if (!(cond)) {                                                                             \
            ::engine::detail::check_failed(message);                                               \
        }                                                                                          \
    } while (false)
