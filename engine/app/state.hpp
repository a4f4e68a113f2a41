#pragma once
// State machines. `State<S>` holds the current value; `NextState<S>` is a single pending slot that
// a system fills to ask for a change (a new request replaces one still pending). The app carries
// a request out once per frame, before the per-frame stage: the leaving state's exit systems run,
// then the entering state's enter systems, and that frame's per-frame systems already see the
// new state.

#include "engine/app/system.hpp"

#include <optional>

namespace engine {

template <typename S>
struct State {
    S current{};
    [[nodiscard]] const S& get() const { return current; }
};

template <typename S>
struct NextState {
    std::optional<S> pending;
    void set(S s) { pending = s; }
};

/// Whether any state machine entered a state in this frame (a carried-out request, or the initial
/// state on the first frame). The app sets it before the StateTransition stage.
struct StateChanges {
    bool this_frame = false;
};

/// The run condition "a state was entered in this frame": for work that only a state change
/// makes due, such as deriving what its enter and exit systems spawned.
inline bool state_changed(Res<StateChanges> changes) {
    return changes->this_frame;
}

/// The run condition "while the state is `value`", tested anew every frame.
template <typename S>
auto in_state(S value) {
    return [value](Res<State<S>> state) -> bool { return state->current == value; };
}

/// A slot tied to a state value: run on entering or on leaving it.
struct StateSlot {
    std::size_t type;
    int value;
    bool entering;
    friend bool operator==(const StateSlot&, const StateSlot&) = default;
};

template <typename S>
StateSlot OnEnter(S value) {
    return {type_index<S>(), static_cast<int>(value), true};
}
template <typename S>
StateSlot OnExit(S value) {
    return {type_index<S>(), static_cast<int>(value), false};
}

} // namespace engine
