/*
 * Draws a RenderScene through OpenGL into the default framebuffer. Scene draws are culled by
 * frustum and then by occlusion, the survivors are queued and sorted by key, batches decide how
 * they are issued and where their matrices and material slots lie, and that data reaches the
 * shader through a buffer texture. Opaque commands run first, blended ones after them. Meshes and
 * materials must be synced before a frame, since drawing only looks them up. The steps hand their
 * results on through the vectors of Impl, so their order matters, and whatever touches GL needs
 * the context current.
 */
#include "engine/render/renderer.hpp"

#include "engine/core/check.hpp"
#include "engine/gl/gl_program.hpp"
#include "engine/render/draw_batches.hpp"
#include "engine/render/draw_order.hpp"
#include "engine/render/exposure.hpp"
#include "engine/render/frustum.hpp"
#include "engine/render/gpu_materials.hpp"
#include "engine/render/gpu_meshes.hpp"
#include "engine/render/occlusion.hpp"
#include "engine/render/renderer_shaders.hpp"

#include <algorithm>
#include <cstring>
#include <epoxy/gl.h>

namespace engine {

namespace {

constexpr std::size_t max_lights = 8;      // the shader's light array
constexpr std::size_t texels_per_draw = 4; // three matrix rows, material slot
// A frame goes to the driver in about this many parts, each but the last followed by a flush, and
// no part is smaller than the minimum. A driver rasterises only what it has been handed: a
// software one (llvmpipe) then shades the first parts on its worker threads while the submitting
// thread still transforms and bins the later ones. Parts too small cost more in tile reloads than
// the overlap gains.
constexpr std::uint64_t parts_per_frame = 4;
constexpr std::uint64_t min_indices_per_part = 3 * 10000;

// Mirrors the shader's std140 Frame block.
struct FrameBlock {
    // Only mat4 and vec4 members: std140 lays these out as C++ does, with no hidden padding. The
    // assertion below holds the total at 64 + 48 + 256 = 368 bytes.
    glm::mat4 view_projection;
    glm::vec4 camera_position;
    glm::vec4 ambient;
    glm::vec4 counts;
    glm::vec4 light_to_light[max_lights];
    glm::vec4 light_radiance[max_lights];
};
static_assert(sizeof(FrameBlock) == 64 + 16 * 3 + 32 * max_lights);

// A draw inside the frustum, before the occlusion test.
struct InViewDraw {
    std::uint32_t gpu_mesh;
    const GpuMaterial* material;
    std::uint32_t material_index;
    // Points into the scene given to render, so it is valid only during that call.
    const glm::mat4* world;
    float depth;
};

// A draw that survived culling, with what its sort key does not say.
struct QueuedDraw {
    std::uint32_t gpu_mesh;
    std::uint32_t material;
    bool cull_back_faces;
    const glm::mat4* world;
};

} // namespace

struct Renderer::Impl {
    GLuint program = 0;
    GLint first_draw_location = -1;
    GLuint frame_ubo = 0;
    GLuint draw_buffer = 0, draw_texture = 0;
    std::size_t draw_buffer_texels = 0;    // allocated size of draw_buffer
    std::size_t max_buffer_texels = 65536; // GL_MAX_TEXTURE_BUFFER_SIZE

    GpuMeshes meshes;
    GpuMaterials materials;

    bool occlusion_culling = true;
    OcclusionBuffer occlusion;

    // Per-frame scratch, kept between frames so that a steady scene allocates nothing.
    std::vector<InViewDraw> in_view;
    // While culling is on, holds one entry per in_view entry in the same order, so that hidden[i]
    // speaks of in_view[i].
    std::vector<OcclusionDraw> occlusion_draws;
    std::vector<std::uint8_t> hidden;
    std::vector<QueuedDraw> queued;
    // Each key carries an index into queued, so sorting moves the small keys and leaves the draws
    // where they are.
    std::vector<DrawKey> opaque_keys, blended_keys;
    std::vector<BatchDraw> batch_draws;
    std::vector<IndexRange> mesh_ranges;  // by GPU mesh
    std::vector<std::uint32_t> mesh_uses; // visible draws per GPU mesh this frame
    DrawBatches batches;
    std::vector<GLsizei> multi_counts; // batches.sub_draws as the driver takes them
    std::vector<const void*> multi_offsets;
    std::vector<glm::vec4> draw_texels;
    std::size_t uploaded_begin = 0, uploaded_end = 0; // draws currently in draw_buffer
    std::uint64_t indices_per_part = 0;               // see parts_per_frame
    std::uint64_t indices_since_flush = 0;

    RenderStats stats;

    // Needs the context current. GL ignores the name 0 in these deletes, so an Impl dropped
    // halfway through create is released the same way.
    ~Impl() {
        glDeleteProgram(program);
        const GLuint buffers[] = {frame_ubo, draw_buffer};
        glDeleteBuffers(2, buffers);
        glDeleteTextures(1, &draw_texture);
    }

    void write_draw(std::size_t at, const QueuedDraw& d) {
        glm::vec4* out = &draw_texels[at * texels_per_draw];
        // glm indexes by column first, so m[3][0] is the x translation and ends up in out[0].w.
        // The fourth row of an affine pose is 0, 0, 0, 1 and is not sent.
        const glm::mat4& m = *d.world;
        // Rows of the affine part: the shader dots them with the position.
        out[0] = {m[0][0], m[1][0], m[2][0], m[3][0]};
        out[1] = {m[0][1], m[1][1], m[2][1], m[3][1]};
        out[2] = {m[0][2], m[1][2], m[2][2], m[3][2]};
        // The slot travels as a float because the buffer texture holds RGBA32F texels; whole
        // numbers stay exact up to 2^24.
        out[3] = {static_cast<float>(d.material), 0.0f, 0.0f, 0.0f};
    }

    // Batches one pass's sorted draws and writes their draw data where the batches place it.
    void batch_pass(const std::vector<DrawKey>& keys, bool use_slots, bool ordered) {
        batch_draws.clear();
        for (const DrawKey& k : keys) {
            batch_draws.push_back({queued[k.draw].gpu_mesh, queued[k.draw].cull_back_faces});
        }
        // Both passes append to the same placement list, so this pass's entries start where the
        // last one ended: after 5 opaque draws, the first blended key reads placement[5].
        const std::size_t first = batches.placement.size();
        append_batches(
            batch_draws, mesh_ranges, mesh_uses,
            {.use_slots = use_slots, .ordered = ordered, .max_merged_indices = indices_per_part},
            batches);
        for (std::size_t k = 0; k < keys.size(); ++k) {
            write_draw(batches.placement[first + k], queued[keys[k].draw]);
        }
    }

    // Makes draws [first, ...) resident in draw_buffer, as many as fit.
    void upload_draws_from(std::size_t first, std::size_t total) {
        // Takes everything from `first` on, not just the run that asked, so that the runs after it
        // can share the upload. With 65536 texels a window holds 16384 draws.
        const std::size_t count = std::min(total - first, max_buffer_texels / texels_per_draw);
        const std::size_t texels = count * texels_per_draw;
        glBindBuffer(GL_TEXTURE_BUFFER, draw_buffer);
        // Doubling keeps regrowth rare: from 4096 texels, a need of 6000 allocates 8192. The cap
        // cannot fall below the need, because count was already limited by the same maximum.
        if (texels > draw_buffer_texels) {
            draw_buffer_texels =
                std::min(std::max(texels, draw_buffer_texels * 2), max_buffer_texels);
        }
        // Orphaning: the driver hands over fresh storage while last frame's draws still read the
        // old one.
        glBufferData(GL_TEXTURE_BUFFER,
                     static_cast<GLsizeiptr>(draw_buffer_texels * sizeof(glm::vec4)), nullptr,
                     GL_STREAM_DRAW);
        glBufferSubData(GL_TEXTURE_BUFFER, 0, static_cast<GLsizeiptr>(texels * sizeof(glm::vec4)),
                        &draw_texels[first * texels_per_draw]);
        uploaded_begin = first;
        uploaded_end = first + count;
    }

    // Uploads the draw data of a slotted frame in one go: from the lowest slot written to the
    // last instanced run, at the offsets the shader reads.
    void upload_slotted_draws() {
        // The clamp keeps the start at or before the end of the slot region, so the runs that
        // follow the slots are always part of the upload.
        const std::size_t begin = std::min(batches.lowest_slot, meshes.slots());
        const std::size_t end = batches.next_run_draw;
        glBindBuffer(GL_TEXTURE_BUFFER, draw_buffer);
        if (end * texels_per_draw > draw_buffer_texels) {
            draw_buffer_texels = std::max(end * texels_per_draw, draw_buffer_texels * 2);
        }
        glBufferData(GL_TEXTURE_BUFFER,
                     static_cast<GLsizeiptr>(draw_buffer_texels * sizeof(glm::vec4)), nullptr,
                     GL_STREAM_DRAW);
        if (end > begin) {
            glBufferSubData(
                GL_TEXTURE_BUFFER,
                static_cast<GLintptr>(begin * texels_per_draw * sizeof(glm::vec4)),
                static_cast<GLsizeiptr>((end - begin) * texels_per_draw * sizeof(glm::vec4)),
                &draw_texels[begin * texels_per_draw]);
        }
        // The window starts at 0 although only data from `begin` on was written, because slots and
        // runs are addressed from the start of the buffer. It reaches the last run, so issue_run
        // has nothing to upload in a slotted frame.
        uploaded_begin = 0;
        uploaded_end = end;
    }

    void issue_run(std::size_t first, std::size_t count, const GpuMesh& mesh) {
        // A run longer than the window is split. With room for 16384 draws, a run of 20000 from
        // draw 0 uploads and draws 16384, then finds `first` at the window's end, uploads again
        // and draws the other 3616.
        while (count > 0) {
            if (first < uploaded_begin || first >= uploaded_end) {
                upload_draws_from(first, batches.next_run_draw);
            }
            const std::size_t n = std::min(count, uploaded_end - first);
            // Relative to the window: draw 16390 in a window that begins at 16384 is sent as 6.
            glUniform1i(first_draw_location, static_cast<GLint>(first - uploaded_begin));
            glDrawElementsInstanced(
                GL_TRIANGLES, static_cast<GLsizei>(mesh.index_count), GL_UNSIGNED_INT,
                reinterpret_cast<const void*>(mesh.index_offset * sizeof(std::uint32_t)),
                static_cast<GLsizei>(n));
            ++stats.draw_calls;
            indices_since_flush += mesh.index_count * n;
            first += n;
            count -= n;
        }
    }

    // Counts as one draw call however many ranges it covers. It leaves indices_since_flush alone,
    // because execute adds each range's indices as it walks them.
    void multi_draw(std::size_t first, std::size_t count) {
        glMultiDrawElements(GL_TRIANGLES, &multi_counts[first], GL_UNSIGNED_INT,
                            &multi_offsets[first], static_cast<GLsizei>(count));
        ++stats.draw_calls;
    }

    void flush_if_part_full() {
        if (indices_since_flush >= indices_per_part) {
            glFlush();
            indices_since_flush = 0;
        }
    }

    void execute(std::size_t begin, std::size_t end) {
        // Matches neither state, so the first command of a pass always sets face culling, whatever
        // earlier GL code left behind. After that only changes reach the driver.
        int culling = -1;
        for (std::size_t i = begin; i < end; ++i) {
            const DrawCommand& c = batches.commands[i];
            const int want = c.cull_back_faces ? 1 : 0;
            if (want != culling) {
                if (want == 1) {
                    glEnable(GL_CULL_FACE);
                } else {
                    glDisable(GL_CULL_FACE);
                }
                culling = want;
            }
            // `first` depends on the kind of command: here it indexes multi_counts and
            // multi_offsets, in the other branch it is a draw's place in the draw data.
            if (c.multi) {
                glUniform1i(first_draw_location, -1); // each mesh's own slot
                std::size_t part = c.first;
                const std::size_t last = std::size_t{c.first} + c.count;
                for (std::size_t k = c.first; k < last; ++k) {
                    // Ranges are counted before they are issued, so the pending ones must be drawn
                    // before the flush. With a part of 30000 and ranges of 20000 indices, the
                    // third range finds 40000 counted: the first two are drawn and flushed, and it
                    // starts the next part.
                    if (indices_since_flush >= indices_per_part && k > part) {
                        multi_draw(part, k - part);
                        flush_if_part_full();
                        part = k;
                    }
                    indices_since_flush += static_cast<std::uint64_t>(multi_counts[k]);
                }
                multi_draw(part, last - part);
            } else {
                issue_run(c.first, c.count, meshes[c.mesh]);
            }
            flush_if_part_full();
        }
    }

    void render(const RenderScene& scene, glm::uvec2 size) {
        const std::uint32_t draws = static_cast<std::uint32_t>(scene.draws.size());
        stats = {};
        stats.draws = draws;
        stats.mesh_assets = meshes.assets();
        stats.materials = materials.assets();
        stats.gpu_meshes = meshes.resident();
        // A minimised window can have no area; leaving here also keeps the aspect ratio from
        // dividing by zero.
        if (size.x == 0 || size.y == 0) {
            stats.culled = draws;
            return;
        }

        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, static_cast<GLsizei>(size.x), static_cast<GLsizei>(size.y));
        glEnable(GL_FRAMEBUFFER_SRGB);
        // glClear obeys the scissor box and the write masks, so they are reset before it. With
        // depth writes left off, last frame's depth would survive the clear.
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_BLEND);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDepthMask(GL_TRUE);
        // The framebuffer encodes to sRGB on write, so the clear colour goes in linear.
        const glm::vec4 clear = scene.clear_color.to_linear();
        glClearColor(clear.r, clear.g, clear.b, clear.a);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

        if (!scene.has_camera) {
            stats.culled = draws;
            return;
        }

        const float aspect = static_cast<float>(size.x) / static_cast<float>(size.y);
        const glm::mat4 view = view_matrix(scene.camera.world);
        const glm::mat4 view_projection = projection_matrix(scene.camera.projection, aspect) * view;
        const Frustum frustum = Frustum::from_view_projection(view_projection);

        in_view.clear();
        occlusion_draws.clear();
        for (const RenderDraw& d : scene.draws) {
            const std::uint32_t gpu = meshes.gpu_mesh_of(d.mesh);
            const GpuMaterial* material = materials.material_of(d.material);
            // Draws that cannot be resolved, or whose mesh has no indices, are dropped without an
            // error and end up in the culled count.
            if (gpu == GpuMeshes::npos || material == nullptr || meshes[gpu].index_count == 0) {
                continue;
            }
            const CenteredAabb box = transform_aabb(meshes[gpu].aabb, d.world);
            if (!frustum.intersects(box)) {
                continue;
            }
            in_view.push_back(
                {gpu, material, d.material.index, &d.world, view_depth(view, box.center)});
            if (occlusion_culling) {
                // Occluders are rasterised from the CPU copy of the mesh, so this pointer must
                // still be valid when the frame is drawn.
                const Mesh& data = *meshes[gpu].data;
                // A blended draw never acts as an occluder, as what lies behind it shows through,
                // but it can itself be hidden.
                occlusion_draws.push_back({box, &d.world, data.positions, data.indices,
                                           !material->blend, material->cull_back_faces});
            }
        }
        // Zero means visible, so with culling off each draw in the frustum goes on to the queue.
        hidden.assign(in_view.size(), 0);
        if (occlusion_culling) {
            stats.occluded = static_cast<std::uint32_t>(
                occlusion.cull(occlusion_draws, view_projection, scene.camera.projection.near, size,
                               OcclusionSettings{}, hidden));
        }

        queued.clear();
        opaque_keys.clear();
        blended_keys.clear();
        mesh_uses.assign(meshes.slots(), 0);
        std::uint64_t frame_indices = 0;
        for (std::size_t i = 0; i < in_view.size(); ++i) {
            if (hidden[i] != 0) {
                continue;
            }
            const InViewDraw& d = in_view[i];
            const std::uint32_t gpu = d.gpu_mesh;
            // Read before the push below, so it is the position that this draw gets in queued.
            const auto index = static_cast<std::uint32_t>(queued.size());
            // Counts opaque and blended uses together, and must be complete before either pass is
            // batched.
            ++mesh_uses[gpu];
            frame_indices += meshes[gpu].index_count;
            queued.push_back({gpu, d.material_index, d.material->cull_back_faces, d.world});
            if (d.material->blend) {
                blended_keys.push_back({blended_sort_key(d.depth), index});
            } else {
                // Grouped by where the mesh lies in the index buffer: draws of one mesh end up
                // together, and meshes stored side by side merge into one range.
                const auto placement = static_cast<std::uint32_t>(meshes[gpu].index_offset);
                opaque_keys.push_back(
                    {opaque_sort_key(d.material->cull_back_faces, placement, d.depth), index});
            }
        }
        // Includes frustum misses, unresolved draws and occluded ones, so stats.occluded is a part
        // of this number and not an addition to it.
        stats.culled = draws - static_cast<std::uint32_t>(queued.size());
        stats.blended = static_cast<std::uint32_t>(blended_keys.size());
        sort_draws(opaque_keys);
        sort_draws(blended_keys);
        // 1,000,000 indices give parts of 250,000; 80,000 would give 20,000 and are raised to
        // 30,000. Must be set before batch_pass, which passes it on as the limit for merged
        // ranges.
        indices_per_part = std::max(frame_indices / parts_per_frame, min_indices_per_part);
        indices_since_flush = 0;

        mesh_ranges.resize(meshes.slots());
        for (std::uint32_t g = 0; g < meshes.slots(); ++g) {
            mesh_ranges[g] = {meshes[g].index_offset, meshes[g].index_count};
        }
        // Slots need room for one entry per GPU mesh plus, at worst, one per queued draw. With
        // 65536 texels, 1000 slots and 15384 draws just fit; one more draw and the frame falls
        // back to windows uploaded by issue_run.
        const bool use_slots =
            (meshes.slots() + queued.size()) * texels_per_draw <= max_buffer_texels;
        batches.reset(use_slots ? meshes.slots() : 0);
        // Sized after the reset, which sets where runs begin, and before batching, since
        // write_draw stores by index into this array.
        draw_texels.resize((batches.next_run_draw + queued.size()) * texels_per_draw);
        batch_pass(opaque_keys, use_slots, false);
        // Marks where the opaque commands end, so that the two passes can run under different
        // blend and depth state.
        const std::size_t opaque_commands = batches.commands.size();
        batch_pass(blended_keys, use_slots, true);
        multi_counts.clear();
        multi_offsets.clear();
        // The two arrays stay parallel to sub_draws. GL wants offsets in bytes, so a range at
        // index 300 becomes 1200.
        for (const IndexRange& r : batches.sub_draws) {
            multi_counts.push_back(static_cast<GLsizei>(r.count));
            multi_offsets.push_back(
                reinterpret_cast<const void*>(r.offset * sizeof(std::uint32_t)));
        }
        // An empty window makes the first run upload its data; last frame's window would pass off
        // old matrices as current.
        uploaded_begin = uploaded_end = 0;

        FrameBlock frame{};
        const float exposure = exposure_from_ev100(daylight_ev100);
        frame.view_projection = view_projection;
        frame.camera_position = glm::vec4(glm::vec3(scene.camera.world[3]), 1.0f);
        const glm::vec4 ambient = scene.ambient.color.to_linear();
        frame.ambient = glm::vec4(glm::vec3(ambient) * (scene.ambient.brightness * exposure), 0.0f);
        // Lights past the eighth are ignored, in scene order and not by strength.
        const std::size_t lights = std::min(scene.lights.size(), max_lights);
        frame.counts = glm::vec4(static_cast<float>(lights), 0.0f, 0.0f, 0.0f);
        for (std::size_t i = 0; i < lights; ++i) {
            const RenderLight& l = scene.lights[i];
            // Negated, because the scene stores the way the light travels and the shader gets the
            // direction towards the light.
            frame.light_to_light[i] = glm::vec4(-l.direction, 0.0f);
            // Exposure is already multiplied in here, as it is for the ambient term.
            frame.light_radiance[i] = glm::vec4(l.color * (l.illuminance * exposure), 0.0f);
        }
        glBindBuffer(GL_UNIFORM_BUFFER, frame_ubo);
        glBufferData(GL_UNIFORM_BUFFER, sizeof(FrameBlock), &frame, GL_STREAM_DRAW);
        glBindBufferBase(GL_UNIFORM_BUFFER, 0, frame_ubo);

        glUseProgram(program);
        glBindVertexArray(meshes.vertex_array());
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_BUFFER, draw_texture);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_BUFFER, materials.texture());

        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        glFrontFace(GL_CCW);
        glCullFace(GL_BACK);
        // Must come before execute: multi draws read the slots but never upload anything
        // themselves.
        if (use_slots) {
            upload_slotted_draws();
        }
        execute(0, opaque_commands);

        // Translucent surfaces test against the opaque depth but do not write it, so one pane
        // never hides another that lies behind it.
        glEnable(GL_BLEND);
        // Alpha has its own factors so that an opaque target stays opaque: a 0.5 pane over alpha 1
        // gives 0.5 + 0.5 = 1, where the colour factors would give 0.75.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        execute(opaque_commands, batches.commands.size());
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        glBindVertexArray(0);
        glUseProgram(0);
    }
};

Renderer::Renderer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here because unique_ptr needs the complete Impl to delete it.
Renderer::~Renderer() = default;

RendererResult Renderer::create() {
    // Epoxy encodes the version as ten times major plus minor, so 31 is reported as 3.1. It reads
    // the current context, which must exist by now.
    const int version = epoxy_gl_version();
    if (version < 33 || epoxy_is_desktop_gl() == 0) {
        return {nullptr, "the OpenGL context is version " + std::to_string(version / 10) + "." +
                             std::to_string(version % 10) + "; the renderer needs 3.3 core"};
    }
    auto impl = std::make_unique<Renderer::Impl>();
    std::string error;
    impl->program =
        gl::link_program("mesh", detail::mesh_vertex_shader, detail::mesh_fragment_shader, error);
    if (impl->program == 0) {
        return {nullptr, std::move(error)};
    }
    Impl& r = *impl;
    r.first_draw_location = glGetUniformLocation(r.program, "u_first_draw");
    glUseProgram(r.program);
    // Samplers and the block binding are program state, so setting them once is enough. The
    // numbers must match the texture units and the uniform buffer binding used in render.
    glUniform1i(glGetUniformLocation(r.program, "u_draws"), 0);
    glUniform1i(glGetUniformLocation(r.program, "u_materials"), 1);
    glUniformBlockBinding(r.program, glGetUniformBlockIndex(r.program, "Frame"), 0);
    glUseProgram(0);

    GLint max_texels = 0;
    glGetIntegerv(GL_MAX_TEXTURE_BUFFER_SIZE, &max_texels);
    r.max_buffer_texels = std::max<std::size_t>(static_cast<std::size_t>(max_texels), 65536);

    glGenBuffers(1, &r.frame_ubo);
    glGenBuffers(1, &r.draw_buffer);
    glGenTextures(1, &r.draw_texture);
    r.meshes.create();

    // A buffer texture needs storage before it can be attached.
    r.draw_buffer_texels = 4096;
    glBindBuffer(GL_TEXTURE_BUFFER, r.draw_buffer);
    glBufferData(GL_TEXTURE_BUFFER,
                 static_cast<GLsizeiptr>(r.draw_buffer_texels * sizeof(glm::vec4)), nullptr,
                 GL_STREAM_DRAW);
    glBindTexture(GL_TEXTURE_BUFFER, r.draw_texture);
    // The texture refers to the buffer object and not to its present storage, so later
    // glBufferData calls need no new attachment.
    glTexBuffer(GL_TEXTURE_BUFFER, GL_RGBA32F, r.draw_buffer);
    r.materials.create();

    // GL holds an error flag until it is read, so one query covers the setup calls above. On
    // failure, impl goes out of scope and deletes what was created.
    if (const GLenum e = glGetError(); e != GL_NO_ERROR) {
        return {nullptr, "OpenGL error " + std::to_string(e) + " while setting up the renderer"};
    }
    return {std::unique_ptr<Renderer>(new Renderer(std::move(impl))), {}};
}

void Renderer::sync_meshes(Assets<Mesh>& meshes) {
    impl_->meshes.sync(meshes);
}

void Renderer::sync_materials(Assets<StandardMaterial>& materials) {
    impl_->materials.sync(materials);
}

// Takes effect with the next render, which reads the flag; nothing has to be rebuilt.
void Renderer::set_occlusion_culling(bool on) {
    impl_->occlusion_culling = on;
}

void Renderer::render(const RenderScene& scene, glm::uvec2 framebuffer_size) {
    impl_->render(scene, framebuffer_size);
}

void Renderer::read_pixels(glm::uvec2 size, std::vector<std::uint8_t>& rgba) const {
    const std::size_t row = std::size_t{size.x} * 4;
    rgba.resize(row * size.y);
    // Either side being 0 gives an empty result and no GL call.
    if (rgba.empty()) {
        return;
    }
    // Reads the back buffer, so call it after render and before the swap, which leaves that
    // buffer's contents undefined.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    // Rows in the vector are packed tightly. An alignment of 8 left set elsewhere would pad the 12
    // bytes of a 3 pixel row to 16 and overrun it.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, static_cast<GLsizei>(size.x), static_cast<GLsizei>(size.y), GL_RGBA,
                 GL_UNSIGNED_BYTE, rgba.data());
    // GL's rows run bottom up.
    std::vector<std::uint8_t> line(row);
    // Swaps rows from the outside in, so the result starts with the top row. Of 5 rows, 0 and 4
    // then 1 and 3 change places, and row 2 stays.
    for (std::size_t y = 0; y < size.y / 2; ++y) {
        std::uint8_t* a = &rgba[y * row];
        std::uint8_t* b = &rgba[(size.y - 1 - y) * row];
        std::memcpy(line.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, line.data(), row);
    }
}

// The reference lasts as long as the renderer, but its numbers are replaced by each render; copy
// them to compare frames.
const RenderStats& Renderer::stats() const {
    return impl_->stats;
}

} // namespace engine
