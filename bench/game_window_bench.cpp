// The real game in its window at 1280 x 720, per maze size (5, 21, 51; Wendril density 1.0):
// the first frame (start-up build, GPU upload, draw), the frame of the game in play turned
// 10.47 rad from the start heading, the frame that rebuilds the maze and the one after it, and the
// resident memory once the level stands. Each size runs in a process of its own, so that the
// memory figure is that size's alone. The game's own schedule (src/main.cpp's add_game) runs on
// the engine's headless plugins, and the frame is drawn exactly as the window's main loop draws
// it: FrameRenderer::draw, then the swap.
//
// Needs an X display with OpenGL 3.3 (run it under `xvfb-run -a -s "-screen 0 1280x800x24"`):
// the frame it measures is the one the window shows, and without a display there is no window to
// draw it in, so it says so and measures nothing.
//
// Columns of the first frame: creating the renderers (shader compilation and linking); the
// update that builds the level; the draw (mesh and material upload, culling, submission); the
// swap (rasterisation; a software driver also compiles its shader variants at the first draw).
// Then, on a renderer of its own, the mesh upload of the whole level alone.
//
// `game_window_bench <size>` runs one size and prints its rows without the header.

#include "engine/core/random.hpp"
#include "engine/core/time.hpp"
#include "engine/headless_plugins.hpp"
#include "engine/physics/plugin.hpp"
#include "engine/render/extract.hpp"
#include "engine/window/frame_renderer.hpp"
#include "engine/window/window.hpp"
#include "main.hpp"
#include "resident_memory.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <glm/gtc/matrix_transform.hpp>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using engine::KeyCode;

constexpr float turn_radians = 10.47f;
constexpr int warm_up_frames = 20;
constexpr int measured_frames = 100;

double ms_between(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

struct FrameTimes {
    double update_ms = 0, draw_ms = 0, swap_ms = 0;
    [[nodiscard]] double total() const { return update_ms + draw_ms + swap_ms; }
};

struct Game {
    engine::Window& window;
    engine::FrameRenderer& renderer;
    engine::App app;

    Game(engine::Window& w, engine::FrameRenderer& r, std::uint64_t size) : window(w), renderer(r) {
        app.add_plugins(engine::HeadlessPlugins{}, engine::PhysicsPlugins{});
        vennaroth::add_game(app);
        world().resource<vennaroth::MazeConfig>().size = size;
        world().resource<vennaroth::WendrilDensity>().value = 1.0f;
    }
    engine::World& world() { return app.world(); }

    // One frame as the window's loop runs it, at a fixed time step.
    FrameTimes frame() {
        FrameTimes t;
        const auto start = Clock::now();
        (void)window.poll_events();
        world().resource<engine::Time>().delta_seconds = 1.0f / 60.0f;
        app.update();
        const auto updated = Clock::now();
        renderer.draw(world(), window.framebuffer_size(), window.content_scale().x);
        const auto drawn = Clock::now();
        window.swap_buffers();
        const auto swapped = Clock::now();
        t.update_ms = ms_between(start, updated);
        t.draw_ms = ms_between(updated, drawn);
        t.swap_ms = ms_between(drawn, swapped);
        return t;
    }
    FrameTimes tap(KeyCode key) {
        world().resource<engine::Keyboard>().press(key);
        (void)frame();
        world().resource<engine::Keyboard>().release(key);
        return frame(); // the request is carried out
    }
    engine::Mut<engine::Transform> body() {
        return *engine::Query<engine::Transform, engine::With<vennaroth::PlayerBody>>(world(), {})
                    .single();
    }
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

int run_size(std::uint64_t size) {
    // The game's progress lines would mix with the figures.
    std::FILE* out = ::fdopen(::dup(STDOUT_FILENO), "w");
    const int null = ::open("/dev/null", O_WRONLY);
    if (out == nullptr || null < 0 || ::dup2(null, STDOUT_FILENO) < 0) {
        return 1;
    }
    engine::WindowSettings settings;
    settings.title = "game_window_bench";
    settings.present_mode = engine::PresentMode::AutoVsync; // as the game asks
    engine::WindowResult opened = engine::Window::create(settings);
    if (!opened.window) {
        std::fprintf(out, "no window (%s); nothing measured\n", opened.error.c_str());
        return 0;
    }
    engine::Window& window = *opened.window;

    const auto creating = Clock::now();
    engine::FrameRendererResult made = engine::FrameRenderer::create();
    const double create_ms = ms_between(creating, Clock::now());
    if (!made.renderer) {
        std::fprintf(out, "no renderer (%s)\n", made.error.c_str());
        return 1;
    }
    Game game(window, *made.renderer, size);
    engine::SeededRandom level_random(0x5eed + size);
    engine::ScopedRandom guard(level_random);

    const FrameTimes first = game.frame();
    const engine::RenderStats first_stats = made.renderer->scene_renderer().stats();

    // Turn with the mouse, as the player does: the game's own mouse look applies the motion.
    const float sensitivity = game.world().resource<vennaroth::MouseSensitivity>().value;
    game.world().resource<engine::Events<engine::MouseMotion>>().send(
        {glm::vec2(turn_radians / sensitivity, 0.0f)});
    std::vector<double> totals, updates, draws, swaps;
    for (int f = 0; f < warm_up_frames + measured_frames; ++f) {
        const FrameTimes t = game.frame();
        if (f >= warm_up_frames) {
            totals.push_back(t.total());
            updates.push_back(t.update_ms);
            draws.push_back(t.draw_ms);
            swaps.push_back(t.swap_ms);
        }
    }
    const engine::RenderStats stats = made.renderer->scene_renderer().stats();
    const long rss = bench::resident_kib();
    const std::size_t entities = game.world().entity_count();
    const std::size_t mesh_assets = game.world().resource<engine::Assets<engine::Mesh>>().size();

    // On a fresh renderer of its own: the mesh upload of the whole level, apart from everything
    // else the first draw does; then the turned pose drawn with occlusion culling on and off,
    // read back and compared pixel for pixel.
    const auto before_create = Clock::now();
    engine::RendererResult bare = engine::Renderer::create();
    const auto created = Clock::now();
    bare.renderer->sync_meshes(game.world().resource<engine::Assets<engine::Mesh>>());
    const auto synced = Clock::now();
    bare.renderer->sync_materials(
        game.world().resource<engine::Assets<engine::StandardMaterial>>());
    const auto materials_synced = Clock::now();
    engine::RenderScene scene;
    engine::extract_scene(game.world(), scene);
    const auto extracted = Clock::now();
    const glm::uvec2 fb = window.framebuffer_size();
    bare.renderer->render(scene, fb);
    const auto submitted = Clock::now();

    // Poses: the game's own turned pose, then the camera put where the equality of the frames is
    // most at stake.
    const float edge = static_cast<float>(size) * 9.0f / 2.0f;
    struct Pose {
        const char* name;
        glm::vec3 eye;
        float yaw;
    };
    const Pose poses[] = {
        {"the turned pose of the run", {}, 0.0f},
        {"inside the centre room, facing a corner", {1.0f, 1.6f, -1.5f}, 0.7f},
        {"in a doorway, along the row", {0.0f, 1.6f, 4.5f}, 0.0f},
        {"down the line of doorways", {0.0f, 1.6f, 0.0f}, 0.0f},
        {"at the -Z outer wall", {0.0f, 1.6f, -edge + 1.0f}, 0.0f},
        {"outside, facing the +Z wall", {0.0f, 1.6f, edge + 3.0f}, 0.0f},
        {"outside, far off, turned", {edge + 20.0f, 1.6f, edge + 15.0f}, 0.8f},
    };
    struct Compared {
        std::uint32_t drawn_on = 0, drawn_off = 0;
        std::size_t differing = 0;
        double submit_on_ms = 0, submit_off_ms = 0; // culling and submission, medians
    };
    std::vector<Compared> compared;
    const glm::mat4 turned = scene.camera.world;
    for (const Pose& pose : poses) {
        scene.camera.world = &pose == &poses[0]
                                 ? turned
                                 : glm::rotate(glm::translate(glm::mat4(1.0f), pose.eye), pose.yaw,
                                               glm::vec3(0, 1, 0));
        std::vector<std::uint8_t> with_culling, without_culling;
        Compared c;
        // A few frames each way, alternating; the last of each is read back.
        std::vector<double> on_ms, off_ms;
        const auto frame = [&](bool culling, bool last, std::vector<std::uint8_t>& pixels,
                               std::uint32_t& drawn) {
            bare.renderer->set_occlusion_culling(culling);
            const auto t0 = Clock::now();
            bare.renderer->render(scene, fb);
            const auto t1 = Clock::now();
            if (last) {
                bare.renderer->read_pixels(fb, pixels);
                drawn = bare.renderer->stats().draws - bare.renderer->stats().culled;
            }
            window.swap_buffers();
            return ms_between(t0, t1);
        };
        for (int f = 0; f < 9; ++f) {
            on_ms.push_back(frame(true, f == 8, with_culling, c.drawn_on));
            off_ms.push_back(frame(false, f == 8, without_culling, c.drawn_off));
        }
        c.submit_on_ms = median(on_ms);
        c.submit_off_ms = median(off_ms);
        for (std::size_t i = 0; i + 3 < with_culling.size(); i += 4) {
            if (std::memcmp(&with_culling[i], &without_culling[i], 3) != 0) {
                ++c.differing;
            }
        }
        compared.push_back(c);
    }
    bare.renderer.reset();

    // A won level and the upgrade that keeps the size (density, already at its cap): the frame
    // whose update rebuilds the maze, and the frame after it.
    const auto& config = game.world().resource<vennaroth::MazeConfig>();
    const float bound = static_cast<float>(config.size) * config.room_size * 0.5f + 1.0f;
    game.body()->translation = glm::vec3(bound + 1.0f, 0.85f, 0.0f);
    (void)game.frame();
    (void)game.frame();
    (void)game.tap(KeyCode::Enter);
    const FrameTimes rebuild = game.tap(KeyCode::O);
    const FrameTimes after_rebuild = game.frame();

    std::fprintf(out,
                 "| %2llu | %6zu | %6zu | first frame %7.1f ms: create %5.1f, build %6.1f, draw "
                 "%6.1f, swap %6.1f | mesh upload alone %6.1f ms (renderer %5.1f) |\n",
                 static_cast<unsigned long long>(size), entities, mesh_assets, first.total(),
                 create_ms, first.update_ms, first.draw_ms, first.swap_ms,
                 ms_between(created, synced), ms_between(before_create, created));
    std::fprintf(out,
                 "| %2llu | turned frame %6.2f ms (update %5.2f, draw %5.2f, swap %5.2f) | drawn "
                 "%5u of %5u (blended %4u, occluded %5u), %4u calls | rss %7.1f MB |\n",
                 static_cast<unsigned long long>(size), median(totals), median(updates),
                 median(draws), median(swaps), stats.draws - stats.culled, stats.draws,
                 stats.blended, stats.occluded, stats.draw_calls,
                 static_cast<double>(rss) / 1024.0);
    std::fprintf(out,
                 "| %2llu | first draw on a renderer of its own: meshes %5.1f ms, materials %5.1f "
                 "ms, extraction %5.1f ms, culling and submission %5.1f ms |\n",
                 static_cast<unsigned long long>(size), ms_between(created, synced),
                 ms_between(synced, materials_synced), ms_between(materials_synced, extracted),
                 ms_between(extracted, submitted));
    for (std::size_t i = 0; i < compared.size(); ++i) {
        std::fprintf(out,
                     "| %2llu | %-40s | occlusion culling on: %5u drawn in %5.2f ms, off: %5u in "
                     "%5.2f ms | pixels that differ: %zu |\n",
                     static_cast<unsigned long long>(size), poses[i].name, compared[i].drawn_on,
                     compared[i].submit_on_ms, compared[i].drawn_off, compared[i].submit_off_ms,
                     compared[i].differing);
    }
    std::fprintf(out,
                 "| %2llu | rebuild frame %7.1f ms (update %6.1f, draw %6.1f, swap %6.1f) | "
                 "next %6.1f ms (draw %6.1f) | first frame drew %u of %u |\n",
                 static_cast<unsigned long long>(size), rebuild.total(), rebuild.update_ms,
                 rebuild.draw_ms, rebuild.swap_ms, after_rebuild.total(), after_rebuild.draw_ms,
                 first_stats.draws - first_stats.culled, first_stats.draws);
    std::fflush(out);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        std::printf("game_window_bench: no X display, so no window to draw the game's frame in; "
                    "run it under xvfb-run -a -s \"-screen 0 1280x800x24\". Nothing measured.\n");
        return 0;
    }
    if (argc > 1) {
        return run_size(std::strtoull(argv[1], nullptr, 10));
    }
    std::printf("game_window_bench: the game at 1280 x 720, Wendril density 1.0, medians of %d "
                "frames after %d; each size in a process of its own\n",
                measured_frames, warm_up_frames);
    std::printf("| size | entities | mesh assets | ... |\n");
    std::fflush(stdout);
    for (const char* size : {"5", "21", "51"}) {
        const pid_t child = ::fork();
        if (child == 0) {
            ::execl("/proc/self/exe", argv[0], size, static_cast<char*>(nullptr));
            std::_Exit(127);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::printf("size %s failed (status %d)\n", size, status);
            return 1;
        }
    }
    return 0;
}
