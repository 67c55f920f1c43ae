#pragma once

#include <type_traits>
#include <utility>

#include "core/Lock.h"

namespace tarnivo {

// A value that is only read or changed while holding its own lock. Every read-test-write sequence
// is one access() call.
template <typename T> class Locked {
  public:
    Locked() requires std::is_default_constructible_v<T> : _value() {}
    explicit Locked(T initial) : _value(std::move(initial)) {}
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

    // A copy of the stored value.
    T value() const
    {
        return lock.exclusive([&] { return _value; });
    }

    // Runs fn(T&) under the lock and returns its result; an exception passes on after the release.
    template <typename Fn> auto access(Fn&& fn) -> std::invoke_result_t<Fn&, T&>
    {
        return lock.exclusive([&]() -> decltype(auto) { return fn(_value); });
    }

    // Runs fn(const T&) under the lock, for readers holding a const Locked.
    template <typename Fn> auto read(Fn&& fn) const -> std::invoke_result_t<Fn&, const T&>
    {
        return lock.exclusive([&]() -> decltype(auto) { return fn(std::as_const(_value)); });
    }

    bool isAlreadyAquired() const { return lock.isAlreadyAquired(); }

  private:
    T _value;
    Lock lock;
};

} // namespace tarnivo
