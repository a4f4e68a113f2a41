#include "engine/core/check.hpp"
#include "engine/core/random.hpp"
#include "engine/ecs/commands.hpp"
#include "maze/grid.hpp"
#include "maze/maze.hpp"

#include <deque>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

using vennaroth::ExitSide;
using vennaroth::MazeGrid;

namespace {

using Draw = engine::RandomDraw;
using Cells = std::vector<std::pair<std::uint64_t, std::uint64_t>>; // (row, column)

// A grid as one string per row, '1' for an open passage.
std::vector<std::string> picture(const vennaroth::PassageGrid& g) {
    std::vector<std::string> rows;
    for (std::size_t r = 0; r < g.size(); ++r) {
        std::string row;
        for (std::size_t c = 0; c < g.size(); ++c) {
            row += g[r][c] != 0 ? '1' : '0';
        }
        rows.push_back(row);
    }
    return rows;
}

std::vector<std::string> picture_of(std::uint64_t size, const Cells& open) {
    std::vector<std::string> rows(size, std::string(size, '0'));
    for (auto [r, c] : open) {
        rows[r][c] = '1';
    }
    return rows;
}

// The script for one layout: exit side and index, then the inner passages' booleans room by room
// in row-major order, south before west, as the pictures give them. Outer sides take no value.
std::vector<std::uint64_t> layout_script(ExitSide side, std::uint64_t index,
                                         const std::vector<std::string>& south,
                                         const std::vector<std::string>& west) {
    const std::size_t n = south.size();
    std::vector<std::uint64_t> values{static_cast<std::uint64_t>(side), index};
    for (std::size_t r = 0; r < n; ++r) {
        for (std::size_t c = 0; c < n; ++c) {
            if (r < n - 1) {
                values.push_back(south[r][c] == '1' ? 1 : 0);
            }
            if (c > 0) {
                values.push_back(west[r][c] == '1' ? 1 : 0);
            }
        }
    }
    return values;
}

MazeGrid scripted_layout(std::vector<std::uint64_t> values, std::uint64_t size) {
    engine::ScriptedRandom script(std::move(values));
    engine::ScopedRandom guard(script);
    MazeGrid grid = vennaroth::create_maze_grid(size);
    vennaroth::generate_layout(grid);
    return grid;
}

// Every inner passage of one kind open, the other kind closed, so that no room is left closed
// and the closed-room pass changes nothing: what the route opens shows alone.
std::vector<std::string> all_inner(std::uint64_t n, bool south) {
    std::vector<std::string> rows(n, std::string(n, '1'));
    for (std::uint64_t i = 0; i < n; ++i) {
        if (south) {
            rows[n - 1][i] = '0';
        } else {
            rows[i][0] = '0';
        }
    }
    return rows;
}
std::vector<std::string> none(std::uint64_t n) {
    return std::vector<std::string>(n, std::string(n, '0'));
}

TEST(MazeGrid, NewGridHasEveryPassageClosedAndNoExit) {
    const MazeGrid grid = vennaroth::create_maze_grid(5);
    EXPECT_EQ(grid.size, 5u);
    EXPECT_EQ(grid.exit_index, 0u);
    EXPECT_FALSE(grid.exit_side.has_value());
    EXPECT_EQ(picture(grid.south_open), none(5));
    EXPECT_EQ(picture(grid.west_open), none(5));
}

// A source that stops the program on any draw, so a death test shows that the size test comes
// first.
class NoDraws final : public engine::RandomSource {
  public:
    std::uint32_t next_u32() override { engine::detail::check_failed("drew before the size test"); }
};

TEST(MazeGridDeathTest, BadSizeStopsTheLevelBuildBeforeAnyDraw) {
    for (std::uint64_t size : {0u, 1u, 2u, 4u}) {
        SCOPED_TRACE(size);
        EXPECT_DEATH(
            {
                NoDraws no_draws;
                engine::ScopedRandom guard(no_draws);
                engine::World world;
                engine::CommandQueue queue;
                engine::Commands commands(world, queue);
                engine::Assets<engine::Mesh> meshes;
                engine::Assets<engine::StandardMaterial> materials;
                vennaroth::spawn_grid(commands, meshes, materials, 1.0f, {size, 9.0f});
            },
            "assertion failed: size >= 3 && size % 2 == 1");
    }
}

TEST(MazeGridDeathTest, CreatingAGridOfAnEvenSizeStops) {
    EXPECT_DEATH((void)vennaroth::create_maze_grid(6),
                 "assertion failed: size >= 3 && size % 2 == 1");
}

TEST(GenerateLayout, DrawsExitSideExitIndexThenOneBooleanPerInnerPassage) {
    for (std::uint64_t n : {3u, 5u, 9u}) {
        SCOPED_TRACE(n);
        engine::ScriptedRandom script({1, n - 1});
        engine::ScopedRandom guard(script);
        MazeGrid grid = vennaroth::create_maze_grid(n);
        vennaroth::generate_layout(grid);

        std::vector<Draw> expected{{Draw::Kind::Range, 0, 4}, {Draw::Kind::Range, 0, n}};
        expected.insert(expected.end(), 2 * n * (n - 1), Draw{Draw::Kind::Boolean});
        EXPECT_EQ(script.draws(), expected);
        EXPECT_EQ(grid.exit_side, ExitSide::North);
        EXPECT_EQ(grid.exit_index, n - 1);
    }
}

TEST(GenerateLayout, BooleansGoToTheRoomsInRowMajorOrderSouthBeforeWest) {
    // Size 3, East exit in the centre row. Drawn per room: (0,0) S; (0,1) S W; (0,2) S W; (1,0) S;
    // (1,1) S W; (1,2) S W; (2,1) W; (2,2) W.
    const MazeGrid grid = scripted_layout({2, 1, 1, 0, 1, 1, 0, 0, 1, 0, 0, 0, 0, 1}, 3);
    EXPECT_EQ(picture(grid.south_open), (std::vector<std::string>{"101", "010", "000"}));
    // The route opens west[1][2]; room (2,0), left closed, opens west[2][1].
    EXPECT_EQ(picture(grid.west_open), (std::vector<std::string>{"010", "001", "011"}));
}

struct RouteCase {
    const char* name;
    std::uint64_t size;
    ExitSide side;
    std::uint64_t index;
    Cells south; // opened by the route and the exit doorway
    Cells west;
};

const RouteCase route_cases[] = {
    {"south exit at 2, size 3", 3, ExitSide::South, 2, {{1, 2}, {2, 2}}, {{1, 2}}},
    {"west corner exit, size 5", 5, ExitSide::West, 0, {{1, 0}, {0, 0}}, {{2, 2}, {2, 1}, {0, 0}}},
    {"east exit at the middle, size 5", 5, ExitSide::East, 2, {}, {{2, 3}, {2, 4}}},
    {"north exit at the middle, size 5", 5, ExitSide::North, 2, {{1, 2}, {0, 2}}, {}},
    {"north corner exit at 0, size 3", 3, ExitSide::North, 0, {{0, 0}}, {{1, 1}}},
    {"east corner exit at 4, size 5", 5, ExitSide::East, 4, {{2, 4}, {3, 4}}, {{2, 3}, {2, 4}}},
    {"south exit at 0, size 7",
     7,
     ExitSide::South,
     0,
     {{3, 0}, {4, 0}, {5, 0}, {6, 0}},
     {{3, 3}, {3, 2}, {3, 1}}},
};

TEST(GenerateLayout, RouteOpensTheCentreRowThenTheExitColumnAndTheExitDoorway) {
    for (const RouteCase& tc : route_cases) {
        SCOPED_TRACE(tc.name);
        const std::uint64_t n = tc.size;
        {
            // Random south passages all open: the west grid holds just the route's west cells.
            const MazeGrid g =
                scripted_layout(layout_script(tc.side, tc.index, all_inner(n, true), none(n)), n);
            EXPECT_EQ(picture(g.west_open), picture_of(n, tc.west));
        }
        {
            const MazeGrid g =
                scripted_layout(layout_script(tc.side, tc.index, none(n), all_inner(n, false)), n);
            EXPECT_EQ(picture(g.south_open), picture_of(n, tc.south));
        }
    }
}

TEST(GenerateLayout, ClosedRoomsOpenTheirWestPassageOrInColumnZeroTheEastOne) {
    struct Case {
        std::uint64_t size;
        ExitSide side;
        std::uint64_t index;
        std::vector<std::string> south, west;
    };
    // Every random passage closed: only the route, the exit and the closed-room pass open any.
    const Case cases[] = {
        {3, ExitSide::South, 2, {"000", "001", "001"}, {"011", "011", "010"}},
        {5,
         ExitSide::West,
         0,
         {"10000", "10000", "00000", "00000", "00000"},
         {"11111", "01111", "01111", "01111", "01111"}},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.size);
        const MazeGrid g =
            scripted_layout({static_cast<std::uint64_t>(tc.side), tc.index}, tc.size);
        EXPECT_EQ(picture(g.south_open), tc.south);
        EXPECT_EQ(picture(g.west_open), tc.west);
    }
}

// Rooms reachable from the centre through open passages.
std::vector<std::vector<bool>> reachable_from_center(const MazeGrid& g) {
    const std::size_t n = g.size;
    std::vector<std::vector<bool>> seen(n, std::vector<bool>(n, false));
    std::deque<std::pair<std::size_t, std::size_t>> todo{{n / 2, n / 2}};
    seen[n / 2][n / 2] = true;
    const auto visit = [&](std::size_t r, std::size_t c) {
        if (!seen[r][c]) {
            seen[r][c] = true;
            todo.emplace_back(r, c);
        }
    };
    while (!todo.empty()) {
        const auto [r, c] = todo.front();
        todo.pop_front();
        if (r + 1 < n && g.south_open[r][c] != 0)
            visit(r + 1, c);
        if (r > 0 && g.south_open[r - 1][c] != 0)
            visit(r - 1, c);
        if (c > 0 && g.west_open[r][c] != 0)
            visit(r, c - 1);
        if (c + 1 < n && g.west_open[r][c + 1] != 0)
            visit(r, c + 1);
    }
    return seen;
}

TEST(GenerateLayout, RandomLayoutsHaveNoClosedRoomAReachableExitAndOneOuterOpening) {
    int unreachable_rooms = 0;
    for (std::uint64_t n : {3u, 5u, 7u, 21u}) {
        for (std::uint64_t seed = 0; seed < 200; ++seed) {
            SCOPED_TRACE(testing::Message() << "size " << n << " seed " << seed);
            engine::SeededRandom random(seed * 7919 + n);
            engine::ScopedRandom guard(random);
            MazeGrid g = vennaroth::create_maze_grid(n);
            vennaroth::generate_layout(g);
            ASSERT_TRUE(g.exit_side.has_value());
            ASSERT_LT(g.exit_index, n);

            for (std::size_t r = 0; r < n; ++r) {
                for (std::size_t c = 0; c < n; ++c) {
                    const bool open = (r + 1 < n && g.south_open[r][c] != 0) ||
                                      (r > 0 && g.south_open[r - 1][c] != 0) ||
                                      (c > 0 && g.west_open[r][c] != 0) ||
                                      (c + 1 < n && g.west_open[r][c + 1] != 0);
                    ASSERT_TRUE(open) << "room " << r << ", " << c;
                }
            }

            const auto seen = reachable_from_center(g);
            std::size_t er = g.exit_index, ec = g.exit_index;
            switch (*g.exit_side) {
            case ExitSide::South:
                er = n - 1;
                break;
            case ExitSide::North:
                er = 0;
                break;
            case ExitSide::East:
                ec = n - 1;
                break;
            case ExitSide::West:
                ec = 0;
                break;
            }
            ASSERT_TRUE(seen[er][ec]);
            for (const auto& row : seen) {
                for (bool s : row) {
                    unreachable_rooms += s ? 0 : 1;
                }
            }

            // The rooms' outer sides: closed but for a South or West exit's own doorway.
            for (std::size_t i = 0; i < n; ++i) {
                const bool south_exit = g.exit_side == ExitSide::South && i == ec;
                const bool west_exit = g.exit_side == ExitSide::West && i == er;
                ASSERT_EQ(g.south_open[n - 1][i] != 0, south_exit) << "column " << i;
                ASSERT_EQ(g.west_open[i][0] != 0, west_exit) << "row " << i;
            }
        }
    }
    // Not a perfect maze: some rooms are cut off from the start, and that is allowed.
    EXPECT_GT(unreachable_rooms, 0);
}

} // namespace
