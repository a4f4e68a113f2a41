#pragma once
// The spelled name of a type, as the compiler writes it (for example "vennaroth::MazeConfig"), for
// messages that must say which type was at fault. Read from the compiler's own signature string,
// so no run-time type information is needed.

#include <string_view>

// At global scope on purpose: inside a namespace GCC spells the types of that namespace without it.
template <typename T>
constexpr std::string_view engine_detail_type_signature() {
#if defined(_MSC_VER)
    return __FUNCSIG__; // "... engine_detail_type_signature<struct vennaroth::MazeConfig>(void)"
#else
    return __PRETTY_FUNCTION__; // "... [with T = vennaroth::MazeConfig; ...]" or "[T = ...]"
#endif
}

namespace engine {

template <typename T>
[[nodiscard]] constexpr std::string_view type_name() {
    constexpr std::string_view signature = engine_detail_type_signature<T>();
#if defined(_MSC_VER)
    constexpr std::string_view open = "engine_detail_type_signature<";
    constexpr std::string_view close = ">(void)";
    const std::size_t first = signature.find(open) + open.size();
    return signature.substr(first, signature.rfind(close) - first);
#else
    constexpr std::string_view open = "T = ";
    const std::size_t first = signature.find(open) + open.size();
    return signature.substr(first, signature.find_first_of(";]", first) - first);
#endif
}

} // namespace engine
