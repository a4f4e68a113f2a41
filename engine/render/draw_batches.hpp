#pragma once
// Which of a frame's draws go to the driver as one call, and in which order: the pure part of the
// frame pass, over plain data, so it is tested without a window.
//
// Draw data (world matrix rows and material slot) reaches the shader in one of two places. A mesh
// range drawn once this frame, the common case where every entity has a mesh of its own, keeps its
// draw data at its range's own slot, which its vertices carry as an attribute: any number of such
// draws go out in one multi-draw call, and ranges that lie side by side in the index buffer merge
// into one sub-draw. A range drawn several times goes out as one instanced call per run of
// neighbours, its draw data after the slots. When the slots do not fit (`use_slots` false), every
// draw takes the instanced way.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace engine {

/// A mesh range of the shared index buffer, in indices.
struct IndexRange {
    std::uint64_t offset = 0;
    std::uint64_t count = 0;
    friend constexpr bool operator==(const IndexRange&, const IndexRange&) = default;
};

/// A draw that survived culling, in the order its pass wants it.
struct BatchDraw {
    std::uint32_t mesh = 0; // its range, an index into the meshes
    bool cull_back_faces = true;
};

/// One driver call (or, for an instanced run past the draw buffer's size, a few).
struct DrawCommand {
    bool multi = false; // a batch of ranges drawn once each, or one instanced run
    bool cull_back_faces = true;
    std::uint32_t first = 0; // multi: first of its sub-draws; instanced: first draw data index
    std::uint32_t count = 0; // multi: sub-draws; instanced: instances
    std::uint32_t mesh = 0;  // instanced runs only
    friend constexpr bool operator==(const DrawCommand&, const DrawCommand&) = default;
};

struct BatchSettings {
    bool use_slots = true;
    /// With `ordered` the commands keep the draws' order exactly (blending depends on it);
    /// without, an instanced run may go after single draws that follow it, so each culling mode's
    /// single draws make one batch.
    bool ordered = false;
    /// No merged sub-draw grows past this many indices (the frame goes to the driver in parts).
    std::uint64_t max_merged_indices = UINT64_MAX;
};

/// A frame's commands, kept between frames so that a steady scene allocates nothing.
struct DrawBatches {
    std::vector<DrawCommand> commands;
    std::vector<IndexRange> sub_draws; // of the multi commands, in order
    /// For every draw appended, in order: where its draw data goes in the draw buffer.
    std::vector<std::uint32_t> placement;
    std::size_t next_run_draw = 0;      // where the next instanced run's draw data goes
    std::size_t lowest_slot = SIZE_MAX; // the lowest range slot written this frame

    /// Empties the batches for a frame whose instanced runs start at `first_run_draw`.
    void reset(std::size_t first_run_draw);
};

/// Appends the commands for `draws`, given every range of the frame (`meshes`, by range index)
/// and how many draws of the frame use each (`uses`).
void append_batches(std::span<const BatchDraw> draws, std::span<const IndexRange> meshes,
                    std::span<const std::uint32_t> uses, const BatchSettings& settings,
                    DrawBatches& out);

} // namespace engine
