#pragma once
// Slots and system groups. A group is one system, or several chained (run one after another in
// the listed order, each seeing what the one before changed), with at most one run condition
// tested once for the whole group: all of its systems run in a frame, or none does.

#include "engine/app/system.hpp"

#include <optional>
#include <vector>

namespace engine {

/// The stages of a frame, in the order they run. The first three run once, on the first frame,
/// before the others. Drawing is no stage: the window's loop draws after the whole frame.
enum class Stage : std::uint8_t {
    Startup,         // the game's start-up systems
    PostStartup,     // engine: world transforms of what start-up spawned
    PostStartupSync, // engine: mirrors brought in step (the collision world), after those
                     // transforms
    StateTransition, // engine: right after the state machines carried out their pending
                     // requests (exit, then enter systems): world transforms of what they spawned,
                     // in a frame that entered a state (`state_changed`)
    StateTransitionSync, // engine: mirrors brought in step after those transforms, so Update's
                         // first frame in a new state collides with the world that state built
    Update,              // the game's per-frame systems
    PostUpdate,          // engine: transform propagation, so the next frame reads this one's poses
    PostUpdateSync,      // engine: mirrors brought in step (the collision world), after propagation
    Last,                // engine: free unused assets, age events, clear per-frame input
    Count
};

class SystemGroup {
  public:
    SystemGroup() = default;
    template <typename F>
    requires(!std::is_same_v<std::decay_t<F>, SystemGroup>)
        SystemGroup(F f) { // NOLINT: a lone system converts into a group of one
        systems_.push_back(make_system(std::move(f)));
    }

    /// One condition for the whole group, tested once each time the group is due.
    template <typename F>
    SystemGroup&& run_if(F f) && {
        condition_.emplace(make_condition(std::move(f)));
        return std::move(*this);
    }

    void run(World& world) {
        if (condition_ && !condition_->test(world)) {
            return;
        }
        for (System& s : systems_) {
            s.run(world);
        }
    }

    template <typename... Fs>
    friend SystemGroup chain(Fs... fs);

  private:
    std::vector<System> systems_;
    std::optional<Condition> condition_;
};

/// Systems that run one after another in this order; each sees what the previous one changed.
template <typename... Fs>
SystemGroup chain(Fs... fs) {
    SystemGroup g;
    (g.systems_.push_back(make_system(std::move(fs))), ...);
    return g;
}

/// The groups of one slot, in registration order.
class Schedule {
  public:
    void add(SystemGroup group) { groups_.push_back(std::move(group)); }
    void run(World& world) {
        for (SystemGroup& g : groups_) {
            g.run(world);
        }
    }
    [[nodiscard]] bool empty() const { return groups_.empty(); }

  private:
    std::vector<SystemGroup> groups_;
};

} // namespace engine
