#pragma once

#include <memory>
#include <atomic>
#include <type_traits>

namespace tarnivo {

// A mutual-exclusion lock with the semantics of a counting semaphore of one. Copies share one lock.
// Not re-entrant: a callback inside exclusive() must not take the same lock again. The lock has no
// owner thread. Taking and releasing it without contention makes no system call: waiters sleep on the
// lock word only while it is contended.
class Lock {
  public:
    Lock() : word(std::make_shared<std::atomic<int>>(free)) {}

    // Runs fn while holding the lock and returns its result; an exception leaves the lock released.
    template <typename Fn> auto exclusive(Fn&& fn) const -> std::invoke_result_t<Fn&>
    {
        acquire();
        struct Release {
            const Lock& lock;
            ~Release() { lock.release(); }
        } release{*this};
        return fn();
    }

    // A probe that never waits: true when someone holds the lock right now. Reserves nothing.
    bool isAlreadyAquired() const { return word->load(std::memory_order_acquire) != free; }

  private:
    static constexpr int free = 0;
    static constexpr int held = 1;
    static constexpr int contended = 2; // held, and someone may be waiting

    // Critical sections are short: a taker spins this many times before it sleeps, which spares
    // two system calls whenever the holder lets go meanwhile.
    static constexpr int spins = 100;

    void acquire() const
    {
        int expected = free;
        if (word->compare_exchange_strong(expected, held, std::memory_order_acquire))
            return;
        for (int i = 0; i < spins; ++i) {
            pauseBriefly();
            expected = free;
            if (word->load(std::memory_order_relaxed) == free &&
                word->compare_exchange_weak(expected, held, std::memory_order_acquire))
                return;
        }
        expected = word->exchange(contended, std::memory_order_acquire);
        while (expected != free) {
            word->wait(contended, std::memory_order_relaxed);
            expected = word->exchange(contended, std::memory_order_acquire);
        }
    }
    void release() const
    {
        if (word->exchange(free, std::memory_order_release) == contended)
            word->notify_one();
    }

    static void pauseBriefly()
    {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#elif defined(__aarch64__)
        asm volatile("yield");
#endif
    }

    std::shared_ptr<std::atomic<int>> word;
};

} // namespace tarnivo
