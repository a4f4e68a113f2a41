/*
 * Walks a draw list once, cutting it into groups of neighbours that share mesh and culling mode,
 * and writes each group as commands, sub-draws and placements into a DrawBatches. After a reset,
 * several lists can be appended to the same object: next_run_draw carries on from call to call, so
 * instanced runs of different lists get separate draw data. The open batch is local to a call, so
 * no command spans two lists.
 */
#include "engine/render/draw_batches.hpp"

#include <algorithm>

namespace engine {

void DrawBatches::reset(std::size_t first_run_draw) {
    commands.clear();
    sub_draws.clear();
    placement.clear();
    next_run_draw = first_run_draw;
    lowest_slot = SIZE_MAX;
}

void append_batches(std::span<const BatchDraw> draws, std::span<const IndexRange> meshes,
                    std::span<const std::uint32_t> uses, const BatchSettings& settings,
                    DrawBatches& out) {
    std::size_t open = SIZE_MAX;          // the batch being filled, an index into out.commands
    std::uint64_t range_end = UINT64_MAX; // where the batch's last sub-draw ends
    std::size_t i = 0;
    while (i < draws.size()) {
        const BatchDraw& head = draws[i];
        std::size_t j = i + 1;
        while (j < draws.size() && draws[j].mesh == head.mesh &&
               draws[j].cull_back_faces == head.cull_back_faces) {
            ++j;
        }
        const IndexRange& mesh = meshes[head.mesh];
        // A group of one is not enough: the mesh may turn up again further on or in another list,
        // and its one slot holds the data of a single draw.
        if (settings.use_slots && j - i == 1 && uses[head.mesh] == 1) {
            if (open == SIZE_MAX || out.commands[open].cull_back_faces != head.cull_back_faces) {
                out.commands.push_back({true, head.cull_back_faces,
                                        static_cast<std::uint32_t>(out.sub_draws.size()), 0, 0});
                open = out.commands.size() - 1;
                // Stops the merge below, as the last sub-draw belongs to an earlier command.
                range_end = UINT64_MAX;
            }
            out.placement.push_back(head.mesh);
            out.lowest_slot = std::min<std::size_t>(out.lowest_slot, head.mesh);
            // Ranges {0, 36} and {36, 24} become {0, 60}, unless 60 exceeds the limit.
            if (mesh.offset == range_end &&
                out.sub_draws.back().count + mesh.count <= settings.max_merged_indices) {
                // Right after the previous range: one range, one sub-draw fewer.
                out.sub_draws.back().count += mesh.count;
            } else {
                out.sub_draws.push_back(mesh);
                ++out.commands[open].count;
            }
            range_end = mesh.offset + mesh.count;
        } else {
            // Closing the batch keeps later single draws out of a command issued before this run.
            if (settings.ordered) {
                open = SIZE_MAX;
            }
            range_end = UINT64_MAX;
            for (std::size_t k = i; k < j; ++k) {
                out.placement.push_back(static_cast<std::uint32_t>(out.next_run_draw + (k - i)));
            }
            out.commands.push_back({false, head.cull_back_faces,
                                    static_cast<std::uint32_t>(out.next_run_draw),
                                    static_cast<std::uint32_t>(j - i), head.mesh});
            out.next_run_draw += j - i;
        }
        i = j;
    }
}

} // namespace engine
