#pragma once
// Typed event queues. Writers append; every reader keeps its own cursor, so each event is seen
// once by each reader. Events live for two frames (the frame they were sent in and the next), so
// a reader that runs every frame never misses one, and a reader that does not run lets them go.

#include <cstdint>
#include <span>
#include <vector>

namespace engine {

template <typename E>
class Events {
  public:
    void send(E event) {
        current_.push_back(std::move(event));
        ++sent_;
    }
    /// Ends a frame: the previous frame's events are dropped, this frame's become the previous.
    void update() {
        previous_start_ = sent_ - current_.size();
        std::swap(previous_, current_);
        current_.clear();
    }
    /// Events after `cursor` (a count of all events ever sent), in order; moves the cursor past
    /// them.
    template <typename F>
    void read(std::uint64_t& cursor, F&& f) const {
        const std::uint64_t first = previous_start_;
        if (cursor < first) {
            cursor = first; // older events are gone
        }
        for (std::uint64_t i = cursor; i < sent_; ++i) {
            const std::uint64_t k = i - first;
            f(k < previous_.size() ? previous_[k] : current_[k - previous_.size()]);
        }
        cursor = sent_;
    }
    [[nodiscard]] bool empty() const { return previous_.empty() && current_.empty(); }
    [[nodiscard]] std::uint64_t sent() const { return sent_; }
    void clear() {
        previous_.clear();
        current_.clear();
        previous_start_ = sent_;
    }

  private:
    std::vector<E> previous_, current_;
    std::uint64_t previous_start_ = 0; // sequence number of previous_[0]
    std::uint64_t sent_ = 0;
};

} // namespace engine
