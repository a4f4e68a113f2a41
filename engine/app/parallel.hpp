#pragma once
// Independent per-entity work of one system on the scheduler's workers (engine/app/task_pool.hpp):
//
//   for_each_parallel(query,
//                     [&](auto item) { return result_for(item); },      // on any thread
//                     [&](auto item, auto result) { write(item, result); }); // in query order
//
// `work` runs once per match, on the workers and the system's own thread at the same time: it
// reads what it likes that nothing writes meanwhile, writes nothing shared, and returns its
// result. `apply` then runs on the system's thread, for every match in the query's order, with
// that match's result. So what the system writes, and the order it writes in, do not depend on
// the number of workers: a run with N workers is bit for bit the run with none.

#include "engine/app/task_pool.hpp"

#include <cstddef>
#include <type_traits>
#include <vector>

namespace engine {

/// Runs `work(item)` for every match of `query` on the current task pool (on this thread alone
/// when there is none), then `apply(item, result)` for every match in the query's order on this
/// thread. The result type must be default-constructible. Precondition: `work` changes nothing
/// that another match's `work` reads.
template <typename Q, typename Work, typename Apply>
void for_each_parallel(const Q& query, Work&& work, Apply&& apply) {
    using Iterator = typename Q::Iterator;
    using Result = std::invoke_result_t<Work&, typename Q::Item>;
    std::vector<Iterator> matches;
    for (Iterator it = query.begin(); it != query.end(); ++it) {
        matches.push_back(it);
    }
    std::vector<Result> results(matches.size());
    const auto run = [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            results[i] = work(*matches[i]);
        }
    };
    if (TaskPool* pool = TaskPool::current(); pool != nullptr) {
        pool->for_ranges(matches.size(), run);
    } else {
        run(0, matches.size());
    }
    for (std::size_t i = 0; i < matches.size(); ++i) {
        apply(*matches[i], std::move(results[i]));
    }
}

} // namespace engine
