#pragma once
// Write access to one component that a query hands out. A system that walks components mutably
// but writes only some of them must not make the others look written to `Changed<C>` (the physics
// sync re-adds every collider whose transform looks written), so the stamp is set by the write
// access itself, not by the walk.

#include "engine/ecs/tick.hpp"

namespace engine {

/// One component, writable. Reading through a const `Mut` or the conversion to `const C&` leaves
/// it as it was in the eyes of `Changed<C>`; the first non-const access (`*`, `->`) stamps it as
/// written at the querying system's tick. Valid while the querying system runs.
template <typename C>
class Mut {
  public:
    Mut(C& value, Tick& stamp, Tick tick) : value_(&value), stamp_(&stamp), tick_(tick) {}

    /// Reads without stamping.
    operator const C&() const { return *value_; } // NOLINT: reads pass a Mut where C is read
    const C& operator*() const { return *value_; }
    const C* operator->() const { return value_; }

    /// Write access: stamps the component as changed.
    C& operator*() { return write(); }
    C* operator->() { return &write(); }

  private:
    C& write() {
        *stamp_ = tick_;
        return *value_;
    }

    C* value_;
    Tick* stamp_;
    Tick tick_;
};

} // namespace engine
