#include "engine/app/task_pool.hpp"

#include <algorithm>

namespace engine {

namespace {
thread_local TaskPool* current_pool = nullptr;

// Ranges per thread: enough that a thread whose items happen to be costly does not hold up the
// others for long, few enough that taking a range stays cheap beside the work in it.
constexpr std::size_t ranges_per_thread = 8;
} // namespace

TaskPool::TaskPool(std::size_t workers) : worker_count_(workers) {}

TaskPool::~TaskPool() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& thread : threads_) {
        thread.join();
    }
}

std::size_t TaskPool::default_workers() {
    const unsigned hardware = std::thread::hardware_concurrency();
    return hardware > 1 ? hardware - 1 : 0;
}

TaskPool* TaskPool::current() {
    return current_pool;
}

TaskPool::Scope::Scope(TaskPool& pool) : previous_(std::exchange(current_pool, &pool)) {}
TaskPool::Scope::~Scope() {
    current_pool = previous_;
}

void TaskPool::start() {
    threads_.reserve(worker_count_);
    for (std::size_t i = 0; i < worker_count_; ++i) {
        threads_.emplace_back([this] { work_loop(); });
    }
}

void TaskPool::run(std::size_t count, Call call, void* context) {
    if (count == 0) {
        return;
    }
    if (worker_count_ == 0 || count == 1) {
        call(context, 0, count);
        return;
    }
    if (threads_.empty()) {
        start();
    }
    const std::size_t ranges = (worker_count_ + 1) * ranges_per_thread;
    {
        const std::lock_guard lock(mutex_);
        job_ = {call, context, count, std::max<std::size_t>(1, count / ranges)};
        next_.store(0, std::memory_order_relaxed);
        ++generation_;
        open_ = true;
    }
    wake_.notify_all();
    drain();
    // No worker joins once the job is closed; those inside it leave when the ranges run out.
    std::unique_lock lock(mutex_);
    open_ = false;
    finished_.wait(lock, [this] { return active_ == 0; });
}

void TaskPool::drain() {
    for (;;) {
        const std::size_t begin = next_.fetch_add(job_.range, std::memory_order_relaxed);
        if (begin >= job_.count) {
            return;
        }
        job_.call(job_.context, begin, std::min(begin + job_.range, job_.count));
    }
}

void TaskPool::work_loop() {
    std::size_t seen = 0;
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || (open_ && generation_ != seen); });
        if (stopping_) {
            return;
        }
        seen = generation_;
        ++active_;
        lock.unlock();
        drain();
        lock.lock();
        if (--active_ == 0 && !open_) {
            finished_.notify_one();
        }
    }
}

} // namespace engine
