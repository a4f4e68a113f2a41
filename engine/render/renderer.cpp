#include "engine/render/renderer.hpp"

#include "engine/core/check.hpp"
#include "engine/gl/gl_program.hpp"
#include "engine/render/draw_order.hpp"
#include "engine/render/exposure.hpp"
#include "engine/render/frustum.hpp"
#include "engine/render/range_allocator.hpp"
#include "engine/render/renderer_shaders.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <epoxy/gl.h>
#include <glm/gtc/type_ptr.hpp>
#include <unordered_map>

namespace engine {

namespace {

constexpr std::uint32_t npos = UINT32_MAX;
constexpr std::size_t max_lights = 8;        // the shader's light array
constexpr std::size_t floats_per_vertex = 9; // position, normal, uv, the mesh's draw slot
constexpr std::size_t texels_per_draw = 4;   // three matrix rows, material slot
constexpr std::size_t texels_per_material = 2;
// A frame goes to the driver in about this many parts, each but the last followed by a flush, and
// no part is smaller than the minimum. A driver rasterises only what it has been handed: a
// software one (llvmpipe) then shades the first parts on its worker threads while the submitting
// thread still transforms and bins the later ones. Parts too small cost more in tile reloads than
// the overlap gains.
constexpr std::uint64_t parts_per_frame = 4;
constexpr std::uint64_t min_indices_per_part = 3 * 10000;

// Mirrors the shader's std140 Frame block.
struct FrameBlock {
    glm::mat4 view_projection;
    glm::vec4 camera_position;
    glm::vec4 ambient;
    glm::vec4 counts;
    glm::vec4 light_to_light[max_lights];
    glm::vec4 light_radiance[max_lights];
};
static_assert(sizeof(FrameBlock) == 64 + 16 * 3 + 32 * max_lights);

// A 64-bit FNV-1a over a byte range, run twice with different bases: two independent hashes, so
// sharing a GPU copy between meshes takes 128 matching bits.
struct ContentHash {
    std::uint64_t a = 0xcbf29ce484222325ull;
    std::uint64_t b = 0x84222325cbf29ce4ull;
    void add(const void* data, std::size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) {
            a = (a ^ p[i]) * 0x100000001b3ull;
            b = (b ^ p[i]) * 0x100000001b3ull + 0x9e3779b97f4a7c15ull;
        }
    }
};

} // namespace

struct Renderer::Impl {
    // One vertex/index range of the shared buffers; meshes of equal content share it.
    struct GpuMesh {
        std::uint64_t vertex_offset = 0, vertex_count = 0; // in vertices
        std::uint64_t index_offset = 0, index_count = 0;   // in indices
        CenteredAabb aabb;
        std::uint32_t refs = 0;
        ContentHash hash;
    };
    struct MeshSlot {
        std::uint32_t generation = 0;
        std::uint32_t gpu = npos;
    };
    struct MaterialSlot {
        std::uint32_t generation = 0;
        bool live = false;
        bool blend = false;
        bool cull_back_faces = true;
    };
    // A draw that survived culling, with what its sort key does not say.
    struct QueuedDraw {
        std::uint32_t gpu_mesh;
        std::uint32_t material;
        bool cull_back_faces;
        const glm::mat4* world;
    };

    GLuint program = 0;
    GLint first_draw_location = -1;
    GLuint vao = 0;
    GLuint vertex_buffer = 0, index_buffer = 0;
    RangeAllocator vertices, indices;
    GLuint frame_ubo = 0;
    GLuint draw_buffer = 0, draw_texture = 0;
    GLuint material_buffer = 0, material_texture = 0;
    std::size_t draw_buffer_texels = 0;     // allocated size of draw_buffer
    std::size_t material_buffer_texels = 0; // allocated size of material_buffer
    std::size_t max_buffer_texels = 65536;  // GL_MAX_TEXTURE_BUFFER_SIZE

    std::vector<GpuMesh> gpu_meshes;
    std::vector<std::uint32_t> free_gpu_meshes;
    std::unordered_multimap<std::uint64_t, std::uint32_t> gpu_by_hash;
    std::vector<MeshSlot> mesh_slots;
    std::uint32_t mesh_assets = 0;
    bool meshes_primed = false;

    std::vector<MaterialSlot> material_slots;
    std::vector<glm::vec4> material_table; // texels_per_material per slot
    std::size_t material_dirty_begin = SIZE_MAX, material_dirty_end = 0;
    std::uint32_t material_assets = 0;
    bool materials_primed = false;

    // Per-frame scratch, kept between frames so that a steady scene allocates nothing.
    std::vector<QueuedDraw> queued;
    std::vector<DrawKey> opaque_keys, blended_keys;
    std::vector<glm::vec4> draw_texels;
    std::vector<float> vertex_scratch;
    std::vector<std::uint32_t> index_scratch;
    std::size_t uploaded_begin = 0, uploaded_end = 0; // draws currently in draw_buffer

    RenderStats stats;

    ~Impl() {
        glDeleteProgram(program);
        glDeleteVertexArrays(1, &vao);
        const GLuint buffers[] = {vertex_buffer, index_buffer, frame_ubo, draw_buffer,
                                  material_buffer};
        glDeleteBuffers(5, buffers);
        const GLuint textures[] = {draw_texture, material_texture};
        glDeleteTextures(2, textures);
    }

    // --- Shared vertex and index buffers ------------------------------------------------------

    void bind_vertex_layout() {
        glBindVertexArray(vao);
        glBindBuffer(GL_ARRAY_BUFFER, vertex_buffer);
        const auto stride = static_cast<GLsizei>(floats_per_vertex * sizeof(float));
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(3 * sizeof(float)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(6 * sizeof(float)));
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(8 * sizeof(float)));
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, index_buffer);
    }

    // Replaces `buffer` by one of `new_bytes`, keeping its first `old_bytes`.
    static void grow_buffer(GLuint& buffer, std::size_t old_bytes, std::size_t new_bytes) {
        GLuint bigger = 0;
        glGenBuffers(1, &bigger);
        glBindBuffer(GL_COPY_WRITE_BUFFER, bigger);
        glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(new_bytes), nullptr,
                     GL_STATIC_DRAW);
        if (old_bytes > 0) {
            glBindBuffer(GL_COPY_READ_BUFFER, buffer);
            glCopyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, 0, 0,
                                static_cast<GLsizeiptr>(old_bytes));
        }
        glDeleteBuffers(1, &buffer);
        buffer = bigger;
    }

    // A range of `count` units in `alloc`, growing its buffer (by doubling) when none is free.
    static std::uint64_t allocate(RangeAllocator& alloc, GLuint& buffer, std::size_t unit_bytes,
                                  std::uint64_t count, bool& grew) {
        if (auto offset = alloc.allocate(count)) {
            return *offset;
        }
        std::uint64_t capacity = std::max<std::uint64_t>(alloc.capacity(), 1024);
        while (capacity - alloc.capacity() < count) {
            capacity *= 2;
        }
        // Growth adds its space at the end, merged with any free tail, so the range now fits.
        const std::uint64_t old = alloc.capacity();
        alloc.grow(capacity);
        const auto offset = alloc.allocate(count);
        ENGINE_CHECK(offset.has_value(), "a grown buffer has room for the range it grew for");
        grow_buffer(buffer, old * unit_bytes, capacity * unit_bytes);
        grew = true;
        return *offset;
    }

    // --- Meshes -------------------------------------------------------------------------------

    void release_slot_mesh(MeshSlot& slot) {
        if (slot.gpu == npos) {
            return;
        }
        GpuMesh& g = gpu_meshes[slot.gpu];
        if (--g.refs == 0) {
            vertices.free(g.vertex_offset, g.vertex_count);
            indices.free(g.index_offset, g.index_count);
            const auto range = gpu_by_hash.equal_range(g.hash.a);
            for (auto it = range.first; it != range.second; ++it) {
                if (it->second == slot.gpu) {
                    gpu_by_hash.erase(it);
                    break;
                }
            }
            free_gpu_meshes.push_back(slot.gpu);
        }
        slot.gpu = npos;
        --mesh_assets;
    }

    void upload_mesh(AssetId<Mesh> id, const Mesh& mesh) {
        if (id.index >= mesh_slots.size()) {
            mesh_slots.resize(id.index + 1);
        }
        MeshSlot& slot = mesh_slots[id.index];
        if (slot.gpu != npos) {
            release_slot_mesh(slot);
        }
        slot.generation = id.generation;

        const std::size_t n = mesh.positions.size();
        for (std::uint32_t i : mesh.indices) {
            if (i >= n) {
                std::fprintf(stderr,
                             "renderer: mesh %u has an index past its vertices; not drawn\n",
                             id.index);
                return;
            }
        }
        vertex_scratch.resize(n * floats_per_vertex);
        for (std::size_t v = 0; v < n; ++v) {
            float* out = &vertex_scratch[v * floats_per_vertex];
            const glm::vec3 p = mesh.positions[v];
            const glm::vec3 nrm = v < mesh.normals.size() ? mesh.normals[v] : glm::vec3(0, 1, 0);
            const glm::vec2 uv = v < mesh.uvs.size() ? mesh.uvs[v] : glm::vec2(0.0f);
            const float packed[floats_per_vertex] = {p.x,   p.y,  p.z,  nrm.x, nrm.y,
                                                     nrm.z, uv.x, uv.y, 0.0f};
            std::memcpy(out, packed, sizeof(packed));
        }

        ContentHash hash;
        hash.add(vertex_scratch.data(), vertex_scratch.size() * sizeof(float));
        hash.add(mesh.indices.data(), mesh.indices.size() * sizeof(std::uint32_t));
        const auto range = gpu_by_hash.equal_range(hash.a);
        for (auto it = range.first; it != range.second; ++it) {
            GpuMesh& g = gpu_meshes[it->second];
            if (g.hash.b == hash.b && g.vertex_count == n && g.index_count == mesh.indices.size()) {
                ++g.refs;
                slot.gpu = it->second;
                ++mesh_assets;
                return;
            }
        }

        std::uint32_t gpu;
        if (!free_gpu_meshes.empty()) {
            gpu = free_gpu_meshes.back();
            free_gpu_meshes.pop_back();
        } else {
            gpu = static_cast<std::uint32_t>(gpu_meshes.size());
            gpu_meshes.emplace_back();
        }
        // The slot goes through a float attribute: exact below 2^24.
        ENGINE_CHECK(gpu < (1u << 24), "more distinct meshes than the draw slots can name");
        ENGINE_CHECK(vertices.capacity() + n < (1ull << 32) &&
                         indices.capacity() + mesh.indices.size() < (1ull << 31),
                     "the shared buffers outgrew 32-bit indices");
        for (std::size_t v = 0; v < n; ++v) {
            vertex_scratch[v * floats_per_vertex + 8] = static_cast<float>(gpu);
        }

        bool grew_vertices = false, grew_indices = false;
        GpuMesh& g = gpu_meshes[gpu];
        g = GpuMesh{};
        g.vertex_count = n;
        g.index_count = mesh.indices.size();
        g.vertex_offset =
            allocate(vertices, vertex_buffer, floats_per_vertex * sizeof(float), n, grew_vertices);
        g.index_offset =
            allocate(indices, index_buffer, sizeof(std::uint32_t), g.index_count, grew_indices);
        if (grew_vertices || grew_indices) {
            bind_vertex_layout();
        }
        glBindBuffer(GL_ARRAY_BUFFER, vertex_buffer);
        glBufferSubData(GL_ARRAY_BUFFER,
                        static_cast<GLintptr>(g.vertex_offset * floats_per_vertex * sizeof(float)),
                        static_cast<GLsizeiptr>(vertex_scratch.size() * sizeof(float)),
                        vertex_scratch.data());
        // Indices are stored absolute, pointing into the shared vertex buffer, so meshes that lie
        // next to each other in the index buffer draw as one range.
        index_scratch.resize(mesh.indices.size());
        for (std::size_t i = 0; i < mesh.indices.size(); ++i) {
            index_scratch[i] = mesh.indices[i] + static_cast<std::uint32_t>(g.vertex_offset);
        }
        glBindVertexArray(vao);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, index_buffer);
        glBufferSubData(
            GL_ELEMENT_ARRAY_BUFFER, static_cast<GLintptr>(g.index_offset * sizeof(std::uint32_t)),
            static_cast<GLsizeiptr>(g.index_count * sizeof(std::uint32_t)), index_scratch.data());
        g.aabb = compute_aabb(mesh);
        g.refs = 1;
        g.hash = hash;
        gpu_by_hash.emplace(hash.a, gpu);
        slot.gpu = gpu;
        ++mesh_assets;
    }

    void remove_mesh(AssetId<Mesh> id) {
        if (id.index < mesh_slots.size() && mesh_slots[id.index].generation == id.generation) {
            release_slot_mesh(mesh_slots[id.index]);
        }
    }

    [[nodiscard]] std::uint32_t gpu_mesh_of(AssetId<Mesh> id) const {
        if (id.index >= mesh_slots.size() || mesh_slots[id.index].generation != id.generation) {
            return npos;
        }
        return mesh_slots[id.index].gpu;
    }

    // --- Materials ----------------------------------------------------------------------------

    void mark_material_dirty(std::size_t slot) {
        material_dirty_begin = std::min(material_dirty_begin, slot);
        material_dirty_end = std::max(material_dirty_end, slot + 1);
    }

    void upload_material(AssetId<StandardMaterial> id, const StandardMaterial& m) {
        if (id.index >= material_slots.size()) {
            material_slots.resize(id.index + 1);
            material_table.resize(material_slots.size() * texels_per_material);
        }
        MaterialSlot& slot = material_slots[id.index];
        if (!slot.live) {
            ++material_assets;
        }
        slot = {id.generation, true, m.alpha_mode == AlphaMode::Blend, m.cull_back_faces};
        glm::vec4 base = m.base_color.to_linear();
        if (m.alpha_mode == AlphaMode::Opaque) {
            base.a = 1.0f;
        }
        material_table[id.index * texels_per_material] = base;
        material_table[id.index * texels_per_material + 1] =
            glm::vec4(m.perceptual_roughness, m.metallic, m.reflectance, 0.0f);
        mark_material_dirty(id.index);
    }

    void remove_material(AssetId<StandardMaterial> id) {
        if (id.index < material_slots.size() && material_slots[id.index].live &&
            material_slots[id.index].generation == id.generation) {
            material_slots[id.index].live = false;
            --material_assets;
        }
    }

    [[nodiscard]] const MaterialSlot* material_of(AssetId<StandardMaterial> id) const {
        if (id.index >= material_slots.size()) {
            return nullptr;
        }
        const MaterialSlot& s = material_slots[id.index];
        return s.live && s.generation == id.generation ? &s : nullptr;
    }

    void flush_materials() {
        if (material_dirty_begin >= material_dirty_end) {
            return;
        }
        glBindBuffer(GL_TEXTURE_BUFFER, material_buffer);
        if (material_table.size() > material_buffer_texels) {
            material_buffer_texels = std::max(material_table.size(), material_buffer_texels * 2);
            glBufferData(GL_TEXTURE_BUFFER,
                         static_cast<GLsizeiptr>(material_buffer_texels * sizeof(glm::vec4)),
                         nullptr, GL_DYNAMIC_DRAW);
            material_dirty_begin = 0;
            material_dirty_end = material_slots.size();
        }
        const std::size_t first = material_dirty_begin * texels_per_material;
        const std::size_t count = (material_dirty_end - material_dirty_begin) * texels_per_material;
        glBufferSubData(GL_TEXTURE_BUFFER, static_cast<GLintptr>(first * sizeof(glm::vec4)),
                        static_cast<GLsizeiptr>(count * sizeof(glm::vec4)), &material_table[first]);
        material_dirty_begin = SIZE_MAX;
        material_dirty_end = 0;
    }

    // --- Drawing ------------------------------------------------------------------------------
    //
    // Draw data (world matrix rows and material slot) reaches the shader through a buffer
    // texture, in one of two places. A mesh drawn once this frame, the common case where every
    // entity has a mesh of its own, keeps its draw data at its GPU mesh's slot, which its vertices
    // carry as an attribute: any number of such draws go out in one multi-draw call. A mesh drawn
    // several times goes out as one instanced call per run of neighbours, its draw data after the
    // slots. When the slots do not fit in one buffer texture, every draw takes the instanced way,
    // uploaded in chunks that fit.

    struct Command {
        bool multi; // a batch of meshes drawn once each, or one instanced run
        bool cull_back_faces;
        std::uint32_t first;    // multi: index into the multi_* arrays; instanced: first draw
        std::uint32_t count;    // meshes in the batch, or instances
        std::uint32_t gpu_mesh; // instanced runs only
    };
    std::vector<Command> commands;
    std::vector<GLsizei> multi_counts;
    std::vector<const void*> multi_offsets;
    std::vector<std::uint32_t> mesh_uses; // visible draws per GPU mesh this frame
    std::size_t next_run_draw = 0;        // where the next instanced run's draw data goes
    std::size_t lowest_slot = SIZE_MAX;   // the lowest mesh slot written this frame
    std::uint64_t indices_per_part = 0;   // see parts_per_frame
    std::uint64_t indices_since_flush = 0;

    void write_draw(std::size_t at, const QueuedDraw& d) {
        glm::vec4* out = &draw_texels[at * texels_per_draw];
        const glm::mat4& m = *d.world;
        // Rows of the affine part: the shader dots them with the position.
        out[0] = {m[0][0], m[1][0], m[2][0], m[3][0]};
        out[1] = {m[0][1], m[1][1], m[2][1], m[3][1]};
        out[2] = {m[0][2], m[1][2], m[2][2], m[3][2]};
        out[3] = {static_cast<float>(d.material), 0.0f, 0.0f, 0.0f};
    }

    // Turns sorted keys into commands. With `ordered` the commands keep the keys' order exactly
    // (blending depends on it); without, an instanced run may go after single draws that follow
    // it, so each culling mode's single draws make one batch.
    void build_commands(const std::vector<DrawKey>& keys, bool use_slots, bool ordered) {
        std::size_t open = SIZE_MAX;        // the batch being filled, an index into commands
        std::uint64_t range_end = SIZE_MAX; // where the batch's last index range ends
        std::size_t i = 0;
        while (i < keys.size()) {
            const QueuedDraw& head = queued[keys[i].draw];
            std::size_t j = i + 1;
            while (j < keys.size() && queued[keys[j].draw].gpu_mesh == head.gpu_mesh &&
                   queued[keys[j].draw].cull_back_faces == head.cull_back_faces) {
                ++j;
            }
            const GpuMesh& mesh = gpu_meshes[head.gpu_mesh];
            if (use_slots && j - i == 1 && mesh_uses[head.gpu_mesh] == 1) {
                if (open == SIZE_MAX || commands[open].cull_back_faces != head.cull_back_faces) {
                    commands.push_back({true, head.cull_back_faces,
                                        static_cast<std::uint32_t>(multi_counts.size()), 0, 0});
                    open = commands.size() - 1;
                    range_end = SIZE_MAX;
                }
                write_draw(head.gpu_mesh, head);
                lowest_slot = std::min<std::size_t>(lowest_slot, head.gpu_mesh);
                if (mesh.index_offset == range_end &&
                    static_cast<std::uint64_t>(multi_counts.back()) + mesh.index_count <=
                        indices_per_part) {
                    // Right after the previous range: one range, one sub-draw fewer.
                    multi_counts.back() += static_cast<GLsizei>(mesh.index_count);
                } else {
                    multi_counts.push_back(static_cast<GLsizei>(mesh.index_count));
                    multi_offsets.push_back(
                        reinterpret_cast<const void*>(mesh.index_offset * sizeof(std::uint32_t)));
                    ++commands[open].count;
                }
                range_end = mesh.index_offset + mesh.index_count;
            } else {
                if (ordered) {
                    open = SIZE_MAX;
                }
                range_end = SIZE_MAX;
                for (std::size_t k = i; k < j; ++k) {
                    write_draw(next_run_draw + (k - i), queued[keys[k].draw]);
                }
                commands.push_back({false, head.cull_back_faces,
                                    static_cast<std::uint32_t>(next_run_draw),
                                    static_cast<std::uint32_t>(j - i), head.gpu_mesh});
                next_run_draw += j - i;
            }
            i = j;
        }
    }

    // Makes draws [first, ...) resident in draw_buffer, as many as fit.
    void upload_draws_from(std::size_t first, std::size_t total) {
        const std::size_t count = std::min(total - first, max_buffer_texels / texels_per_draw);
        const std::size_t texels = count * texels_per_draw;
        glBindBuffer(GL_TEXTURE_BUFFER, draw_buffer);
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
        const std::size_t begin = std::min(lowest_slot, gpu_meshes.size());
        const std::size_t end = next_run_draw;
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
        uploaded_begin = 0;
        uploaded_end = end;
    }

    void issue_run(std::size_t first, std::size_t count, const GpuMesh& mesh) {
        while (count > 0) {
            if (first < uploaded_begin || first >= uploaded_end) {
                upload_draws_from(first, next_run_draw);
            }
            const std::size_t n = std::min(count, uploaded_end - first);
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
        int culling = -1;
        for (std::size_t i = begin; i < end; ++i) {
            const Command& c = commands[i];
            const int want = c.cull_back_faces ? 1 : 0;
            if (want != culling) {
                if (want == 1) {
                    glEnable(GL_CULL_FACE);
                } else {
                    glDisable(GL_CULL_FACE);
                }
                culling = want;
            }
            if (c.multi) {
                glUniform1i(first_draw_location, -1); // each mesh's own slot
                std::size_t part = c.first;
                const std::size_t last = std::size_t{c.first} + c.count;
                for (std::size_t k = c.first; k < last; ++k) {
                    if (indices_since_flush >= indices_per_part && k > part) {
                        multi_draw(part, k - part);
                        flush_if_part_full();
                        part = k;
                    }
                    indices_since_flush += static_cast<std::uint64_t>(multi_counts[k]);
                }
                multi_draw(part, last - part);
            } else {
                issue_run(c.first, c.count, gpu_meshes[c.gpu_mesh]);
            }
            flush_if_part_full();
        }
    }

    void render(const RenderScene& scene, glm::uvec2 size) {
        const std::uint32_t draws = static_cast<std::uint32_t>(scene.draws.size());
        stats = {};
        stats.draws = draws;
        stats.mesh_assets = mesh_assets;
        stats.materials = material_assets;
        stats.gpu_meshes = static_cast<std::uint32_t>(gpu_meshes.size() - free_gpu_meshes.size());
        if (size.x == 0 || size.y == 0) {
            stats.culled = draws;
            return;
        }

        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, static_cast<GLsizei>(size.x), static_cast<GLsizei>(size.y));
        glEnable(GL_FRAMEBUFFER_SRGB);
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

        queued.clear();
        opaque_keys.clear();
        blended_keys.clear();
        mesh_uses.assign(gpu_meshes.size(), 0);
        std::uint64_t frame_indices = 0;
        for (const RenderDraw& d : scene.draws) {
            const std::uint32_t gpu = gpu_mesh_of(d.mesh);
            const MaterialSlot* material = material_of(d.material);
            if (gpu == npos || material == nullptr || gpu_meshes[gpu].index_count == 0) {
                continue;
            }
            const CenteredAabb box = transform_aabb(gpu_meshes[gpu].aabb, d.world);
            if (!frustum.intersects(box)) {
                continue;
            }
            const float depth = view_depth(view, box.center);
            const auto index = static_cast<std::uint32_t>(queued.size());
            ++mesh_uses[gpu];
            frame_indices += gpu_meshes[gpu].index_count;
            queued.push_back({gpu, d.material.index, material->cull_back_faces, &d.world});
            if (material->blend) {
                blended_keys.push_back({blended_sort_key(depth), index});
            } else {
                // Grouped by where the mesh lies in the index buffer: draws of one mesh end up
                // together, and meshes stored side by side merge into one range.
                const auto placement = static_cast<std::uint32_t>(gpu_meshes[gpu].index_offset);
                opaque_keys.push_back(
                    {opaque_sort_key(material->cull_back_faces, placement, depth), index});
            }
        }
        stats.culled = draws - static_cast<std::uint32_t>(queued.size());
        stats.blended = static_cast<std::uint32_t>(blended_keys.size());
        sort_draws(opaque_keys);
        sort_draws(blended_keys);
        indices_per_part = std::max(frame_indices / parts_per_frame, min_indices_per_part);
        indices_since_flush = 0;

        const bool use_slots =
            (gpu_meshes.size() + queued.size()) * texels_per_draw <= max_buffer_texels;
        commands.clear();
        multi_counts.clear();
        multi_offsets.clear();
        lowest_slot = SIZE_MAX;
        next_run_draw = use_slots ? gpu_meshes.size() : 0;
        draw_texels.resize((next_run_draw + queued.size()) * texels_per_draw);
        build_commands(opaque_keys, use_slots, false);
        const std::size_t opaque_commands = commands.size();
        build_commands(blended_keys, use_slots, true);
        uploaded_begin = uploaded_end = 0;

        FrameBlock frame{};
        const float exposure = exposure_from_ev100(daylight_ev100);
        frame.view_projection = view_projection;
        frame.camera_position = glm::vec4(glm::vec3(scene.camera.world[3]), 1.0f);
        const glm::vec4 ambient = scene.ambient.color.to_linear();
        frame.ambient = glm::vec4(glm::vec3(ambient) * (scene.ambient.brightness * exposure), 0.0f);
        const std::size_t lights = std::min(scene.lights.size(), max_lights);
        frame.counts = glm::vec4(static_cast<float>(lights), 0.0f, 0.0f, 0.0f);
        for (std::size_t i = 0; i < lights; ++i) {
            const RenderLight& l = scene.lights[i];
            frame.light_to_light[i] = glm::vec4(-l.direction, 0.0f);
            frame.light_radiance[i] = glm::vec4(l.color * (l.illuminance * exposure), 0.0f);
        }
        glBindBuffer(GL_UNIFORM_BUFFER, frame_ubo);
        glBufferData(GL_UNIFORM_BUFFER, sizeof(FrameBlock), &frame, GL_STREAM_DRAW);
        glBindBufferBase(GL_UNIFORM_BUFFER, 0, frame_ubo);

        glUseProgram(program);
        glBindVertexArray(vao);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_BUFFER, draw_texture);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_BUFFER, material_texture);

        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        glFrontFace(GL_CCW);
        glCullFace(GL_BACK);
        if (use_slots) {
            upload_slotted_draws();
        }
        execute(0, opaque_commands);

        // Translucent surfaces test against the opaque depth but do not write it, so one pane
        // never hides another that lies behind it.
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        execute(opaque_commands, commands.size());
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        glBindVertexArray(0);
        glUseProgram(0);
    }
};

Renderer::Renderer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Renderer::~Renderer() = default;

RendererResult Renderer::create() {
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
    glUniform1i(glGetUniformLocation(r.program, "u_draws"), 0);
    glUniform1i(glGetUniformLocation(r.program, "u_materials"), 1);
    glUniformBlockBinding(r.program, glGetUniformBlockIndex(r.program, "Frame"), 0);
    glUseProgram(0);

    GLint max_texels = 0;
    glGetIntegerv(GL_MAX_TEXTURE_BUFFER_SIZE, &max_texels);
    r.max_buffer_texels = std::max<std::size_t>(static_cast<std::size_t>(max_texels), 65536);

    glGenVertexArrays(1, &r.vao);
    glGenBuffers(1, &r.vertex_buffer);
    glGenBuffers(1, &r.index_buffer);
    glGenBuffers(1, &r.frame_ubo);
    glGenBuffers(1, &r.draw_buffer);
    glGenBuffers(1, &r.material_buffer);
    glGenTextures(1, &r.draw_texture);
    glGenTextures(1, &r.material_texture);

    // Start with room for a level's worth of small meshes; the buffers double when full.
    constexpr std::uint64_t initial_vertices = 1u << 16, initial_indices = 3u << 16;
    Impl::grow_buffer(r.vertex_buffer, 0, initial_vertices * floats_per_vertex * sizeof(float));
    Impl::grow_buffer(r.index_buffer, 0, initial_indices * sizeof(std::uint32_t));
    r.vertices.grow(initial_vertices);
    r.indices.grow(initial_indices);
    r.bind_vertex_layout();
    glBindVertexArray(0);

    // Buffer textures need storage before they can be attached.
    const auto attach = [](GLuint buffer, GLuint texture, std::size_t texels, GLenum usage) {
        glBindBuffer(GL_TEXTURE_BUFFER, buffer);
        glBufferData(GL_TEXTURE_BUFFER, static_cast<GLsizeiptr>(texels * sizeof(glm::vec4)),
                     nullptr, usage);
        glBindTexture(GL_TEXTURE_BUFFER, texture);
        glTexBuffer(GL_TEXTURE_BUFFER, GL_RGBA32F, buffer);
    };
    r.draw_buffer_texels = 4096;
    attach(r.draw_buffer, r.draw_texture, r.draw_buffer_texels, GL_STREAM_DRAW);
    r.material_buffer_texels = 1024;
    attach(r.material_buffer, r.material_texture, r.material_buffer_texels, GL_DYNAMIC_DRAW);
    glBindTexture(GL_TEXTURE_BUFFER, 0);

    if (const GLenum e = glGetError(); e != GL_NO_ERROR) {
        return {nullptr, "OpenGL error " + std::to_string(e) + " while setting up the renderer"};
    }
    return {std::unique_ptr<Renderer>(new Renderer(std::move(impl))), {}};
}

void Renderer::sync_meshes(Assets<Mesh>& meshes) {
    Impl& r = *impl_;
    if (!r.meshes_primed) {
        // Assets stored before tracking started announce nothing: take them in now.
        r.meshes_primed = true;
        meshes.track_events(true);
        meshes.for_each([&r](AssetId<Mesh> id, const Mesh& m) { r.upload_mesh(id, m); });
        (void)meshes.drain_events();
        return;
    }
    for (const AssetEvent<Mesh>& e : meshes.drain_events()) {
        if (e.kind == AssetEventKind::Removed) {
            r.remove_mesh(e.id);
        } else if (const Mesh* m = meshes.get(e.id)) {
            // An asset added and freed before this sync is gone already; get() says so.
            r.upload_mesh(e.id, *m);
        }
    }
}

void Renderer::sync_materials(Assets<StandardMaterial>& materials) {
    Impl& r = *impl_;
    if (!r.materials_primed) {
        r.materials_primed = true;
        materials.track_events(true);
        materials.for_each([&r](AssetId<StandardMaterial> id, const StandardMaterial& m) {
            r.upload_material(id, m);
        });
        (void)materials.drain_events();
    } else {
        for (const AssetEvent<StandardMaterial>& e : materials.drain_events()) {
            if (e.kind == AssetEventKind::Removed) {
                r.remove_material(e.id);
            } else if (const StandardMaterial* m = materials.get(e.id)) {
                r.upload_material(e.id, *m);
            }
        }
    }
    r.flush_materials();
}

void Renderer::render(const RenderScene& scene, glm::uvec2 framebuffer_size) {
    impl_->render(scene, framebuffer_size);
}

void Renderer::read_pixels(glm::uvec2 size, std::vector<std::uint8_t>& rgba) const {
    const std::size_t row = std::size_t{size.x} * 4;
    rgba.resize(row * size.y);
    if (rgba.empty()) {
        return;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, static_cast<GLsizei>(size.x), static_cast<GLsizei>(size.y), GL_RGBA,
                 GL_UNSIGNED_BYTE, rgba.data());
    // GL's rows run bottom up.
    std::vector<std::uint8_t> line(row);
    for (std::size_t y = 0; y < size.y / 2; ++y) {
        std::uint8_t* a = &rgba[y * row];
        std::uint8_t* b = &rgba[(size.y - 1 - y) * row];
        std::memcpy(line.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, line.data(), row);
    }
}

const RenderStats& Renderer::stats() const {
    return impl_->stats;
}

} // namespace engine
