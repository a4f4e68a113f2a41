#pragma once
// Dense run-time indices for types, so per-type tables are plain vectors.

#include <cstddef>
#include <type_traits>

namespace engine::detail {

inline std::size_t next_type_index() {
    static std::size_t next = 0;
    return next++;
}

template <typename T>
std::size_t type_index() {
    static const std::size_t index = next_type_index();
    return index;
}

} // namespace engine::detail

namespace engine {
template <typename T>
std::size_t type_index() {
    return detail::type_index<std::remove_cvref_t<T>>();
}
} // namespace engine
