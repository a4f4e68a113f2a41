#pragma once
// Systems are plain functions. Their parameter types say what they touch, and the app builds each
// argument from the world when the system runs:
//
//   Commands               queue spawns, inserts, despawns (applied right after the system)
//   Query<...>             components of matching entities (see query.hpp)
//   Res<R> / ResMut<R>     a resource, read / written
//   EventReader<E>         events since this system last read, each seen once
//   EventWriter<E>         sends events
//   Local<T>               a value kept by this system instance from run to run
//   World&                 the whole world (engine systems only: it excludes nothing)
//
// A function registered twice becomes two instances, each with its own locals and cursors.

#include "engine/ecs/commands.hpp"
#include "engine/ecs/events.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/world.hpp"

#include <functional>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>

namespace engine {

/// Read access to a resource, which must be present.
template <typename R>
class Res {
  public:
    explicit Res(const R& r) : r_(&r) {}
    const R& operator*() const { return *r_; }
    const R* operator->() const { return r_; }

  private:
    const R* r_;
};

/// Write access to a resource, which must be present.
template <typename R>
class ResMut {
  public:
    explicit ResMut(R& r) : r_(&r) {}
    R& operator*() const { return *r_; }
    R* operator->() const { return r_; }

  private:
    R* r_;
};

template <typename T>
class Local {
  public:
    explicit Local(T& v) : v_(&v) {}
    T& operator*() const { return *v_; }
    T* operator->() const { return v_; }

  private:
    T* v_;
};

template <typename E>
class EventReader {
  public:
    EventReader(const Events<E>& events, std::uint64_t& cursor)
        : events_(&events), cursor_(&cursor) {}
    /// Calls `f` with every event not yet seen by this reader, in the order sent.
    template <typename F>
    void read(F&& f) {
        events_->read(*cursor_, std::forward<F>(f));
    }

  private:
    const Events<E>* events_;
    std::uint64_t* cursor_;
};

template <typename E>
class EventWriter {
  public:
    explicit EventWriter(Events<E>& events) : events_(&events) {}
    void send(E event) { events_->send(std::move(event)); }

  private:
    Events<E>* events_;
};

/// What one run of a system has: its command queue and the ticks its queries compare against.
struct SystemRun {
    CommandQueue& commands;
    detail::QueryTicks ticks;
};

namespace detail {

template <typename P>
struct Param; // each supported parameter type specialises this

template <>
struct Param<Commands> {
    struct State {};
    static Commands get(State&, World& w, SystemRun& run) { return Commands(w, run.commands); }
};
template <>
struct Param<World&> {
    struct State {};
    static World& get(State&, World& w, SystemRun&) { return w; }
};
template <typename... Ts>
struct Param<Query<Ts...>> {
    struct State {};
    static Query<Ts...> get(State&, World& w, SystemRun& run) { return Query<Ts...>(w, run.ticks); }
};
template <typename R>
struct Param<Res<R>> {
    struct State {};
    static Res<R> get(State&, World& w, SystemRun&) { return Res<R>(w.resource<R>()); }
};
template <typename R>
struct Param<ResMut<R>> {
    struct State {};
    static ResMut<R> get(State&, World& w, SystemRun&) { return ResMut<R>(w.resource<R>()); }
};
template <typename T>
struct Param<Local<T>> {
    using State = T;
    static Local<T> get(State& s, World&, SystemRun&) { return Local<T>(s); }
};
template <typename E>
struct Param<EventReader<E>> {
    using State = std::uint64_t;
    static EventReader<E> get(State& cursor, World& w, SystemRun&) {
        return EventReader<E>(w.resource<Events<E>>(), cursor);
    }
};
template <typename E>
struct Param<EventWriter<E>> {
    struct State {};
    static EventWriter<E> get(State&, World& w, SystemRun&) {
        return EventWriter<E>(w.resource<Events<E>>());
    }
};

template <typename F>
struct FunctionTraits : FunctionTraits<decltype(&F::operator())> {};
template <typename R, typename... Ps>
struct FunctionTraits<R (*)(Ps...)> {
    using Result = R;
    using Params = std::tuple<Ps...>;
};
template <typename R, typename... Ps>
struct FunctionTraits<R(Ps...)> : FunctionTraits<R (*)(Ps...)> {};
template <typename C, typename R, typename... Ps>
struct FunctionTraits<R (C::*)(Ps...) const> : FunctionTraits<R (*)(Ps...)> {};
template <typename C, typename R, typename... Ps>
struct FunctionTraits<R (C::*)(Ps...)> : FunctionTraits<R (*)(Ps...)> {};

template <typename F, typename R, typename... Ps, std::size_t... I>
std::function<R(World&, SystemRun&)> bind_params(F f, std::tuple<Ps...>*,
                                                 std::index_sequence<I...>) {
    auto states = std::make_shared<std::tuple<typename Param<Ps>::State...>>();
    return [f = std::move(f), states](World& w, SystemRun& run) -> R {
        return f(Param<Ps>::get(std::get<I>(*states), w, run)...);
    };
}

} // namespace detail

/// A system instance: the function with its parameters' state, its command queue and the tick
/// at which it last ran.
struct System {
    std::function<void(World&, SystemRun&)> body;
    CommandQueue commands;
    Tick last_run = 0;

    /// Runs once: builds the arguments, calls the function, applies the queued commands.
    void run(World& world) {
        SystemRun r{commands, {last_run, world.advance_tick()}};
        body(world, r);
        last_run = r.ticks.this_run;
        commands.apply(world);
    }
};

/// A run condition: a system that returns bool and queues nothing.
struct Condition {
    std::function<bool(World&, SystemRun&)> body;
    CommandQueue commands;
    Tick last_run = 0;

    bool test(World& world) {
        SystemRun r{commands, {last_run, world.advance_tick()}};
        const bool result = body(world, r);
        last_run = r.ticks.this_run;
        commands.apply(world);
        return result;
    }
};

template <typename F>
System make_system(F f) {
    using Traits = detail::FunctionTraits<std::decay_t<F>>;
    using Params = typename Traits::Params;
    System s;
    s.body = detail::bind_params<std::decay_t<F>, typename Traits::Result>(
        std::move(f), static_cast<Params*>(nullptr),
        std::make_index_sequence<std::tuple_size_v<Params>>{});
    return s;
}

template <typename F>
Condition make_condition(F f) {
    using Traits = detail::FunctionTraits<std::decay_t<F>>;
    using Params = typename Traits::Params;
    static_assert(std::is_same_v<typename Traits::Result, bool>, "a run condition returns bool");
    Condition c;
    c.body = detail::bind_params<std::decay_t<F>, bool>(
        std::move(f), static_cast<Params*>(nullptr),
        std::make_index_sequence<std::tuple_size_v<Params>>{});
    return c;
}

} // namespace engine
