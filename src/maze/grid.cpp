#include "maze/grid.hpp"

#include "engine/core/check.hpp"
#include "engine/core/random.hpp"

namespace vennaroth {

MazeGrid create_maze_grid(std::uint64_t size) {
    // Odd sizes give a centre room for the player's start; below 3 the centre room would touch the
    // outer wall and could be the exit.
    ENGINE_CHECK(size >= 3 && size % 2 == 1, "size >= 3 && size % 2 == 1");
    MazeGrid grid;
    grid.south_open = PassageGrid(size);
    grid.west_open = PassageGrid(size);
    grid.size = size;
    return grid;
}

void generate_layout(MazeGrid& grid) {
    const std::uint64_t n = grid.size;
    const std::uint64_t m = n / 2;
    auto& south = grid.south_open;
    auto& west = grid.west_open;

    // The order of draws is part of the layout's contract: exit side, exit index, then the inner
    // passages room by room. Outer sides cost no draw.
    const auto side = static_cast<ExitSide>(engine::random::range(0, 4));
    grid.exit_side = side;
    grid.exit_index = engine::random::range(0, n);
    for (std::uint64_t r = 0; r < n; ++r) {
        for (std::uint64_t c = 0; c < n; ++c) {
            if (r < n - 1) {
                south[r][c] = engine::random::boolean();
            }
            if (c > 0) {
                west[r][c] = engine::random::boolean();
            }
        }
    }

    std::uint64_t er = 0;
    std::uint64_t ec = 0;
    switch (side) {
    case ExitSide::South:
        er = n - 1;
        ec = grid.exit_index;
        break;
    case ExitSide::North:
        er = 0;
        ec = grid.exit_index;
        break;
    case ExitSide::East:
        er = grid.exit_index;
        ec = n - 1;
        break;
    case ExitSide::West:
        er = grid.exit_index;
        ec = 0;
        break;
    }

    // The guaranteed route: along the centre row to the exit's column, then along that column to
    // the exit's row. It only ever opens.
    if (ec > m) {
        for (std::uint64_t k = m + 1; k <= ec; ++k) {
            west[m][k] = 1;
        }
    } else {
        for (std::uint64_t k = m; k > ec; --k) {
            west[m][k] = 1;
        }
    }
    if (er > m) {
        for (std::uint64_t r = m; r < er; ++r) {
            south[r][ec] = 1;
        }
    } else {
        for (std::uint64_t r = m; r > er; --r) {
            south[r - 1][ec] = 1;
        }
    }

    // North and East exits lie in the outer walls that no room builds; those keep them open.
    if (side == ExitSide::South) {
        south[n - 1][ec] = 1;
    } else if (side == ExitSide::West) {
        west[er][0] = 1;
    }

    // No room without an open inner passage. One pass on the values as they stand, so a passage
    // opened for column 0 counts for column 1 when its turn comes.
    for (std::uint64_t r = 0; r < n; ++r) {
        for (std::uint64_t c = 0; c < n; ++c) {
            const bool open = (r < n - 1 && south[r][c] != 0) || (r > 0 && south[r - 1][c] != 0) ||
                              (c > 0 && west[r][c] != 0) || (c < n - 1 && west[r][c + 1] != 0);
            if (!open) {
                west[r][c > 0 ? c : 1] = 1;
            }
        }
    }
}

} // namespace vennaroth
