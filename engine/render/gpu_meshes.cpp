/*
 * Keeps all meshes in one shared vertex buffer and one shared index buffer, with a RangeAllocator
 * handing out the space in each. sync feeds store events to upload_mesh and remove_mesh. An
 * asset's MeshSlot points to a GpuMesh, which is reference counted because several assets may
 * share the same mesh data. create must come before the first sync, and growing a buffer replaces
 * its GL name, after which the vertex array has to be bound to the new one.
 */
#include "engine/render/gpu_meshes.hpp"

#include "engine/core/check.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <epoxy/gl.h>

namespace engine {

namespace {

// Replaces `buffer` by one of `new_bytes`, keeping its first `old_bytes`.
void grow_buffer(GLuint& buffer, std::size_t old_bytes, std::size_t new_bytes) {
    GLuint bigger = 0;
    glGenBuffers(1, &bigger);
    glBindBuffer(GL_COPY_WRITE_BUFFER, bigger);
    glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(new_bytes), nullptr, GL_STATIC_DRAW);
    // The copy runs on the GL side through the two copy targets, so it leaves the vertex array's
    // bindings alone and needs no CPU copy of the old data.
    if (old_bytes > 0) {
        glBindBuffer(GL_COPY_READ_BUFFER, buffer);
        glCopyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, 0, 0,
                            static_cast<GLsizeiptr>(old_bytes));
    }
    glDeleteBuffers(1, &buffer);
    buffer = bigger;
}

// A range of `count` units in `alloc`, growing its buffer (by doubling) when none is free.
std::uint64_t allocate(RangeAllocator& alloc, GLuint& buffer, std::size_t unit_bytes,
                       std::uint64_t count, bool& grew) {
    if (auto offset = alloc.allocate(count)) {
        return *offset;
    }
    std::uint64_t capacity = std::max<std::uint64_t>(alloc.capacity(), 1024);
    // Doubles until the added space alone holds the range. With 65536 units and a request for
    // 100000, 131072 adds too little, so it stops at 262144, which adds 196608.
    while (capacity - alloc.capacity() < count) {
        capacity *= 2;
    }
    // Growth adds its space at the end, merged with any free tail, so the range now fits.
    const std::uint64_t old = alloc.capacity();
    alloc.grow(capacity);
    const auto offset = alloc.allocate(count);
    ENGINE_CHECK(offset.has_value(), "a grown buffer has room for the range it grew for");
    // The allocator counts in units, the GL buffer in bytes; both must grow to the same capacity
    // or offsets would point past the buffer's end.
    grow_buffer(buffer, old * unit_bytes, capacity * unit_bytes);
    // Set only on growth and never cleared here, so the caller has to start it at false.
    grew = true;
    return *offset;
}

} // namespace

GpuMeshes::~GpuMeshes() {
    glDeleteVertexArrays(1, &vao_);
    const GLuint buffers[] = {vertex_buffer_, index_buffer_};
    glDeleteBuffers(2, buffers);
}

void GpuMeshes::create() {
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vertex_buffer_);
    glGenBuffers(1, &index_buffer_);
    // Start with room for a level's worth of small meshes; the buffers double when full.
    constexpr std::uint64_t initial_vertices = 1u << 16, initial_indices = 3u << 16;
    // With no old bytes to keep, growing serves as the first allocation; the empty buffer names
    // from above are deleted and replaced.
    grow_buffer(vertex_buffer_, 0, initial_vertices * floats_per_vertex * sizeof(float));
    grow_buffer(index_buffer_, 0, initial_indices * sizeof(std::uint32_t));
    vertices_.grow(initial_vertices);
    indices_.grow(initial_indices);
    // Has to follow the growth, since the vertex array records the buffer names current at the
    // time of the call.
    bind_vertex_layout();
    glBindVertexArray(0);
}

void GpuMeshes::bind_vertex_layout() {
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vertex_buffer_);
    const auto stride = static_cast<GLsizei>(floats_per_vertex * sizeof(float));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(6 * sizeof(float)));
    // The GpuMesh number, stored with each vertex as a float, through which the shader finds the
    // draw data of a mesh drawn from its slot.
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(8 * sizeof(float)));
    // The index buffer binding is part of the vertex array's state, so this works only while vao_
    // is bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, index_buffer_);
}

// Drops one asset's hold on its GpuMesh. The ranges and the entry are recycled when the last
// holder lets go; a slot that holds nothing is left alone, so releasing twice does no harm.
void GpuMeshes::release_slot_mesh(MeshSlot& slot) {
    if (slot.gpu == npos) {
        return;
    }
    GpuMesh& g = gpu_meshes_[slot.gpu];
    if (--g.refs == 0) {
        vertices_.free(g.vertex_offset, g.vertex_count);
        indices_.free(g.index_offset, g.index_count);
        // The map is keyed by the data's address, so the entry must go before the pointer is
        // reset.
        gpu_by_data_.erase(g.data.get());
        g.data.reset();
        free_gpu_meshes_.push_back(slot.gpu);
    }
    slot.gpu = npos;
    --mesh_assets_;
}

// Points the asset's slot at the GPU copy of `data`, making that copy unless another asset already
// has one. Whatever the slot held before is released first, and the by-value shared_ptr keeps the
// mesh alive even if that was its last holder.
void GpuMeshes::upload_mesh(AssetId<Mesh> id, std::shared_ptr<const Mesh> data) {
    if (id.index >= mesh_slots_.size()) {
        mesh_slots_.resize(id.index + 1);
    }
    MeshSlot& slot = mesh_slots_[id.index];
    if (slot.gpu != npos) {
        release_slot_mesh(slot);
    }
    // Set before the early returns below: a rejected mesh leaves the slot with the new generation
    // and no GPU mesh, so gpu_mesh_of answers npos.
    slot.generation = id.generation;
    // Sharing goes by address, not by content: two equal meshes stored separately are uploaded
    // twice.
    if (const auto found = gpu_by_data_.find(data.get()); found != gpu_by_data_.end()) {
        ++gpu_meshes_[found->second].refs;
        slot.gpu = found->second;
        ++mesh_assets_;
        return;
    }

    const Mesh& mesh = *data;
    const std::size_t n = mesh.positions.size();
    // Runs before anything is allocated, so a rejected mesh leaves nothing to undo. An index past
    // the end would read another mesh's vertices from the shared buffer.
    for (std::uint32_t i : mesh.indices) {
        if (i >= n) {
            std::fprintf(stderr, "renderer: mesh %u has an index past its vertices; not drawn\n",
                         id.index);
            return;
        }
    }
    vertex_scratch_.resize(n * floats_per_vertex);
    for (std::size_t v = 0; v < n; ++v) {
        float* out = &vertex_scratch_[v * floats_per_vertex];
        const glm::vec3 p = mesh.positions[v];
        // Missing normals point up and missing texture coordinates are zero, so every vertex fills
        // the same layout.
        const glm::vec3 nrm = v < mesh.normals.size() ? mesh.normals[v] : glm::vec3(0, 1, 0);
        const glm::vec2 uv = v < mesh.uvs.size() ? mesh.uvs[v] : glm::vec2(0.0f);
        const float packed[floats_per_vertex] = {p.x,   p.y,  p.z,  nrm.x, nrm.y,
                                                 nrm.z, uv.x, uv.y, 0.0f};
        std::memcpy(out, packed, sizeof(packed));
    }

    std::uint32_t gpu;
    // Reusing freed numbers keeps the draw slots dense, and with them the float attribute small.
    if (!free_gpu_meshes_.empty()) {
        gpu = free_gpu_meshes_.back();
        free_gpu_meshes_.pop_back();
    } else {
        gpu = static_cast<std::uint32_t>(gpu_meshes_.size());
        gpu_meshes_.emplace_back();
    }
    // The slot goes through a float attribute: exact below 2^24.
    ENGINE_CHECK(gpu < (1u << 24), "more distinct meshes than the draw slots can name");
    ENGINE_CHECK(vertices_.capacity() + n < (1ull << 32) &&
                     indices_.capacity() + mesh.indices.size() < (1ull << 31),
                 "the shared buffers outgrew 32-bit indices");
    // Filled in afterwards because the number is chosen only after the vertices are packed.
    for (std::size_t v = 0; v < n; ++v) {
        vertex_scratch_[v * floats_per_vertex + 8] = static_cast<float>(gpu);
    }

    bool grew_vertices = false, grew_indices = false;
    // Taken after emplace_back, which may have moved the vector's elements.
    GpuMesh& g = gpu_meshes_[gpu];
    g = GpuMesh{};
    g.vertex_count = n;
    g.index_count = mesh.indices.size();
    g.vertex_offset =
        allocate(vertices_, vertex_buffer_, floats_per_vertex * sizeof(float), n, grew_vertices);
    g.index_offset =
        allocate(indices_, index_buffer_, sizeof(std::uint32_t), g.index_count, grew_indices);
    // Growth deleted the old buffer, so the attributes or the index binding still name it; without
    // this call, draws would not read the new one.
    if (grew_vertices || grew_indices) {
        bind_vertex_layout();
    }
    glBindBuffer(GL_ARRAY_BUFFER, vertex_buffer_);
    glBufferSubData(
        GL_ARRAY_BUFFER, static_cast<GLintptr>(g.vertex_offset * floats_per_vertex * sizeof(float)),
        static_cast<GLsizeiptr>(vertex_scratch_.size() * sizeof(float)), vertex_scratch_.data());
    index_scratch_.resize(mesh.indices.size());
    for (std::size_t i = 0; i < mesh.indices.size(); ++i) {
        // Indices become absolute positions in the shared vertex buffer: index 2 of a mesh placed
        // at vertex 500 is stored as 502. Draws then need no base vertex, and neighbouring ranges
        // of different meshes can go out as one.
        index_scratch_[i] = mesh.indices[i] + static_cast<std::uint32_t>(g.vertex_offset);
    }
    // Bound first so that the index buffer binding below changes this vertex array and not
    // whichever one was bound before.
    glBindVertexArray(vao_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, index_buffer_);
    glBufferSubData(
        GL_ELEMENT_ARRAY_BUFFER, static_cast<GLintptr>(g.index_offset * sizeof(std::uint32_t)),
        static_cast<GLsizeiptr>(g.index_count * sizeof(std::uint32_t)), index_scratch_.data());
    g.aabb = compute_aabb(mesh);
    g.refs = 1;
    // Holding the data keeps its address from being reused by another mesh while that address is a
    // key in gpu_by_data_.
    g.data = std::move(data);
    gpu_by_data_.emplace(g.data.get(), gpu);
    slot.gpu = gpu;
    ++mesh_assets_;
}

void GpuMeshes::remove_mesh(AssetId<Mesh> id) {
    // A late removal of an old asset must not release the newer one that has taken over its index.
    if (id.index < mesh_slots_.size() && mesh_slots_[id.index].generation == id.generation) {
        release_slot_mesh(mesh_slots_[id.index]);
    }
}

// Gives npos for an unknown index, a stale generation, and a slot whose mesh was removed or
// rejected.
std::uint32_t GpuMeshes::gpu_mesh_of(AssetId<Mesh> id) const {
    if (id.index >= mesh_slots_.size() || mesh_slots_[id.index].generation != id.generation) {
        return npos;
    }
    return mesh_slots_[id.index].gpu;
}

void GpuMeshes::sync(Assets<Mesh>& meshes) {
    if (!primed_) {
        // Assets stored before tracking started announce nothing: take them in now.
        primed_ = true;
        // Tracking is on before the walk, and the events queued by then are dropped, because the
        // walk has already uploaded the current state.
        meshes.track_events(true);
        meshes.for_each(
            [this, &meshes](AssetId<Mesh> id, const Mesh&) { upload_mesh(id, meshes.shared(id)); });
        (void)meshes.drain_events();
        return;
    }
    for (const AssetEvent<Mesh>& e : meshes.drain_events()) {
        if (e.kind == AssetEventKind::Removed) {
            remove_mesh(e.id);
        } else if (auto m = meshes.shared(e.id)) {
            // An asset added and freed before this sync is gone already; shared() says so.
            upload_mesh(e.id, std::move(m));
        }
    }
}

} // namespace engine
