#include "game/console.hpp"

#include <cerrno>
#include <string>

#ifdef _WIN32
#include <cstdio>
#include <io.h>
#include <windows.h>
#else
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace vennaroth {

namespace {

// One raw write to standard output's descriptor: how much went out, or a negative count on
// failure (errno says why).
long long write_to_standard_output(const char* at, std::size_t size) {
#ifdef _WIN32
    const int fd = _fileno(stdout);
    return fd < 0 ? -1 : _write(fd, at, static_cast<unsigned>(size));
#else
    return ::write(STDOUT_FILENO, at, size);
#endif
}

} // namespace

void write_line(std::string_view line) {
    // One write for the line and its line feed, straight to the descriptor: nothing stays in a
    // buffer that a later line would have to push out, and a failed write leaves no state behind.
    std::string text;
    text.reserve(line.size() + 1);
    text.append(line);
    text.push_back('\n');
    const char* at = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const long long n = write_to_standard_output(at, left);
        if (n > 0) {
            at += n;
            left -= static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return; // closed, broken pipe, full disk: the rest of the line is dropped
        }
    }
}

void prepare_standard_output() {
#ifdef _WIN32
    // Windows raises no signal for a pipe whose reader went away: the write just fails. A process
    // started without a standard output gets one on NUL, so every write has somewhere to go.
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (out == nullptr || out == INVALID_HANDLE_VALUE || _fileno(stdout) < 0) {
        FILE* reopened = nullptr;
        static_cast<void>(freopen_s(&reopened, "NUL", "w", stdout));
    }
#else
    std::signal(SIGPIPE, SIG_IGN);
    if (::fcntl(STDOUT_FILENO, F_GETFD) == -1 && errno == EBADF) {
        const int fd = ::open("/dev/null", O_WRONLY);
        if (fd >= 0 && fd != STDOUT_FILENO) {
            ::dup2(fd, STDOUT_FILENO);
            ::close(fd);
        }
    }
#endif
}

} // namespace vennaroth
