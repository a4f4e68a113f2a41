#pragma once
// What the smoke tests share: a real window with its GL context (run under Xvfb with Mesa), the
// renderer on it, asset stores, reading pixels back, and reaching the window through X as a window
// manager would. Each test opens its own small window.

#include "engine/core/color.hpp"
#include "engine/render/renderer.hpp"
#include "engine/window/window.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <thread>
#include <vector>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <X11/Xlib.h>

// GLFW's X11 native access, declared by hand: its own native header also pulls in the XRandR
// headers, which the tests do not otherwise need.
extern "C" {
Display* glfwGetX11Display(void);
::Window glfwGetX11Window(GLFWwindow* window);
}

namespace engine::smoke {

struct Rgb {
    int r = 0, g = 0, b = 0;
    friend std::ostream& operator<<(std::ostream& os, Rgb c) {
        return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
    }
    [[nodiscard]] int luma() const { return r + g + b; }
    [[nodiscard]] bool near(Rgb o, int tolerance) const {
        return std::abs(r - o.r) <= tolerance && std::abs(g - o.g) <= tolerance &&
               std::abs(b - o.b) <= tolerance;
    }
};

struct Image {
    glm::uvec2 size{0u};
    std::vector<std::uint8_t> rgba; // top row first
    [[nodiscard]] Rgb at(unsigned x, unsigned y) const {
        const std::size_t i = (std::size_t{y} * size.x + x) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2]};
    }
    /// The pixel at a fraction of the width and height from the top left.
    [[nodiscard]] Rgb at_fraction(float fx, float fy) const {
        return at(static_cast<unsigned>(fx * static_cast<float>(size.x - 1)),
                  static_cast<unsigned>(fy * static_cast<float>(size.y - 1)));
    }
};

/// One 8-bit sRGB channel as linear light, to predict blending (done in linear space).
inline float decode_srgb8(int c) {
    return Color::srgb(static_cast<float>(c) / 255.0f, 0, 0).to_linear().r;
}

/// The bounds and number of the pixels of `image` that `pred` picks.
struct PixelBox {
    glm::ivec2 min{INT32_MAX};
    glm::ivec2 max{INT32_MIN}; // inclusive
    int count = 0;
};

/// Only rows `[0, rows)` are searched; all of them by default.
template <typename Pred>
PixelBox pixels_where(const Image& image, Pred pred, unsigned rows = UINT32_MAX) {
    PixelBox box;
    for (unsigned y = 0; y < std::min(rows, image.size.y); ++y) {
        for (unsigned x = 0; x < image.size.x; ++x) {
            if (pred(image.at(x, y))) {
                box.min = glm::min(box.min, glm::ivec2(x, y));
                box.max = glm::max(box.max, glm::ivec2(x, y));
                ++box.count;
            }
        }
    }
    return box;
}

inline bool display_available() {
    const char* d = std::getenv("DISPLAY");
    return d != nullptr && *d != '\0';
}

class WindowFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!display_available()) {
            GTEST_SKIP() << "no X display; the smoke tests run under xvfb-run";
        }
        WindowSettings settings;
        settings.title = "smoke";
        settings.width = 320;
        settings.height = 240;
        WindowResult w = Window::create(settings);
        ASSERT_TRUE(w.window) << w.error;
        window = std::move(w.window);
        RendererResult r = Renderer::create();
        ASSERT_TRUE(r.renderer) << r.error;
        renderer = std::move(r.renderer);
        meshes.track_events(true);
        materials.track_events(true);
    }
    void TearDown() override {
        renderer.reset(); // GL objects go while the context is still there
        window.reset();
    }

    [[nodiscard]] GLFWwindow* glfw_window() const {
        return static_cast<GLFWwindow*>(window->native_handle());
    }
    [[nodiscard]] ::Window x_window() const { return glfwGetX11Window(glfw_window()); }
    [[nodiscard]] ::Display* x_display() const { return glfwGetX11Display(); }

    /// Resizes the window as a window manager would and waits up to about two seconds for the
    /// framebuffer to follow.
    void resize_to(glm::uvec2 size) {
        XResizeWindow(x_display(), x_window(), size.x, size.y);
        XFlush(x_display());
        for (int i = 0; i < 200 && window->framebuffer_size() != size; ++i) {
            (void)window->poll_events();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_EQ(window->framebuffer_size(), size);
    }

    /// Syncs the stores and draws `scene` for a few frames, then reads the last one back.
    Image draw(const RenderScene& scene, int frames = 3) {
        Image image;
        for (int i = 0; i < frames; ++i) {
            (void)window->poll_events();
            renderer->sync_meshes(meshes);
            renderer->sync_materials(materials);
            image.size = window->framebuffer_size();
            renderer->render(scene, image.size);
            if (i + 1 == frames) {
                renderer->read_pixels(image.size, image.rgba);
            }
            window->swap_buffers();
        }
        return image;
    }

    std::unique_ptr<Window> window;
    std::unique_ptr<Renderer> renderer;
    Assets<Mesh> meshes;
    Assets<StandardMaterial> materials;
};

} // namespace engine::smoke
