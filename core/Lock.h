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
    Lock() : word(std::make_shared<Word>()) {}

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
    bool isAlreadyAquired() const { return word->value.load(std::memory_order_acquire) != free; }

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
        if (word->value.compare_exchange_strong(expected, held, std::memory_order_acquire))
            return;
        for (int i = 0; i < spins; ++i) {
            pauseBriefly();
            expected = free;
            if (word->value.load(std::memory_order_relaxed) == free &&
                word->value.compare_exchange_weak(expected, held, std::memory_order_acquire))
                return;
        }
        expected = word->value.exchange(contended, std::memory_order_acquire);
        while (expected != free) {
            word->value.wait(contended, std::memory_order_relaxed);
            expected = word->value.exchange(contended, std::memory_order_acquire);
        }
    }
    void release() const
    {
        if (word->value.exchange(free, std::memory_order_release) == contended)
            word->value.notify_one();
    }

    static void pauseBriefly()
    {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#elif defined(__aarch64__)
        asm volatile("yield");
#endif
    }

    // A cache line of its own: two lock words in one line would make the threads taking either lock
    // wait for each other's cache traffic.
    struct alignas(64) Word {
        std::atomic<int> value{free};
    };
    std::shared_ptr<Word> word;
};

} // namespace tarnivo
