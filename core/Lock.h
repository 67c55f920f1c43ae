#pragma once

#include <memory>
#include <semaphore>
#include <type_traits>

namespace tarnivo {

// A mutual-exclusion lock made of a counting semaphore of one. Copies share one semaphore. Not
// re-entrant: a callback inside exclusive() must not take the same lock again. The semaphore has no
// owner thread.
class Lock {
  public:
    Lock() : semaphore(std::make_shared<std::counting_semaphore<1>>(1)) {}

    // Runs fn while holding the lock and returns its result; an exception leaves the lock released.
    template <typename Fn> auto exclusive(Fn&& fn) const -> std::invoke_result_t<Fn&>
    {
        semaphore->acquire();
        struct Release {
            std::counting_semaphore<1>& s;
            ~Release() { s.release(); }
        } release{*semaphore};
        return fn();
    }

    // A probe that never waits: true when someone holds the lock right now. Reserves nothing.
    bool isAlreadyAquired() const
    {
        if (!semaphore->try_acquire())
            return true;
        semaphore->release();
        return false;
    }

  private:
    std::shared_ptr<std::counting_semaphore<1>> semaphore;
};

} // namespace tarnivo
