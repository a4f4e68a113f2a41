#pragma once
// Queries: a system parameter that walks every entity holding a set of components.
//
//   Query<Entity, const Collider, Transform, With<Body>, Without<Creature>>
//
// yields (Entity, const Collider&, Mut<Transform>) for each entity that has a Collider, a
// Transform and a Body and no Creature. `const C` reads; a plain `C` is handed out as a `Mut<C>`,
// which stamps the component as changed at its first write access, so walking without writing
// changes nothing. `With`, `Without`, `Added` and `Changed` only filter. A query with one yielded
// term yields that item itself rather than a one-element tuple.

#include "engine/ecs/mut.hpp"
#include "engine/ecs/tick.hpp"
#include "engine/ecs/world.hpp"

#include <optional>
#include <tuple>

namespace engine {

template <typename C>
struct With {};
template <typename C>
struct Without {};
/// Entities whose C was added since the querying system last ran.
template <typename C>
struct Added {};
/// Entities whose C was added or written since the querying system last ran.
template <typename C>
struct Changed {};

namespace detail {

struct QueryTicks {
    Tick last_run = 0; // the tick at which the system last ran (0: never)
    Tick this_run = 0; // the tick that this run's writes are stamped with
};

template <typename C>
struct StorageTerm {
    Storage<std::remove_const_t<C>>* storage = nullptr;
    void init(const World& w) { storage = w.template storage_if<std::remove_const_t<C>>(); }
    [[nodiscard]] const std::vector<Entity>* candidates() const {
        return storage ? &storage->entities() : nullptr;
    }
};

// A component: `const C` by reference, a writable `C` as a `Mut<C>`.
template <typename C>
struct Term : StorageTerm<C> {
    static constexpr bool required = true;
    using Item = std::tuple<std::conditional_t<std::is_const_v<C>, C&, Mut<C>>>;
    [[nodiscard]] bool matches(Entity e, QueryTicks) const {
        return this->storage && this->storage->contains(e);
    }
    Item fetch(Entity e, QueryTicks t) const {
        const std::uint32_t s = this->storage->slot(e);
        if constexpr (std::is_const_v<C>) {
            return Item{this->storage->at(s)};
        } else {
            return Item{
                Mut<C>(this->storage->at(s), this->storage->changed_tick_ref(s), t.this_run)};
        }
    }
};

template <>
struct Term<Entity> {
    static constexpr bool required = false;
    using Item = std::tuple<Entity>;
    void init(const World&) {}
    [[nodiscard]] const std::vector<Entity>* candidates() const { return nullptr; }
    [[nodiscard]] bool matches(Entity, QueryTicks) const { return true; }
    Item fetch(Entity e, QueryTicks) const { return Item{e}; }
};

template <typename C>
struct FilterTerm : StorageTerm<const C> {
    using Item = std::tuple<>;
    Item fetch(Entity, QueryTicks) const { return {}; }
};

template <typename C>
struct Term<With<C>> : FilterTerm<C> {
    static constexpr bool required = true;
    [[nodiscard]] bool matches(Entity e, QueryTicks) const {
        return this->storage && this->storage->contains(e);
    }
};

template <typename C>
struct Term<Without<C>> : FilterTerm<C> {
    static constexpr bool required = false;
    [[nodiscard]] const std::vector<Entity>* candidates() const { return nullptr; }
    [[nodiscard]] bool matches(Entity e, QueryTicks) const {
        return !this->storage || !this->storage->contains(e);
    }
};

template <typename C>
struct Term<Added<C>> : FilterTerm<C> {
    static constexpr bool required = true;
    [[nodiscard]] bool matches(Entity e, QueryTicks t) const {
        const std::uint32_t s = this->storage ? this->storage->slot(e) : Storage<C>::npos;
        return s != Storage<C>::npos && this->storage->added_tick(s) > t.last_run;
    }
};

template <typename C>
struct Term<Changed<C>> : FilterTerm<C> {
    static constexpr bool required = true;
    [[nodiscard]] bool matches(Entity e, QueryTicks t) const {
        const std::uint32_t s = this->storage ? this->storage->slot(e) : Storage<C>::npos;
        return s != Storage<C>::npos && this->storage->changed_tick(s) > t.last_run;
    }
};

template <typename Tuple>
decltype(auto) unwrap_single(Tuple&& t) {
    if constexpr (std::tuple_size_v<std::remove_cvref_t<Tuple>> == 1) {
        return std::get<0>(std::forward<Tuple>(t));
    } else {
        return std::forward<Tuple>(t);
    }
}

} // namespace detail

template <typename... Ts>
class Query {
    using Terms = std::tuple<detail::Term<Ts>...>;
    using Tuple = decltype(std::tuple_cat(std::declval<typename detail::Term<Ts>::Item>()...));
    static constexpr bool single_item = std::tuple_size_v<Tuple> == 1;
    static_assert((detail::Term<Ts>::required || ...),
                  "a query needs at least one component or With");

  public:
    /// What one match yields: the reference itself for one yielded term, else a tuple.
    using Item = std::conditional_t<single_item, std::tuple_element_t<0, Tuple>, Tuple>;

    Query(World& world, detail::QueryTicks ticks) : ticks_(ticks) {
        std::apply([&](auto&... term) { (term.init(world), ...); }, terms_);
        // Walk the smallest storage among the required terms; a missing one means no match.
        bool missing = false;
        std::apply(
            [&](auto&... term) {
                (
                    [&] {
                        if constexpr (std::remove_reference_t<decltype(term)>::required) {
                            const std::vector<Entity>* c = term.candidates();
                            if (c == nullptr) {
                                missing = true;
                            } else if (driver_ == nullptr || c->size() < driver_->size()) {
                                driver_ = c;
                            }
                        }
                    }(),
                    ...);
            },
            terms_);
        if (missing) {
            driver_ = nullptr;
        }
    }

    class Iterator {
      public:
        using difference_type = std::ptrdiff_t;
        using value_type = Item;
        Iterator() = default;
        Iterator(const Query* q, std::size_t i) : q_(q), i_(i) { skip(); }
        Item operator*() const { return q_->fetch((*q_->driver_)[i_]); }
        Iterator& operator++() {
            ++i_;
            skip();
            return *this;
        }
        void operator++(int) { ++*this; }
        friend bool operator==(const Iterator& a, const Iterator& b) { return a.i_ == b.i_; }

      private:
        void skip() {
            while (q_->driver_ != nullptr && i_ < q_->driver_->size() &&
                   !q_->matches((*q_->driver_)[i_])) {
                ++i_;
            }
        }
        const Query* q_ = nullptr;
        std::size_t i_ = 0;
    };

    [[nodiscard]] Iterator begin() const { return Iterator(this, 0); }
    [[nodiscard]] Iterator end() const { return Iterator(this, driver_ ? driver_->size() : 0); }

    [[nodiscard]] bool matches(Entity e) const {
        return std::apply([&](const auto&... term) { return (term.matches(e, ticks_) && ...); },
                          terms_);
    }

    /// The item for `e` if it matches: a pointer when the item is a reference, else an optional.
    [[nodiscard]] auto get(Entity e) const {
        if constexpr (std::is_reference_v<Item>) {
            return matches(e) ? &fetch(e) : nullptr;
        } else {
            return matches(e) ? std::optional<Item>(fetch(e)) : std::nullopt;
        }
    }

    /// The one match, or nothing when there are none or several (same shape as `get`).
    [[nodiscard]] auto single() const {
        Iterator it = begin();
        Iterator second = it;
        const bool one = it != end() && ++second == end();
        if constexpr (std::is_reference_v<Item>) {
            return one ? &*it : nullptr;
        } else {
            return one ? std::optional<Item>(*it) : std::nullopt;
        }
    }

    [[nodiscard]] std::size_t count() const {
        std::size_t n = 0;
        for (auto it = begin(); it != end(); ++it) {
            ++n;
        }
        return n;
    }
    [[nodiscard]] bool empty() const { return begin() == end(); }

  private:
    Item fetch(Entity e) const {
        return detail::unwrap_single(std::apply(
            [&](const auto&... term) { return std::tuple_cat(term.fetch(e, ticks_)...); }, terms_));
    }

    Terms terms_;
    detail::QueryTicks ticks_;
    const std::vector<Entity>* driver_ = nullptr;
};

} // namespace engine
