#pragma once
// The game's progress lines on standard output. Nobody may be reading them: a closed standard
// output or a reader that went away must never stop the game, so a line that cannot be written is
// dropped and play goes on.

#include <string_view>

namespace vennaroth {

/// Writes `line` and a line feed to standard output at once (no buffering in between); drops
/// whatever cannot be written.
void write_line(std::string_view line);

/// Called once at program start, before anything opens a file descriptor. On POSIX systems a
/// write to a pipe whose reader went away would raise SIGPIPE, whose default action kills the
/// process: it is ignored, so the write just fails and the line is dropped; and a standard output
/// that was closed is reopened on /dev/null, so that no descriptor opened later (the display
/// connection, a file) can take its number and receive the game's lines. On Windows a missing
/// standard output is opened on NUL.
void prepare_standard_output();

} // namespace vennaroth
