/*
 * Runs one frame in a fixed order: changed assets go to the scene renderer, the world is extracted
 * and drawn in 3D, then the UI is extracted, laid out, turned into quads and drawn on top. Each
 * stage fills a buffer in Impl that the next one reads, and those buffers are reused by the
 * following frame.
 */
#include "engine/window/frame_renderer.hpp"

#include "engine/render/extract.hpp"
#include "engine/ui/draw_list.hpp"
#include "engine/ui/extract_ui.hpp"
#include "engine/ui/glyph_cache.hpp"
#include "engine/ui/layout.hpp"

namespace engine {

struct FrameRenderer::Impl {
    // The atlas limit comes from the UI renderer, so that one has to exist before the Impl.
    explicit Impl(std::uint32_t max_atlas_size) : glyphs(Font::create_default(), max_atlas_size) {}

    std::unique_ptr<Renderer> scene_renderer;
    std::unique_ptr<UiRenderer> ui_renderer;
    GlyphCache glyphs;
    RenderScene scene;
    UiTree ui_tree;
    UiLayout ui_layout;
    UiDrawList ui_draws;
};

FrameRenderer::FrameRenderer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
FrameRenderer::~FrameRenderer() = default;

FrameRendererResult FrameRenderer::create() {
    RendererResult scene = Renderer::create();
    if (!scene.renderer) {
        return {nullptr, std::move(scene.error)};
    }
    UiRendererResult ui = UiRenderer::create();
    if (!ui.renderer) {
        // Returning here also destroys the scene renderer already made, so a failure leaves
        // nothing half built.
        return {nullptr, std::move(ui.error)};
    }
    auto impl = std::make_unique<Impl>(ui.renderer->max_texture_size());
    impl->scene_renderer = std::move(scene.renderer);
    impl->ui_renderer = std::move(ui.renderer);
    return {std::unique_ptr<FrameRenderer>(new FrameRenderer(std::move(impl))), {}};
}

void FrameRenderer::draw(World& world, glm::uvec2 framebuffer_size, float ui_scale) {
    Impl& f = *impl_;
    if (auto* meshes = world.get_resource<Assets<Mesh>>()) {
        f.scene_renderer->sync_meshes(*meshes);
    }
    if (auto* materials = world.get_resource<Assets<StandardMaterial>>()) {
        f.scene_renderer->sync_materials(*materials);
    }
    extract_scene(world, f.scene);
    f.scene_renderer->render(f.scene, framebuffer_size);

    // The scene renderer has been called by now even for an empty framebuffer; only the UI stages
    // are skipped.
    if (framebuffer_size.x == 0 || framebuffer_size.y == 0) {
        return;
    }
    extract_ui_tree(world, f.ui_tree);
    // The layout's window is this frame's framebuffer, whatever the factor: the overlays always
    // cover exactly what is drawn.
    const glm::vec2 physical(framebuffer_size);
    // A 1920 x 1080 framebuffer at scale 1.5 is laid out as 1280 x 720 logical pixels.
    layout_ui(f.ui_tree, {.logical_size = physical / ui_scale, .scale_factor = ui_scale},
              f.glyphs.font(), f.ui_layout);
    f.glyphs.begin_frame();
    build_ui_draw_list(f.ui_tree, f.ui_layout, f.glyphs, f.ui_draws);
    f.ui_renderer->draw(f.ui_draws, framebuffer_size);
}

const Renderer& FrameRenderer::scene_renderer() const {
    return *impl_->scene_renderer;
}

} // namespace engine
