/*
 * Runs the program frame by frame: each update takes the world through a fixed order of stages,
 * with the start-up stages ahead of the first frame only, and the default runner repeats update
 * until an exit is recorded.
 */
#include "engine/app/app.hpp"

namespace engine {

App::App() {
    add_event<AppExit>();
    world_.insert_resource(StateChanges{});
    runner_ = [](App& app) {
        while (!app.exit_requested()) {
            app.update();
        }
        return *app.exit_requested();
    };
}

// The first group for a slot creates its schedule; later groups for an equal slot join that one.
App& App::add_systems(StateSlot slot, SystemGroup group) {
    for (auto& [s, schedule] : state_slots_) {
        if (s == slot) {
            schedule.add(std::move(group));
            return *this;
        }
    }
    state_slots_.emplace_back(slot, Schedule{});
    state_slots_.back().second.add(std::move(group));
    return *this;
}

// A slot that no system was added to matches nothing, so the call does nothing.
void App::run_state_slot(StateSlot slot) {
    for (auto& [s, schedule] : state_slots_) {
        if (s == slot) {
            schedule.run(world_);
        }
    }
}

void App::update() {
    // The systems of this frame hand their parallel work to this app's workers.
    const TaskPool::Scope workers(*tasks_);
    auto stage = [this](Stage s) { stages_[static_cast<std::size_t>(s)].run(world_); };
    if (!started_) {
        started_ = true;
        stage(Stage::Startup);
        stage(Stage::PostStartup);
        stage(Stage::PostStartupSync);
    }
    // Cleared before the transitions, so a flag they raise lasts through this frame's later
    // stages.
    world_.resource<StateChanges>().this_frame = false;
    for (auto& transition : transitions_) {
        transition(*this);
    }
    stage(Stage::StateTransition);
    stage(Stage::StateTransitionSync);
    stage(Stage::Update);
    stage(Stage::PostUpdate);
    stage(Stage::PostUpdateSync);
    // The exit request is read before the last stage ages the events.
    if (!exit_) {
        // The first exit wins: once exit_ is set, later requests cannot replace its value.
        world_.resource<Events<AppExit>>().read(exit_cursor_, [this](const AppExit& e) {
            if (!exit_) {
                exit_ = e;
            }
        });
    }
    stage(Stage::Last);
    world_.clear_removed();
}

AppExit App::run() {
    return runner_(*this);
}

} // namespace engine
