/*
 * Shares state words and wake-ups between processes. The creator makes and maps the memfd, and a
 * child maps the same pages after checking them, so a state stored by one is read by the others
 * straight from memory. Waking goes another way: post reads from a shared bit mask which listener
 * slots are claimed and writes to their eventfds. Names aren't shared, only their positions, so
 * the same names in another order would address the wrong words.
 */
#include "platform/ipc/NotifyChannel.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <unistd.h>

namespace tarnivo {

namespace {
constexpr std::size_t maxNames = 16;
constexpr std::uint64_t layoutMagic = 0x54524e564e4f5446ull; // "TRNVNOTF"
} // namespace

// Each process maps this at its own address, so it can hold no pointers, and its layout and
// maxNames must be the same in all of them.
struct NotifyChannel::Shared {
    std::uint64_t magic;
    std::uint64_t nameCount;
    std::atomic<std::uint64_t> state[maxNames];
    std::atomic<std::uint32_t> listeners[maxNames]; // one bit per claimed slot
};
static_assert(std::atomic<std::uint64_t>::is_always_lock_free, "state words are shared between processes");

std::shared_ptr<NotifyChannel> NotifyChannel::create(std::vector<std::string> names)
{
    if (names.empty() || names.size() > maxNames)
        return nullptr;
    // Sealing has to be allowed at creation, and the size set before the seals, since F_SEAL_GROW
    // would block ftruncate. Writing stays unsealed because the words must change.
    const int memfd = ::memfd_create("tarnivo-notify", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (memfd < 0)
        return nullptr;
    // Sealed at its size: no process of the family can shrink it under the others' mappings.
    if (::ftruncate(memfd, sizeof(Shared)) != 0 ||
        ::fcntl(memfd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) != 0) {
        ::close(memfd);
        return nullptr;
    }
    void* map = ::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED, memfd, 0);
    if (map == MAP_FAILED) {
        ::close(memfd);
        return nullptr;
    }
    // Zeroes everything: states start at 0 and no slot is claimed.
    auto* shared = new (map) Shared{};
    shared->magic = layoutMagic;
    shared->nameCount = names.size();
    std::vector<int> eventfds;
    // Three names make 12 eventfds, with those of the name at index 2 at 8 to 11.
    for (std::size_t i = 0; i < names.size() * listenerSlots; ++i) {
        const int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (fd < 0) {
            for (int e : eventfds)
                ::close(e);
            ::munmap(map, sizeof(Shared));
            ::close(memfd);
            return nullptr;
        }
        eventfds.push_back(fd);
    }
    return std::shared_ptr<NotifyChannel>(new NotifyChannel(std::move(names), memfd, std::move(eventfds), shared));
}

// On success the channel owns the descriptors and closes them when destroyed; on null they remain
// the caller's. Two names need 9 descriptors.
std::shared_ptr<NotifyChannel> NotifyChannel::adopt(std::vector<std::string> names, std::span<const int> descriptors)
{
    if (names.empty() || names.size() > maxNames || descriptors.size() != 1 + names.size() * listenerSlots)
        return nullptr;
    const int memfd = descriptors[0];
    // Only a sealed memfd of the right size: a file that could shrink would fault our mapping.
    const int seals = ::fcntl(memfd, F_GET_SEALS);
    if (seals < 0 || !(seals & F_SEAL_SHRINK) || ::lseek(memfd, 0, SEEK_END) != off_t(sizeof(Shared)))
        return nullptr;
    void* map = ::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED, memfd, 0);
    if (map == MAP_FAILED)
        return nullptr;
    auto* shared = static_cast<Shared*>(map);
    if (shared->magic != layoutMagic || shared->nameCount != names.size()) {
        ::munmap(map, sizeof(Shared));
        return nullptr;
    }
    // Descriptors that came through an exec have no close-on-exec flag; setting it keeps them out
    // of programs this process executes later.
    for (int fd : descriptors)
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    return std::shared_ptr<NotifyChannel>(
        new NotifyChannel(std::move(names), memfd, {descriptors.begin() + 1, descriptors.end()}, shared));
}

NotifyChannel::NotifyChannel(std::vector<std::string> names, int memfd, std::vector<int> eventfds, Shared* shared)
    : names_(std::move(names)), memfd(memfd), eventfds(std::move(eventfds)), shared(shared)
{
}

NotifyChannel::~NotifyChannel()
{
    ::munmap(shared, sizeof(Shared));
    for (int fd : eventfds)
        ::close(fd);
    ::close(memfd);
}

std::vector<int> NotifyChannel::descriptors() const
{
    std::vector<int> all{memfd};
    all.insert(all.end(), eventfds.begin(), eventfds.end());
    return all;
}

int NotifyChannel::indexOf(const std::string& name) const
{
    for (std::size_t i = 0; i < names_.size(); ++i)
        if (names_[i] == name)
            return static_cast<int>(i);
    return -1;
}

std::uint32_t NotifyChannel::registerCheck(const std::string& name, int& token) const
{
    token = indexOf(name);
    return token < 0 ? EINVAL : 0;
}

std::uint32_t NotifyChannel::setState(int token, std::uint64_t state)
{
    if (token < 0 || token >= int(names_.size()))
        return EINVAL;
    // Pairs with the acquire in getState: a reader that sees this value also sees what the writer
    // put in shared memory before it.
    shared->state[token].store(state, std::memory_order_release);
    return 0;
}

std::uint32_t NotifyChannel::getState(int token, std::uint64_t& state) const
{
    if (token < 0 || token >= int(names_.size()))
        return EINVAL;
    state = shared->state[token].load(std::memory_order_acquire);
    return 0;
}

std::uint32_t NotifyChannel::post(const std::string& name)
{
    const int index = indexOf(name);
    if (index < 0)
        return EINVAL;
    const std::uint32_t claimed = shared->listeners[index].load(std::memory_order_acquire);
    std::uint32_t status = 0;
    for (int slot = 0; slot < listenerSlots; ++slot)
        if (claimed & (1u << slot)) {
            const std::uint64_t one = 1;
            // EAGAIN means the counter is full, so the eventfd is already readable and the
            // listener wakes anyway. After another error the remaining slots are still tried, and
            // the last error is answered.
            if (::write(eventfds[index * listenerSlots + slot], &one, sizeof one) < 0 && errno != EAGAIN)
                status = static_cast<std::uint32_t>(errno);
        }
    return status;
}

std::uint32_t NotifyChannel::claimListener(const std::string& name, int& slot, int& eventDescriptor)
{
    const int index = indexOf(name);
    if (index < 0)
        return EINVAL;
    auto& bits = shared->listeners[index];
    std::uint32_t current = bits.load();
    for (;;) {
        int free = -1;
        for (int s = 0; s < listenerSlots && free < 0; ++s)
            if (!(current & (1u << s)))
                free = s;
        if (free < 0)
            return ENOSPC;
        // A failed exchange, spurious or because the bits changed meanwhile, reloads current and
        // the search starts anew. With bits 0101, slot 1 is free and the bits become 0111.
        if (bits.compare_exchange_weak(current, current | (1u << free))) {
            slot = free;
            eventDescriptor = eventfds[index * listenerSlots + free];
            // Clears what was left for an earlier holder: a post that read the bits just before a
            // release may write after that release has drained.
            drain(eventDescriptor);
            return 0;
        }
    }
}

void NotifyChannel::releaseListener(const std::string& name, int slot)
{
    const int index = indexOf(name);
    if (index < 0 || slot < 0 || slot >= listenerSlots)
        return;
    shared->listeners[index].fetch_and(~(1u << slot));
    drain(eventfds[index * listenerSlots + slot]);
}

// Needs a non-blocking descriptor: the first read resets the counter to 0, and the next fails with
// EAGAIN and ends the loop. A blocking one would hang here.
void NotifyChannel::drain(int eventDescriptor)
{
    std::uint64_t count;
    while (::read(eventDescriptor, &count, sizeof count) > 0) {
    }
}

} // namespace tarnivo
