#pragma once
// The scheduler's worker threads. A system hands independent per-entity work to them through
// for_each_parallel (engine/app/parallel.hpp); the game starts no threads of its own. The app
// owns one pool and makes it the current one on its thread while a frame runs, so a system finds
// it without declaring it; a system run outside a frame (a test calling it by hand) finds none
// and does the work itself.
//
// The work is split into ranges that the workers and the calling thread take in turn until none
// is left; the call returns when every range has run. The threads start on the first call that
// needs them, so an app that never hands out work never starts one.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace engine {

class TaskPool {
  public:
    /// A pool of `workers` threads besides the calling one; 0 runs everything on the caller.
    explicit TaskPool(std::size_t workers = default_workers());
    ~TaskPool();
    TaskPool(const TaskPool&) = delete;
    TaskPool& operator=(const TaskPool&) = delete;

    /// One worker per hardware thread but the caller's.
    [[nodiscard]] static std::size_t default_workers();
    [[nodiscard]] std::size_t workers() const { return worker_count_; }

    /// Calls task(begin, end) for ranges that cover [0, count) once each, on the workers and the
    /// calling thread, and returns when all have run. Tasks run at the same time: each may touch
    /// only what its own indices own. Precondition: not called from inside a task.
    template <typename F>
    void for_ranges(std::size_t count, F&& task) {
        run(
            count,
            [](void* f, std::size_t begin, std::size_t end) {
                (*static_cast<std::remove_reference_t<F>*>(f))(begin, end);
            },
            const_cast<void*>(static_cast<const void*>(&task)));
    }

    /// The pool of the frame running on this thread, or nullptr outside one.
    [[nodiscard]] static TaskPool* current();

    /// Makes `pool` the current one on this thread for the scope's life.
    class Scope {
      public:
        explicit Scope(TaskPool& pool);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

      private:
        TaskPool* previous_;
    };

  private:
    using Call = void (*)(void*, std::size_t, std::size_t);
    struct Job {
        Call call = nullptr;
        void* context = nullptr;
        std::size_t count = 0;
        std::size_t range = 1;
    };

    void run(std::size_t count, Call call, void* context);
    void start();
    void work_loop();
    /// Takes ranges of the current job until none is left.
    void drain();

    std::size_t worker_count_;
    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable wake_;     // workers: a job was posted, or the pool stops
    std::condition_variable finished_; // the caller: the last worker left the job
    Job job_;
    std::atomic<std::size_t> next_{0}; // the next range's first index
    std::size_t generation_ = 0;       // one more per job posted
    bool open_ = false;                // workers may still join the current job
    std::size_t active_ = 0;           // workers inside the current job
    bool stopping_ = false;
};

} // namespace engine
