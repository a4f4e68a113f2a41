#pragma once
// Component storage: one sparse set per component type. Components sit densely in insertion order
// (swap-and-pop on removal), so queries walk contiguous memory; the sparse array maps an entity
// index to its dense slot. Each slot remembers the tick at which it was added and last written,
// for the Added/Changed query filters, and each storage logs the entities that lost the component
// since the end of the last frame, for backends that mirror components (the physics world).

#include "engine/ecs/entity.hpp"
#include "engine/ecs/tick.hpp"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace engine {

class ErasedStorage {
  public:
    virtual ~ErasedStorage() = default;
    virtual bool remove(Entity e) = 0;
    /// Removes the component of every entity whose index is marked in `doomed` (indices past its
    /// end are not), in one pass that keeps the others in their order.
    virtual void remove_marked(const std::vector<std::uint8_t>& doomed) = 0;
    [[nodiscard]] virtual bool contains(Entity e) const = 0;
    [[nodiscard]] const std::vector<Entity>& removed() const { return removed_; }
    void clear_removed() { removed_.clear(); }

  protected:
    std::vector<Entity> removed_;
};

template <typename T>
class Storage final : public ErasedStorage {
  public:
    static constexpr std::uint32_t npos = UINT32_MAX;

    [[nodiscard]] bool contains(Entity e) const override {
        return e.index < sparse_.size() && sparse_[e.index] != npos &&
               entities_[sparse_[e.index]] == e;
    }
    [[nodiscard]] std::uint32_t slot(Entity e) const {
        return contains(e) ? sparse_[e.index] : npos;
    }

    /// Inserts or replaces; either way the slot counts as written at `tick`.
    T& insert(Entity e, T value, Tick tick) {
        if (const std::uint32_t s = slot(e); s != npos) {
            data_[s] = std::move(value);
            changed_[s] = tick;
            return data_[s];
        }
        if (e.index >= sparse_.size()) {
            sparse_.resize(e.index + 1, npos);
        }
        sparse_[e.index] = static_cast<std::uint32_t>(entities_.size());
        entities_.push_back(e);
        data_.push_back(std::move(value));
        added_.push_back(tick);
        changed_.push_back(tick);
        return data_.back();
    }

    bool remove(Entity e) override {
        const std::uint32_t s = slot(e);
        if (s == npos) {
            return false;
        }
        const auto last = static_cast<std::uint32_t>(entities_.size() - 1);
        if (s != last) {
            entities_[s] = entities_[last];
            data_[s] = std::move(data_[last]);
            added_[s] = added_[last];
            changed_[s] = changed_[last];
            sparse_[entities_[s].index] = s;
        }
        entities_.pop_back();
        data_.pop_back();
        added_.pop_back();
        changed_.pop_back();
        sparse_[e.index] = npos;
        removed_.push_back(e);
        return true;
    }

    void remove_marked(const std::vector<std::uint8_t>& doomed) override {
        std::size_t kept = 0;
        for (std::size_t s = 0; s < entities_.size(); ++s) {
            const Entity e = entities_[s];
            if (e.index < doomed.size() && doomed[e.index] != 0) {
                sparse_[e.index] = npos;
                removed_.push_back(e);
                continue;
            }
            if (kept != s) {
                entities_[kept] = e;
                data_[kept] = std::move(data_[s]);
                added_[kept] = added_[s];
                changed_[kept] = changed_[s];
                sparse_[e.index] = static_cast<std::uint32_t>(kept);
            }
            ++kept;
        }
        entities_.resize(kept);
        data_.erase(data_.begin() + static_cast<std::ptrdiff_t>(kept), data_.end());
        added_.resize(kept);
        changed_.resize(kept);
    }

    /// Room for `more` components beyond those held, of entities with indices below
    /// `index_bound`, so inserting them moves nothing and touches no memory twice.
    void reserve_more(std::size_t more, std::size_t index_bound) {
        const std::size_t wanted = entities_.size() + more;
        if (wanted <= entities_.capacity() && index_bound <= sparse_.capacity()) {
            return;
        }
        sparse_.reserve(index_bound);
        entities_.reserve(wanted);
        data_.reserve(wanted);
        added_.reserve(wanted);
        changed_.reserve(wanted);
    }

    [[nodiscard]] T* get(Entity e) {
        const std::uint32_t s = slot(e);
        return s == npos ? nullptr : &data_[s];
    }
    [[nodiscard]] const T* get(Entity e) const {
        const std::uint32_t s = slot(e);
        return s == npos ? nullptr : &data_[s];
    }

    [[nodiscard]] std::size_t size() const { return entities_.size(); }
    [[nodiscard]] Entity entity_at(std::uint32_t s) const { return entities_[s]; }
    [[nodiscard]] const std::vector<Entity>& entities() const { return entities_; }
    [[nodiscard]] T& at(std::uint32_t s) { return data_[s]; }
    [[nodiscard]] Tick added_tick(std::uint32_t s) const { return added_[s]; }
    [[nodiscard]] Tick changed_tick(std::uint32_t s) const { return changed_[s]; }
    /// Where slot `s`'s write stamp lives; valid until the storage gains or loses a component.
    [[nodiscard]] Tick& changed_tick_ref(std::uint32_t s) { return changed_[s]; }
    void mark_changed(std::uint32_t s, Tick tick) { changed_[s] = tick; }

  private:
    std::vector<std::uint32_t> sparse_;
    std::vector<Entity> entities_;
    std::vector<T> data_;
    std::vector<Tick> added_, changed_;
};

} // namespace engine
