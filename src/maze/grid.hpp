#pragma once
// The layout of one level: which passages between neighbouring rooms are open, and which single
// doorway of the outer wall is the exit. Rows run along +Z (row 0 at the -Z edge), columns along +X
// (column 0 at the -X edge). A layout lives only for the level build that draws it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vennaroth {

/// The side of the outer wall that holds the exit, and where the exit room lies.
enum class ExitSide : std::uint8_t {
    South = 0, // +Z, the last row: exit room (size - 1, exit_index)
    North = 1, // -Z, row 0: exit room (0, exit_index)
    East = 2,  // +X, the last column: exit room (exit_index, size - 1)
    West = 3,  // -X, column 0: exit room (exit_index, 0)
};

/// A size x size table of passage flags indexed [row][column], stored row-major in one flat
/// buffer, one byte per flag (non-zero: open).
class PassageGrid {
  public:
    PassageGrid() = default;
    explicit PassageGrid(std::size_t size) : size_(size), open_(size * size, 0) {}

    [[nodiscard]] std::span<std::uint8_t> operator[](std::size_t row) {
        return {open_.data() + row * size_, size_};
    }
    [[nodiscard]] std::span<const std::uint8_t> operator[](std::size_t row) const {
        return {open_.data() + row * size_, size_};
    }
    [[nodiscard]] std::size_t size() const { return size_; }

  private:
    std::size_t size_ = 0;
    std::vector<std::uint8_t> open_;
};

/// One level's layout. Every passage between neighbours is held once: the one between rows r and
/// r + 1 of column c in south_open[r][c], the one between columns c - 1 and c of row r in
/// west_open[r][c]. The -Z side of row 0 and the +X side of the last column have no flag: those
/// outer doorways are the outer walls' own.
struct MazeGrid {
    PassageGrid south_open;            // the room's +Z side; in the last row only a South exit
    PassageGrid west_open;             // the room's -X side; in column 0 only a West exit
    std::uint64_t size = 0;            // rooms per side, odd and at least 3
    std::uint64_t exit_index = 0;      // the exit room's column (South, North) or row (East, West)
    std::optional<ExitSide> exit_side; // none until the layout is drawn
};

/// A layout with every passage closed and no exit yet. Stops the program with "assertion failed:
/// size >= 3 && size % 2 == 1" if the size is even or below 3, before anything is drawn.
[[nodiscard]] MazeGrid create_maze_grid(std::uint64_t size);

/// Draws the layout into a new record from the calling thread's generator: exit side, exit index,
/// then one fair boolean per inner passage in row-major order (south, then west, per room); then
/// opens a route from the centre room to the exit room and the exit doorway, and opens a passage
/// of every room left with none. Afterwards every room has an open inner passage and the exit is
/// reachable from the centre.
void generate_layout(MazeGrid& grid);

} // namespace vennaroth
