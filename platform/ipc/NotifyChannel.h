#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace tarnivo {

// Named notifications with a 64-bit state word each, shared by a process and the services it
// spawns. One process creates the channel (a sealed memfd holding the words, plus eventfds); its
// children inherit the descriptors and adopt them, so the channel is private to that family and has
// no name anyone else can open. Each name has a few listener slots: a post wakes every listener
// that holds a slot of that name, in any of the processes.
//
// Calls answer a status: 0 for success, else an errno value (EINVAL for an unknown name or token,
// ENOSPC when a name's listener slots are all taken).
class NotifyChannel {
  public:
    static constexpr int listenerSlots = 4;

    // A new channel for these names (their order is their slot; every process passes the same list).
    static std::shared_ptr<NotifyChannel> create(std::vector<std::string> names);
    // The channel of `descriptors()` inherited from the creator; null when they don't fit the names.
    static std::shared_ptr<NotifyChannel> adopt(std::vector<std::string> names, std::span<const int> descriptors);
    ~NotifyChannel();
    NotifyChannel(const NotifyChannel&) = delete;
    NotifyChannel& operator=(const NotifyChannel&) = delete;

    // The memfd, then every listener eventfd, name by name: what a child must inherit.
    std::vector<int> descriptors() const;
    const std::vector<std::string>& names() const { return names_; }

    // A token for the state word of `name`.
    std::uint32_t registerCheck(const std::string& name, int& token) const;
    std::uint32_t setState(int token, std::uint64_t state);
    std::uint32_t getState(int token, std::uint64_t& state) const;
    std::uint32_t post(const std::string& name);

    // A listener slot of `name`: its eventfd becomes readable after each post. Drain it with
    // `drain` after waking; give the slot back with `releaseListener`.
    std::uint32_t claimListener(const std::string& name, int& slot, int& eventDescriptor);
    void releaseListener(const std::string& name, int slot);
    static void drain(int eventDescriptor);

  private:
    struct Shared;
    NotifyChannel(std::vector<std::string> names, int memfd, std::vector<int> eventfds, Shared* shared);
    int indexOf(const std::string& name) const;

    std::vector<std::string> names_;
    int memfd;
    std::vector<int> eventfds; // names × listenerSlots
    Shared* shared;
};

} // namespace tarnivo
