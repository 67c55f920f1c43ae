/*
 * Runs a block at most once: start() moves the phase from ready to executing, and a call that
 * finds any other phase returns at once.
 */
#include "core/Operation.h"

namespace tarnivo {

Operation::Operation(std::function<void()> block) : block(std::move(block)) {}

std::string Operation::name() const
{
    std::lock_guard guard(nameMutex);
    return operationName;
}

void Operation::setName(std::string name)
{
    std::lock_guard guard(nameMutex);
    operationName = std::move(name);
}

void Operation::start()
{
    Phase expected = Phase::ready;
    if (!phase.compare_exchange_strong(expected, Phase::executing))
        return;
    // The destructor also runs when block throws, so the phase still reaches finished.
    struct Finish {
        std::atomic<Phase>& phase;
        std::function<void()>& block;
        ~Finish()
        {
            block = nullptr; // release what the block captured as soon as it is done
            phase.store(Phase::finished);
        }
    } finish{phase, block};
    // A cancelled operation skips its block but still finishes.
    if (!cancelled.load() && block)
        block();
}

} // namespace tarnivo
