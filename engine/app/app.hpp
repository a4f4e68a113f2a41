#pragma once
// The application: one world, the schedule of every stage and state slot, the registered state
// machines, and the runner that owns the main loop. Plugins configure it in `build`; `run` hands
// control to the runner (the window plugin's loop, or a headless loop) until an exit request.

#include "engine/app/schedule.hpp"
#include "engine/app/state.hpp"
#include "engine/app/task_pool.hpp"
#include "engine/ecs/world.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace engine {

/// The application-exit request, an event: success, or an error code.
struct AppExit {
    std::uint8_t code = 0; // 0 is success
    [[nodiscard]] static AppExit success() { return {0}; }
    [[nodiscard]] static AppExit error(std::uint8_t code) { return {code}; }
    [[nodiscard]] bool is_success() const { return code == 0; }
};

class App {
  public:
    App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    [[nodiscard]] World& world() { return world_; }

    /// Calls `build(App&)` on each plugin, in order.
    template <typename... Ps>
    App& add_plugins(Ps&&... plugins) {
        (plugins.build(*this), ...);
        return *this;
    }

    App& add_systems(Stage stage, SystemGroup group) {
        stages_[static_cast<std::size_t>(stage)].add(std::move(group));
        return *this;
    }
    App& add_systems(StateSlot slot, SystemGroup group);

    template <typename R>
    App& insert_resource(R value) {
        world_.insert_resource(std::move(value));
        return *this;
    }
    template <typename R>
    App& init_resource() {
        world_.init_resource<R>();
        return *this;
    }

    /// Registers an event type: its queue, aged once a frame.
    template <typename E>
    App& add_event() {
        if (world_.get_resource<Events<E>>() == nullptr) {
            world_.insert_resource(Events<E>{});
            add_systems(Stage::Last, [](ResMut<Events<E>> events) { events->update(); });
        }
        return *this;
    }

    /// Registers a state machine that starts in `S{}`; pending requests are carried out once per
    /// frame, just before the StateTransition stage.
    template <typename S>
    App& init_state() {
        world_.insert_resource(State<S>{});
        world_.insert_resource(NextState<S>{});
        transitions_.push_back([first = true](App& app) mutable {
            World& w = app.world_;
            auto& next = w.resource<NextState<S>>();
            if (first) {
                // The initial state is entered once, on the first frame.
                first = false;
                w.resource<StateChanges>().this_frame = true;
                app.run_state_slot(OnEnter(w.resource<State<S>>().current));
            }
            if (!next.pending) {
                return;
            }
            w.resource<StateChanges>().this_frame = true;
            const S to = *std::exchange(next.pending, std::nullopt);
            const S from = w.resource<State<S>>().current;
            app.run_state_slot(OnExit(from));
            w.resource<State<S>>().current = to;
            app.run_state_slot(OnEnter(to));
        });
        return *this;
    }

    /// Replaces the main loop. The runner returns the outcome of the exit request that ended it.
    App& set_runner(std::function<AppExit(App&)> runner) {
        runner_ = std::move(runner);
        return *this;
    }

    /// Replaces the scheduler's task pool by one of `workers` threads besides the main one (0: all
    /// work on the main thread). The default is one per hardware thread but the main one's.
    App& set_workers(std::size_t workers) {
        tasks_ = std::make_unique<TaskPool>(workers);
        return *this;
    }
    [[nodiscard]] TaskPool& task_pool() { return *tasks_; }

    /// Runs exactly one frame (the start-up stages first, on the first call).
    void update();
    /// The exit request written so far, if any.
    [[nodiscard]] std::optional<AppExit> exit_requested() const { return exit_; }
    /// Hands control to the runner until the app exits; returns the exit request's outcome.
    AppExit run();

  private:
    void run_state_slot(StateSlot slot);

    World world_;
    std::unique_ptr<TaskPool> tasks_ = std::make_unique<TaskPool>();
    std::array<Schedule, static_cast<std::size_t>(Stage::Count)> stages_;
    std::vector<std::pair<StateSlot, Schedule>> state_slots_;
    std::vector<std::function<void(App&)>> transitions_;
    std::function<AppExit(App&)> runner_;
    bool started_ = false;
    std::uint64_t exit_cursor_ = 0;
    std::optional<AppExit> exit_;
};

} // namespace engine
