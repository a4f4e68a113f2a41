/*
 * Draws a list of UI quads with OpenGL in one pass. Each call turns the quads into triangle
 * vertices on the CPU, groups them into batches that need at most one glyph atlas, refreshes the
 * atlas textures whose revision changed, fills one streaming vertex buffer and issues one draw
 * call per batch. Quad order is kept throughout, because later quads blend over earlier ones. The
 * GL names, the atlas mirrors and the reused vectors live in the private Impl, which creation
 * fills before the first draw and whose destructor frees the GL objects.
 */
#include "engine/ui/ui_renderer.hpp"

#include "engine/gl/gl_program.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <epoxy/gl.h>
#include <vector>

namespace engine {

namespace {

// Positions arrive in framebuffer pixels with y down and are mapped to clip space here, so the
// CPU side never needs to know the projection. Glyph quads are one texel per pixel, so the
// fragment reads its texel directly; text magnified beyond the atlas limit spreads each texel over
// several pixels, each of which reads the texel it falls in.
constexpr const char* vertex_source = R"glsl(
layout(location = 0) in vec2 position;
layout(location = 1) in vec2 texel;
layout(location = 2) in vec4 color;
layout(location = 3) in float textured;
uniform vec2 framebuffer_size;
out vec2 v_texel;
out vec4 v_color;
flat out float v_textured;
void main() {
    vec2 ndc = position / framebuffer_size * 2.0 - 1.0;
    gl_Position = vec4(ndc.x, -ndc.y, 0.0, 1.0);
    v_texel = texel;
    v_color = color;
    v_textured = textured;
}
)glsl";

// Colours are linear with straight alpha; glyph coverage scales the alpha. The framebuffer's sRGB
// encoding turns the blended linear result back into sRGB.
constexpr const char* fragment_source = R"glsl(
in vec2 v_texel;
in vec4 v_color;
flat in float v_textured;
uniform sampler2D atlas;
out vec4 frag_color;
void main() {
    float coverage = 1.0;
    if (v_textured > 0.5) {
        coverage = texelFetch(atlas, ivec2(floor(v_texel)), 0).r;
    }
    frag_color = vec4(v_color.rgb, v_color.a * coverage);
}
)glsl";

// Interleaved layout of the vertex buffer. The attribute offsets set in create and the shader's
// locations 0 to 3 must change together with these fields.
struct Vertex {
    glm::vec2 position;
    glm::vec2 texel;
    glm::vec4 color;
    float textured;
};

// A run of consecutive quads that share one atlas (solid quads join any run).
struct Batch {
    // Index of the first vertex, not of the first quad: a batch that follows two quads starts at
    // 12.
    GLint first = 0;
    GLsizei count = 0;
    // Stays solid until a glyph quad joins and names the page for the whole run.
    std::uint32_t atlas = UiQuad::solid;
};

// GPU copy of one glyph cache page, kept at the same index as the page. It has no destructor, so
// whoever drops an entry must delete its texture first.
struct GpuAtlas {
    GLuint texture = 0;
    glm::uvec2 size{0};
    std::uint64_t revision = 0;
    // Tells a fresh slot from an uploaded one, since a page's revision may equal the initial 0.
    bool uploaded = false;
};

// Expands a quad into two triangles of three vertices each. There is no index buffer, so the two
// corners on the shared diagonal are written twice; the batch count of 6 per quad in draw depends
// on this.
void push_quad(std::vector<Vertex>& vertices, const UiQuad& q) {
    const float textured = q.atlas == UiQuad::solid ? 0.0f : 1.0f;
    const Vertex top_left{q.min, q.texel_min, q.color, textured};
    const Vertex top_right{{q.max.x, q.min.y}, {q.texel_max.x, q.texel_min.y}, q.color, textured};
    const Vertex bottom_left{{q.min.x, q.max.y}, {q.texel_min.x, q.texel_max.y}, q.color, textured};
    const Vertex bottom_right{q.max, q.texel_max, q.color, textured};
    vertices.insert(vertices.end(),
                    {top_left, bottom_left, bottom_right, top_left, bottom_right, top_right});
}

} // namespace

struct UiRenderer::Impl {
    GLuint program = 0;
    GLint framebuffer_size_location = -1;
    GLuint vao = 0;
    GLuint vbo = 0;
    std::size_t vbo_capacity = 0; // bytes
    std::vector<GpuAtlas> atlases;
    std::vector<Vertex> vertices; // reused every frame
    std::vector<Batch> batches;   // reused every frame

    Impl() = default;
    // A copy would hold the same GL names, and both destructors would delete them.
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
    ~Impl() {
        for (const GpuAtlas& a : atlases) {
            // OpenGL ignores the name 0, so pages without a texture need no check, nor does an
            // Impl whose creation stopped early.
            glDeleteTextures(1, &a.texture);
        }
        glDeleteBuffers(1, &vbo);
        glDeleteVertexArrays(1, &vao);
        glDeleteProgram(program);
    }

    // Brings the textures in line with the cache's pages. The caller must already have set the
    // unpack alignment to 1 and made texture unit 0 active.
    void upload_atlases(const GlyphCache& glyphs) {
        // Pages the cache has dropped give their texture memory back.
        for (std::size_t i = glyphs.atlas_count(); i < atlases.size(); ++i) {
            // This has to come before the resize, which would forget the names. With 3 textures
            // and 1 page left, entries 1 and 2 are deleted.
            glDeleteTextures(1, &atlases[i].texture);
        }
        atlases.resize(glyphs.atlas_count());
        for (std::size_t i = 0; i < glyphs.atlas_count(); ++i) {
            const GlyphAtlasImage image = glyphs.atlas(i);
            GpuAtlas& gpu = atlases[i];
            if (gpu.uploaded && gpu.revision == image.revision) {
                continue;
            }
            // An empty page keeps no texture, but its revision is recorded so that it is skipped
            // until the page changes again.
            if (image.size.x == 0 || image.size.y == 0) {
                glDeleteTextures(1, &gpu.texture);
                gpu = GpuAtlas{.revision = image.revision, .uploaded = true};
                continue;
            }
            if (gpu.texture == 0) {
                glGenTextures(1, &gpu.texture);
                glBindTexture(GL_TEXTURE_2D, gpu.texture);
                // The default minification filter expects mipmaps, and without them the texture
                // would be incomplete. Only level 0 is ever uploaded.
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            } else {
                glBindTexture(GL_TEXTURE_2D, gpu.texture);
            }
            const auto w = static_cast<GLsizei>(image.size.x);
            const auto h = static_cast<GLsizei>(image.size.y);
            // An unchanged size overwrites the existing storage; a new size allocates it afresh. A
            // texture generated just above still has size 0 x 0 here, so it takes the allocating
            // path.
            if (gpu.size == image.size) {
                glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RED, GL_UNSIGNED_BYTE,
                                image.pixels.data());
            } else {
                glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, w, h, 0, GL_RED, GL_UNSIGNED_BYTE,
                             image.pixels.data());
            }
            gpu.size = image.size;
            gpu.revision = image.revision;
            gpu.uploaded = true;
        }
    }

    void draw(const UiDrawList& list, glm::uvec2 framebuffer_size) {
        if (framebuffer_size.x == 0 || framebuffer_size.y == 0 || list.quads.empty()) {
            return;
        }
        vertices.clear();
        batches.clear();
        for (const UiQuad& q : list.quads) {
            // A quad joins the last batch unless both name different atlases. For the sequence
            // solid, page 0, solid, page 1, the first three share a batch of 18 vertices starting
            // at 0, and the last opens a batch of 6 starting at 18.
            const bool joins = !batches.empty() &&
                               (q.atlas == UiQuad::solid || batches.back().atlas == UiQuad::solid ||
                                batches.back().atlas == q.atlas);
            if (!joins) {
                batches.push_back({static_cast<GLint>(vertices.size()), 0, UiQuad::solid});
            }
            // A run that began with solid quads takes on the page of its first glyph quad; solid
            // quads never overwrite it.
            if (q.atlas != UiQuad::solid) {
                batches.back().atlas = q.atlas;
            }
            push_quad(vertices, q);
            batches.back().count += 6;
        }

        // The previous alignment is saved and put back after the uploads. Under the usual value of
        // 4, a page 5 texels wide would be read as if its rows were 8 bytes apart.
        GLint unpack_alignment = 4;
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpack_alignment);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1); // atlas rows are tightly packed bytes
        glActiveTexture(GL_TEXTURE0);
        if (list.glyphs != nullptr) {
            upload_atlases(*list.glyphs);
        }
        glPixelStorei(GL_UNPACK_ALIGNMENT, unpack_alignment);

        glBindVertexArray(vao);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        const std::size_t bytes = vertices.size() * sizeof(Vertex);
        // Growth at least doubles the buffer: from 1000 bytes, a need of 1200 gives 2000, while a
        // need of 5000 gives 5000. The capacity never shrinks.
        if (bytes > vbo_capacity) {
            vbo_capacity = std::max(bytes, vbo_capacity * 2);
        }
        // Orphaning the store each frame lets the driver hand out fresh memory instead of waiting
        // for last frame's draw to finish reading it.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vbo_capacity), nullptr,
                     GL_STREAM_DRAW);
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), vertices.data());

        // Remembered so that the end of the pass can restore these switches for the passes that
        // follow.
        const GLboolean depth_test = glIsEnabled(GL_DEPTH_TEST);
        const GLboolean blend = glIsEnabled(GL_BLEND);
        const GLboolean cull_face = glIsEnabled(GL_CULL_FACE);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        // Alpha uses a source factor of one so that an opaque target stays opaque: alpha 0.5 over
        // 1 gives 0.5 + 0.5 = 1, where the colour factors would give 0.25 + 0.5 = 0.75.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glEnable(GL_FRAMEBUFFER_SRGB);
        glViewport(0, 0, static_cast<GLsizei>(framebuffer_size.x),
                   static_cast<GLsizei>(framebuffer_size.y));

        glUseProgram(program);
        glUniform2f(framebuffer_size_location, static_cast<float>(framebuffer_size.x),
                    static_cast<float>(framebuffer_size.y));
        for (const Batch& b : batches) {
            // Solid batches need no texture because the shader skips the fetch for their vertices.
            // A page index beyond the mirrored pages also binds 0 instead of reading past the
            // vector.
            glBindTexture(GL_TEXTURE_2D, b.atlas == UiQuad::solid || b.atlas >= atlases.size()
                                             ? 0
                                             : atlases[b.atlas].texture);
            glDrawArrays(GL_TRIANGLES, b.first, b.count);
        }
        glBindTexture(GL_TEXTURE_2D, 0);
        glUseProgram(0);
        glBindVertexArray(0);

        // Only switches that this pass actually changed are set back.
        if (depth_test == GL_TRUE) {
            glEnable(GL_DEPTH_TEST);
        }
        if (blend == GL_FALSE) {
            glDisable(GL_BLEND);
        }
        if (cull_face == GL_TRUE) {
            glEnable(GL_CULL_FACE);
        }
    }
};

UiRenderer::UiRenderer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here because destroying the unique_ptr needs the complete Impl type, which the header
// only declares.
UiRenderer::~UiRenderer() = default;

UiRendererResult UiRenderer::create() {
    UiRendererResult result;
    auto impl = std::make_unique<Impl>();
    impl->program = gl::link_program("UI", vertex_source, fragment_source, result.error);
    // The early return destroys an Impl whose names are all still 0 and leaves the renderer null,
    // with the error text filled in.
    if (impl->program == 0) {
        std::fprintf(stderr, "ui renderer: %s\n", result.error.c_str());
        return result;
    }
    impl->framebuffer_size_location = glGetUniformLocation(impl->program, "framebuffer_size");
    glUseProgram(impl->program);
    // The sampler reads unit 0, the unit that draw makes active before binding atlases.
    glUniform1i(glGetUniformLocation(impl->program, "atlas"), 0);
    glUseProgram(0);

    glGenVertexArrays(1, &impl->vao);
    glGenBuffers(1, &impl->vbo);
    glBindVertexArray(impl->vao);
    // The buffer must be bound before the attributes are described, since each attribute pointer
    // records the buffer bound at that moment in the vertex array. Later reallocations keep the
    // same buffer name, so this setup stays valid.
    glBindBuffer(GL_ARRAY_BUFFER, impl->vbo);
    const auto stride = static_cast<GLsizei>(sizeof(Vertex));
    const auto attribute = [&](GLuint location, GLint components, std::size_t offset) {
        glEnableVertexAttribArray(location);
        glVertexAttribPointer(location, components, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(offset));
    };
    attribute(0, 2, offsetof(Vertex, position));
    attribute(1, 2, offsetof(Vertex, texel));
    attribute(2, 4, offsetof(Vertex, color));
    attribute(3, 1, offsetof(Vertex, textured));
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    // The constructor is private, so make_unique cannot call it.
    result.renderer.reset(new UiRenderer(std::move(impl)));
    return result;
}

std::uint32_t UiRenderer::max_texture_size() const {
    GLint size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    // Every OpenGL 3.3 driver allows 1024; a driver that answers less is not believed.
    return static_cast<std::uint32_t>(std::max(size, 1024));
}

void UiRenderer::draw(const UiDrawList& list, glm::uvec2 framebuffer_size) {
    impl_->draw(list, framebuffer_size);
}

} // namespace engine
