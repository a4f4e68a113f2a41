/*
 * Checks how append_batches groups the draws of a pass into multi-draw calls over merged index
 * ranges and instanced runs of a single mesh. Each case in the table fills a fresh DrawBatches
 * through reset and one append, then compares its commands, sub-draws and placement. The use
 * counts passed in steer the choice: with slots on, a mesh drawn once takes the slot of its index
 * range, while one drawn more often becomes instanced. The last test appends two passes to one
 * DrawBatches, whose run numbering carries over.
 */
#include "engine/render/draw_batches.hpp"

#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace engine {

// Readable failures: which command or range differs.
void PrintTo(const DrawCommand& c, std::ostream* os) {
    *os << (c.multi ? "multi" : "instanced") << (c.cull_back_faces ? " culled" : " two-sided")
        << " first " << c.first << " count " << c.count << " mesh " << c.mesh;
}
// Offset, then length: {200, 36} prints as [200, +36) and covers indices 200 to 235.
void PrintTo(const IndexRange& r, std::ostream* os) {
    *os << "[" << r.offset << ", +" << r.count << ")";
}

namespace {

// Five ranges of the index buffer: 0, 1 and 2 lie side by side, 3 stands apart, 4 follows it.
const std::vector<IndexRange> ranges = {{0, 36}, {36, 36}, {72, 6}, {200, 36}, {236, 12}};

struct BatchCase {
    // Doubles as the suffix of the generated test's name, so it must be unique and hold only
    // letters, digits or underscores.
    std::string name;
    std::vector<BatchDraw> draws; // in pass order
    BatchSettings settings;
    // A multi command's first and count select entries of sub_draws, and its mesh is 0. An
    // instanced command's select draw data instead: {false, true, 5, 3, 1} draws mesh 1 three
    // times from entry 5.
    std::vector<DrawCommand> commands;
    std::vector<IndexRange> sub_draws;
    // One entry per draw, in pass order: the mesh index for a draw in a range slot, or a number
    // counted up from the reset value for an instanced one.
    std::vector<std::uint32_t> placement;
};

// The draw data of instanced runs starts after the five range slots.
constexpr std::uint32_t runs = 5;

// Draws of meshes 1, 1, 1 give {0, 3, 0, 0, 0}. A mesh must be a valid index into ranges, as the
// bound is not checked here.
std::vector<std::uint32_t> uses_of(const std::vector<BatchDraw>& draws) {
    std::vector<std::uint32_t> uses(ranges.size(), 0);
    for (const BatchDraw& d : draws) {
        ++uses[d.mesh];
    }
    return uses;
}

void PrintTo(const BatchCase& c, std::ostream* os) {
    *os << c.name;
}

class DrawBatching : public ::testing::TestWithParam<BatchCase> {};

TEST_P(DrawBatching, GroupsDrawsIntoTheExpectedCalls) {
    const BatchCase& c = GetParam();
    DrawBatches out;
    // Run numbering starts at 5 to leave the slots to single draws, or at 0 when slots are off.
    out.reset(c.settings.use_slots ? runs : 0);
    append_batches(c.draws, ranges, uses_of(c.draws), c.settings, out);
    EXPECT_EQ(out.commands, c.commands);
    EXPECT_EQ(out.sub_draws, c.sub_draws);
    EXPECT_EQ(out.placement, c.placement);
}

const BatchSettings unordered{.use_slots = true, .ordered = false};
// For meshes 0, 3, 3, 1 an ordered pass needs three commands, because the last draw may not move
// ahead of the run of mesh 3. An unordered pass lets it join the first batch.
const BatchSettings ordered{.use_slots = true, .ordered = true};

// Ranges 0, 1 and 2 merge into 36 + 36 + 6 = 78 indices; with a limit of 72 the first two fill one
// sub-draw and the last 6 indices go into a second. In the culling case mesh 2 is drawn once
// culled and once two-sided, so its use count of 2 keeps it out of the slots, and the differing
// culling splits it into two runs of one.
INSTANTIATE_TEST_SUITE_P(
    Cases, DrawBatching,
    ::testing::Values(BatchCase{"NeighbouringRangesMergeIntoOneSubDraw",
                                {{0, true}, {1, true}, {2, true}},
                                unordered,
                                {{true, true, 0, 1, 0}},
                                {{0, 78}},
                                {0, 1, 2}},
                      BatchCase{"RangesApartStaySeparateSubDrawsOfOneCall",
                                {{0, true}, {3, true}, {4, true}},
                                unordered,
                                {{true, true, 0, 2, 0}},
                                {{0, 36}, {200, 48}},
                                {0, 3, 4}},
                      BatchCase{"MergingStopsAtThePartSize",
                                {{0, true}, {1, true}, {2, true}},
                                {.use_slots = true, .ordered = false, .max_merged_indices = 72},
                                {{true, true, 0, 2, 0}},
                                {{0, 72}, {72, 6}},
                                {0, 1, 2}},
                      BatchCase{"ARangeDrawnSeveralTimesIsOneInstancedRun",
                                {{1, true}, {1, true}, {1, true}},
                                unordered,
                                {{false, true, runs, 3, 1}},
                                {},
                                {runs, runs + 1, runs + 2}},
                      BatchCase{"UnorderedSingleDrawsAfterARunJoinTheBatchBeforeIt",
                                {{0, true}, {3, true}, {3, true}, {1, true}, {4, true}},
                                unordered,
                                {{true, true, 0, 3, 0}, {false, true, runs, 2, 3}},
                                // A run between two neighbours ends the merging.
                                {{0, 36}, {36, 36}, {236, 12}},
                                {0, runs, runs + 1, 1, 4}},
                      BatchCase{
                          "OrderedSingleDrawsAfterARunStartANewBatch",
                          {{0, true}, {3, true}, {3, true}, {1, true}},
                          ordered,
                          {{true, true, 0, 1, 0}, {false, true, runs, 2, 3}, {true, true, 1, 1, 0}},
                          {{0, 36}, {36, 36}},
                          {0, runs, runs + 1, 1}},
                      BatchCase{"ACullingChangeStartsANewBatchAndARun",
                                {{0, true}, {1, false}, {2, false}, {2, true}},
                                unordered,
                                {{true, true, 0, 1, 0},
                                 {true, false, 1, 1, 0},
                                 {false, false, runs, 1, 2},
                                 {false, true, runs + 1, 1, 2}},
                                {{0, 36}, {36, 36}},
                                {0, 1, runs, runs + 1}},
                      BatchCase{"WithoutSlotsEveryDrawIsInstanced",
                                {{0, true}, {1, true}, {1, true}},
                                {.use_slots = false, .ordered = false},
                                {{false, true, 0, 1, 0}, {false, true, 1, 2, 1}},
                                {},
                                {0, 1, 2}},
                      BatchCase{"NothingToDrawGivesNoCommands", {}, unordered, {}, {}, {}}),
    [](const ::testing::TestParamInfo<BatchCase>& info) { return info.param.name; });

TEST(DrawBatching, ASecondPassContinuesTheFirstPassesRuns) {
    // The blended pass is appended after the opaque one: its runs' draw data follows the opaque
    // runs', its batches follow the opaque batches.
    const std::vector<BatchDraw> opaque = {{3, true}, {3, true}, {0, true}};
    const std::vector<BatchDraw> blended = {{4, true}, {4, true}};
    // Uses are summed over both passes before either is appended, giving {1, 0, 0, 2, 2}. A mesh
    // drawn once in each pass thus counts as 2 and not as a single draw.
    std::vector<std::uint32_t> uses(ranges.size(), 0);
    for (const auto* pass : {&opaque, &blended}) {
        for (const BatchDraw& d : *pass) {
            ++uses[d.mesh];
        }
    }
    DrawBatches out;
    // Reset once only, so that the second append continues from the state the first one left.
    out.reset(runs);
    append_batches(opaque, ranges, uses, unordered, out);
    append_batches(blended, ranges, uses, ordered, out);
    // The opaque run of mesh 3 takes draw data 5 and 6, mesh 0 goes into its slot, and the blended
    // run of mesh 4 goes on at 7 and 8, leaving 9 as the next free entry.
    EXPECT_EQ(out.commands, (std::vector<DrawCommand>{{false, true, runs, 2, 3},
                                                      {true, true, 0, 1, 0},
                                                      {false, true, runs + 2, 2, 4}}));
    EXPECT_EQ(out.placement, (std::vector<std::uint32_t>{runs, runs + 1, 0, runs + 2, runs + 3}));
    EXPECT_EQ(out.next_run_draw, runs + 4);
    // Mesh 0 is the one mesh placed in a range slot here, so its index is the lowest.
    EXPECT_EQ(out.lowest_slot, 0u);
}

} // namespace
} // namespace engine
