// Frame time of the renderer at 1280 x 720 over scenes of many boxes, each box its own mesh and
// material asset as a level builds them: the whole frame as the main loop runs it (extraction
// from the world, asset sync, culling, drawing, presenting). Needs an X display with OpenGL 3.3
// (run it under `xvfb-run -a -s "-screen 0 1280x800x24"`); without one it says so and exits 0.
//
// Columns: the whole frame (median and 90th percentile); of it, extraction with asset sync, and
// submission (culling, sorting, uploads, draw calls, and the vertex work a software driver does
// inside them); the rest is rasterisation and presenting, inside the swap.
//
// Meshes differ from box to box by a hair, so that no two share GPU data and every box costs a
// draw of its own; the "shared shape" rows give all boxes one shape, which the renderer merges
// into instanced draws.
//
// RB_ONLY=<text> runs only the scenes whose name contains the text.

#include "engine/render/components.hpp"
#include "engine/render/extract.hpp"
#include "engine/render/renderer.hpp"
#include "engine/transform/transform.hpp"
#include "engine/window/window.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <glm/gtc/quaternion.hpp>
#include <numbers>
#include <vector>

namespace {

using namespace engine;

struct Scenario {
    const char* name;
    int boxes;
    float in_view; // share of the boxes placed inside the view
    bool shared_shape;
};

struct Figures {
    double median_ms, p90_ms;
    double extract_ms; // extraction and asset sync, median
    double submit_ms;  // culling, sorting, uploads and draw calls (the driver's vertex work too)
    RenderStats stats;
};

double median(std::vector<double>& v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Lays `count` boxes out on a grid that fills most of the view at `depth` ahead of a camera at the
// origin looking down -Z (or the same grid behind it, out of view).
void spawn_grid(World& world, Assets<Mesh>& meshes, Assets<StandardMaterial>& materials, int first,
                int count, bool behind, bool shared_shape) {
    const float depth = 60.0f;
    const float half_h = depth * std::tan(std::numbers::pi_v<float> / 8.0f) * 0.9f;
    const float half_w = half_h * 16.0f / 9.0f;
    const int cols = std::max(1, static_cast<int>(std::ceil(std::sqrt(count * 16.0 / 9.0))));
    const int rows = (count + cols - 1) / cols;
    const float spacing = std::min(2.0f * half_w / static_cast<float>(cols),
                                   2.0f * half_h / static_cast<float>(rows));
    for (int i = 0; i < count; ++i) {
        const int id = first + i;
        const float x = (static_cast<float>(i % cols) + 0.5f) * spacing - half_w;
        const float y = (static_cast<float>(i / cols) + 0.5f) * spacing - half_h;
        const float size =
            spacing * 0.6f * (shared_shape ? 1.0f : 1.0f + 1e-5f * static_cast<float>(id));
        const float hue = static_cast<float>(id % 97) / 97.0f;
        Transform t = Transform::from_xyz(x, y, behind ? depth : -depth)
                          .with_rotation(glm::angleAxis(0.5f, glm::normalize(glm::vec3(1, 1, 0))));
        world.spawn(Mesh3d{meshes.add(box_mesh(/*full_size=*/glm::vec3(size)))},
                    MeshMaterial3d{materials.add(
                        StandardMaterial::from_color(Color::srgb(hue, 0.5f, 1.0f - hue)))},
                    GlobalTransform::from(t));
    }
}

Figures measure(Window& window, const Scenario& s) {
    RendererResult created = Renderer::create();
    if (!created.renderer) {
        std::fprintf(stderr, "renderer: %s\n", created.error.c_str());
        std::exit(1);
    }
    Renderer& renderer = *created.renderer;
    World world;
    Assets<Mesh> meshes;
    Assets<StandardMaterial> materials;
    world.insert_resource(ClearColor{Color::srgb(0.2f, 0.0f, 0.2f)});
    world.spawn(Camera3d{}, GlobalTransform{});
    DirectionalLight sun;
    sun.illuminance = 15000.0f;
    world.spawn(sun, GlobalTransform::from(Transform{}.with_rotation(
                         glm::angleAxis(-0.6f, glm::normalize(glm::vec3(1, 0.3f, 0))))));
    const int visible = static_cast<int>(std::lround(s.boxes * s.in_view));
    spawn_grid(world, meshes, materials, 0, visible, false, s.shared_shape);
    spawn_grid(world, meshes, materials, visible, s.boxes - visible, true, s.shared_shape);

    RenderScene scene;
    const int warmup = 10;
    const int frames = s.boxes > 10000 ? 40 : 80;
    std::vector<double> times, extract_times, submit_times;
    using Clock = std::chrono::steady_clock;
    const auto ms = [](Clock::time_point a, Clock::time_point b) {
        return std::chrono::duration<double, std::milli>(b - a).count();
    };
    for (int f = 0; f < warmup + frames; ++f) {
        const auto start = Clock::now();
        (void)window.poll_events();
        renderer.sync_meshes(meshes);
        renderer.sync_materials(materials);
        extract_scene(world, scene);
        const auto extracted = Clock::now();
        renderer.render(scene, window.framebuffer_size());
        const auto submitted = Clock::now();
        window.swap_buffers();
        const auto end = Clock::now();
        if (f >= warmup) {
            times.push_back(ms(start, end));
            extract_times.push_back(ms(start, extracted));
            submit_times.push_back(ms(extracted, submitted));
        }
    }
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times[times.size() * 9 / 10], median(extract_times),
            median(submit_times), renderer.stats()};
}

} // namespace

int main() {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        std::printf("render_bench: no X display; run it under xvfb-run -a -s \"-screen 0 "
                    "1280x800x24\". Nothing measured.\n");
        return 0;
    }
    WindowSettings settings;
    settings.title = "render_bench";
    settings.width = 1280;
    settings.height = 720;
    settings.present_mode = PresentMode::Immediate; // measure the work, not the display's pacing
    WindowResult window = Window::create(settings);
    if (!window.window) {
        std::printf("render_bench: no window (%s). Nothing measured.\n", window.error.c_str());
        return 0;
    }

    const Scenario scenarios[] = {
        {"5,000 boxes, all in view", 5000, 1.0f, false},
        {"5,000 boxes, 90 % out of view", 5000, 0.1f, false},
        {"30,000 boxes, all in view", 30000, 1.0f, false},
        {"30,000 boxes, 90 % out of view", 30000, 0.1f, false},
        {"5,000 boxes of one shared shape, in view", 5000, 1.0f, true},
        {"30,000 boxes of one shared shape, in view", 30000, 1.0f, true},
    };
    const glm::uvec2 fb = window.window->framebuffer_size();
    std::printf("render_bench at %u x %u (frame = extract + sync + cull + draw + swap)\n", fb.x,
                fb.y);
    std::printf("| %-42s | %9s | %9s | %7s | %10s | %9s | %6s | %10s |\n", "scene", "median ms",
                "p90 ms", "fps", "extract ms", "submit ms", "drawn", "draw calls");
    std::printf("|%s|%s|%s|%s|%s|%s|%s|%s|\n", "--------------------------------------------",
                "-----------", "-----------", "---------", "------------", "-----------",
                "--------", "------------");
    const char* only = std::getenv("RB_ONLY");
    for (const Scenario& s : scenarios) {
        if (only != nullptr && std::strstr(s.name, only) == nullptr)
            continue;
        const Figures f = measure(*window.window, s);
        std::printf("| %-42s | %9.2f | %9.2f | %7.1f | %10.2f | %9.2f | %6u | %10u |\n", s.name,
                    f.median_ms, f.p90_ms, 1000.0 / f.median_ms, f.extract_ms, f.submit_ms,
                    f.stats.draws - f.stats.culled, f.stats.draw_calls);
        std::fflush(stdout);
    }
    return 0;
}
