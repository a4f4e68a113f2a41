#pragma once
// Asset stores. `Assets<T>` owns values of one type; `Handle<T>` is a counted reference to one of
// them. Components hold handles; when the last handle of an asset goes, the asset is freed at the
// end of that frame (`free_unused`, run by the engine's last stage), so a level that is despawned
// takes its meshes and materials with it and memory stays flat from level to level.
//
// A backend that mirrors assets (the renderer's GPU buffers) turns on `track_events` and drains
// the added/modified/removed events each frame; with tracking off nothing is recorded.
//
// Values are immutable once stored, and a type that says how to compare its content
// (`ContentShared`) is shared by content: a level that adds ten thousand equal meshes, each its own
// asset with its own handle, holds one copy of the data, and a backend that mirrors the store sees
// one value (`shared`) and mirrors it once. `get_mut` copies a shared value before handing it out.
// Such a store also remembers how its recent values were made (`add_made`): adding one more value
// made the same way shares the stored one without making, hashing or comparing it again.

#include <array>
#include <cassert>
#include <concepts>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace engine {

template <typename T>
struct AssetId {
    std::uint32_t index = UINT32_MAX;
    std::uint32_t generation = 0;

    [[nodiscard]] constexpr std::uint64_t bits() const {
        return (std::uint64_t{generation} << 32) | index;
    }
    friend constexpr bool operator==(AssetId, AssetId) = default;
};

namespace detail {
// The handle counts of one store's assets, shared by the store and its handles. A slot's count
// is its current asset's handles; the last one to go queues the asset for freeing. The table
// outlives its store while any handle does, so a handle that outlives the store stays harmless.
// Counting in one table, not in a block of each asset's own, costs a level's ten thousand assets
// no heap allocation and no atomic operation: like the world, handles belong to one thread at a
// time.
template <typename T>
struct HandleCounts {
    std::vector<std::uint32_t> counts; // per slot
    std::vector<AssetId<T>> dropped;   // assets whose last handle went, for free_unused
    std::size_t held = 0;              // slots whose count is not zero
    bool orphaned = false;             // the store is gone

    void acquire(AssetId<T> id) { ++counts[id.index]; }
    void release(AssetId<T> id) {
        if (--counts[id.index] != 0) {
            return;
        }
        dropped.push_back(id);
        if (--held == 0 && orphaned) {
            delete this;
        }
    }
    // The store lets go of the table: it goes now if no handle is left, else with the last one.
    struct Orphan {
        void operator()(HandleCounts* table) const {
            table->orphaned = true;
            if (table->held == 0) {
                delete table;
            }
        }
    };
};
} // namespace detail

/// A counted reference to an asset. A default-constructed handle refers to nothing.
template <typename T>
class Handle {
  public:
    Handle() = default;
    Handle(const Handle& other) : id_(other.id_), table_(other.table_) {
        if (table_ != nullptr) {
            table_->acquire(id_);
        }
    }
    Handle(Handle&& other) noexcept
        : id_(other.id_), table_(std::exchange(other.table_, nullptr)) {}
    Handle& operator=(Handle other) noexcept {
        std::swap(id_, other.id_);
        std::swap(table_, other.table_);
        return *this;
    }
    ~Handle() {
        if (table_ != nullptr) {
            table_->release(id_);
        }
    }

    [[nodiscard]] AssetId<T> id() const { return table_ != nullptr ? id_ : AssetId<T>{}; }
    [[nodiscard]] bool valid() const { return table_ != nullptr; }
    friend bool operator==(const Handle& a, const Handle& b) { return a.id() == b.id(); }

  private:
    template <typename>
    friend class Assets;
    // The asset's first handle; its count is already one.
    Handle(AssetId<T> id, detail::HandleCounts<T>* table) : id_(id), table_(table) {}
    AssetId<T> id_;
    detail::HandleCounts<T>* table_ = nullptr;
};

/// An asset type whose equal values are stored once: `content_hash` and `same_content`, found
/// beside the type, agree (same content, same hash).
template <typename T>
concept ContentShared = requires(const T& a) {
    { content_hash(a) } -> std::convertible_to<std::uint64_t>;
    { same_content(a, a) } -> std::convertible_to<bool>;
};

/// How a value was made, for `Assets::add_made`: which maker (a number its owner chooses) and its
/// arguments, bit for bit. Equal keys must make equal values.
struct MadeBy {
    std::uint32_t maker = 0;
    std::array<std::uint32_t, 3> args{};
    // Field by field: the defaulted comparison calls memcmp for the array, and a level compares
    // keys tens of thousands of times.
    friend bool operator==(const MadeBy& a, const MadeBy& b) {
        return a.maker == b.maker && a.args[0] == b.args[0] && a.args[1] == b.args[1] &&
               a.args[2] == b.args[2];
    }
};

enum class AssetEventKind : std::uint8_t { Added, Modified, Removed };

template <typename T>
struct AssetEvent {
    AssetEventKind kind;
    AssetId<T> id;
};

template <typename T>
class Assets {
  public:
    Assets() : counts_(new detail::HandleCounts<T>) {}
    Assets(const Assets&) = delete;
    Assets& operator=(const Assets&) = delete;
    Assets(Assets&&) noexcept = default;
    Assets& operator=(Assets&&) noexcept = default;

    /// Stores a new asset and returns its first handle. Never fails. A value equal to one already
    /// stored (for a `ContentShared` type) shares its copy.
    Handle<T> add(T value) {
        if constexpr (ContentShared<T>) {
            const auto hash = static_cast<std::uint64_t>(content_hash(value));
            return store(intern(hash, std::move(value)), hash, true);
        } else {
            return store(std::make_shared<T>(std::move(value)), 0, false);
        }
    }

    /// `add(make())`, where `key` says how `make` makes its value; while a value made with the same
    /// key is still stored, the new asset (its own id and handle) shares it and `make` is not
    /// called.
    template <typename F>
    requires ContentShared<T> Handle<T> add_made(const MadeBy& key, F&& make) {
        for (const Made& m : made_) {
            if (m.key == key) {
                ++m.shared->users;
                return store(m.shared->value, m.hash, true);
            }
        }
        Handle<T> handle = add(std::forward<F>(make)());
        const Slot& slot = slots_[handle.id().index];
        made_.push_back({key, find_shared(slot.hash, slot.value), slot.hash});
        return handle;
    }

    [[nodiscard]] const T* get(AssetId<T> id) const {
        const Slot* slot = live_slot(id);
        return slot != nullptr ? slot->value.get() : nullptr;
    }
    [[nodiscard]] const T* get(const Handle<T>& h) const { return get(h.id()); }

    /// The stored value itself, kept alive as long as the caller holds it: assets of equal
    /// content give the same pointer. Null for an id that is not live.
    [[nodiscard]] std::shared_ptr<const T> shared(AssetId<T> id) const {
        const Slot* slot = live_slot(id);
        return slot != nullptr ? slot->value : nullptr;
    }

    /// Mutable access; a tracked store reports the asset as modified. A value shared with other
    /// assets (or held through `shared`) is copied first, so only this asset changes.
    [[nodiscard]] T* get_mut(const Handle<T>& h) {
        const AssetId<T> id = h.id();
        if (live_slot(id) == nullptr) {
            return nullptr;
        }
        Slot& slot = slots_[id.index];
        if (slot.interned || slot.value.use_count() > 1) {
            auto copy = std::make_shared<T>(*slot.value);
            release(slot);
            slot.value = std::move(copy);
        }
        record(AssetEventKind::Modified, id);
        return slot.value.get();
    }

    /// Live assets, freed ones not counted.
    [[nodiscard]] std::size_t size() const { return live_; }

    /// Frees every asset whose last handle has gone. The engine runs this at the end of each frame.
    void free_unused() {
        // The two lists trade places, so each keeps its capacity: a level's thousands of drops
        // do not grow a fresh list every time.
        freeing_.swap(counts_->dropped);
        for (AssetId<T> id : freeing_) {
            Slot& slot = slots_[id.index];
            release(slot);
            ++slot.generation;
            free_.push_back(id.index);
            --live_;
            record(AssetEventKind::Removed, id);
        }
        freeing_.clear();
    }

    void track_events(bool on) { tracking_ = on; }
    /// The events since the last drain, in the order they happened.
    [[nodiscard]] std::vector<AssetEvent<T>> drain_events() { return std::exchange(events_, {}); }

    /// Visits every live asset with its id.
    template <typename F>
    void for_each(F&& f) const {
        for (std::uint32_t i = 0; i < slots_.size(); ++i) {
            if (slots_[i].value) {
                f(AssetId<T>{i, slots_[i].generation}, std::as_const(*slots_[i].value));
            }
        }
    }

  private:
    struct Slot {
        std::shared_ptr<T> value; // handed out only as const, unless this slot alone holds it
        std::uint32_t generation = 0;
        bool interned = false; // value is in by_content_ under hash
        std::uint64_t hash = 0;
    };
    // One stored value of a ContentShared type, and the number of slots that use it.
    struct Shared {
        std::shared_ptr<T> value;
        std::uint32_t users = 0;
    };

    // A value made with `key`, remembered while it is stored (release forgets it).
    struct Made {
        MadeBy key;
        Shared* shared = nullptr; // by_content_'s entry, whose address lasts as long as it does
        std::uint64_t hash = 0;
    };

    Handle<T> store(std::shared_ptr<T> value, std::uint64_t hash, bool interned) {
        std::uint32_t index;
        if (!free_.empty()) {
            index = free_.back();
            free_.pop_back();
        } else {
            index = static_cast<std::uint32_t>(slots_.size());
            slots_.emplace_back();
            counts_->counts.push_back(0);
        }
        Slot& slot = slots_[index];
        slot.value = std::move(value);
        slot.hash = hash;
        slot.interned = interned;
        const AssetId<T> id{index, slot.generation};
        ++live_;
        record(AssetEventKind::Added, id);
        counts_->counts[index] = 1;
        ++counts_->held;
        return Handle<T>(id, counts_.get());
    }

    [[nodiscard]] Shared* find_shared(std::uint64_t hash, const std::shared_ptr<T>& value) {
        const auto range = by_content_.equal_range(hash);
        for (auto it = range.first; it != range.second; ++it) {
            if (it->second.value == value) {
                return &it->second;
            }
        }
        return nullptr;
    }

    [[nodiscard]] const Slot* live_slot(AssetId<T> id) const {
        if (id.index >= slots_.size()) {
            return nullptr;
        }
        const Slot& slot = slots_[id.index];
        return slot.generation == id.generation && slot.value ? &slot : nullptr;
    }

    std::shared_ptr<T> intern(std::uint64_t hash, T&& value) {
        const auto range = by_content_.equal_range(hash);
        for (auto it = range.first; it != range.second; ++it) {
            if (same_content(*it->second.value, value)) {
                ++it->second.users;
                return it->second.value;
            }
        }
        auto stored = std::make_shared<T>(std::move(value));
        by_content_.emplace(hash, Shared{stored, 1});
        return stored;
    }

    // Lets go of the slot's value, and of its table entry when no other slot uses it.
    void release(Slot& slot) {
        if (slot.interned) {
            const auto range = by_content_.equal_range(slot.hash);
            for (auto it = range.first; it != range.second; ++it) {
                if (it->second.value == slot.value) {
                    if (--it->second.users == 0) {
                        std::erase_if(made_,
                                      [&](const Made& m) { return m.shared == &it->second; });
                        by_content_.erase(it);
                    }
                    break;
                }
            }
            slot.interned = false;
        }
        slot.value.reset();
    }
    void record(AssetEventKind kind, AssetId<T> id) {
        if (tracking_) {
            events_.push_back({kind, id});
        }
    }

    std::vector<Slot> slots_;
    std::unordered_multimap<std::uint64_t, Shared> by_content_; // ContentShared types only
    std::vector<Made> made_;                                    // ContentShared types only
    std::vector<std::uint32_t> free_;
    std::size_t live_ = 0;
    std::unique_ptr<detail::HandleCounts<T>, typename detail::HandleCounts<T>::Orphan> counts_;
    std::vector<AssetId<T>> freeing_; // the drops being freed, kept for its capacity
    bool tracking_ = false;
    std::vector<AssetEvent<T>> events_;
};

} // namespace engine
