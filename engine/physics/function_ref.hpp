#pragma once
// A non-owning reference to a callable: two pointers, no allocation, no copy of the callable. It
// must not outlive what it refers to, so take it as a parameter and call it within the call; a
// lambda written in the argument list lives exactly that long.

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace engine {

template <typename Signature>
class FunctionRef;

template <typename R, typename... Args>
class FunctionRef<R(Args...)> {
  public:
    // clang-format off
    /// Refers to a callable object (a lambda, a functor).
    template <typename F>
        requires(!std::is_same_v<std::remove_cvref_t<F>, FunctionRef> &&
                 !std::is_function_v<std::remove_reference_t<F>> &&
                 std::is_invocable_r_v<R, F&, Args...>)
    // NOLINTNEXTLINE(google-explicit-constructor): passed like a lambda
    FunctionRef(F&& callable) noexcept
        // clang-format on
        : target_{.object = const_cast<void*>(static_cast<const void*>(std::addressof(callable)))},
          call_([](Target target, Args... args) -> R {
              return std::invoke(*static_cast<std::add_pointer_t<F>>(target.object),
                                 std::forward<Args>(args)...);
          }) {}

    /// Refers to a free function.
    FunctionRef(R (*function)(Args...)) noexcept // NOLINT(google-explicit-constructor)
        : target_{.function = reinterpret_cast<void (*)()>(function)},
          call_([](Target target, Args... args) -> R {
              return reinterpret_cast<R (*)(Args...)>(target.function)(std::forward<Args>(args)...);
          }) {}

    R operator()(Args... args) const { return call_(target_, std::forward<Args>(args)...); }

  private:
    // An object pointer and a function pointer need not fit in each other, so keep either.
    union Target {
        void* object;
        void (*function)();
    };
    Target target_;
    R (*call_)(Target, Args...);
};

} // namespace engine
