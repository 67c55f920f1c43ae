#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>
#include <sys/types.h>

#include "core/Locked.h"

namespace tarnivo {

// A stored value: bool, integer, double, string, data (a binary value), array or dictionary
// (an object keyed by text). Data is kept as nlohmann's binary type in memory.
using DefaultsValue = nlohmann::json;
using DefaultsData = std::vector<std::uint8_t>;

// The user's defaults: one JSON object in a file, shared with other processes of the application.
// Lookups see the stored value first and the registered default second; registered defaults live in
// memory only and are never written. Every write replaces the file atomically under an advisory lock,
// so concurrent writers in several processes neither tear the file nor lose each other's keys.
// A change made by another process is picked up by the next read: each access compares the file's
// identity (device, inode, size, modification and change times) with the one last read or written.
// A file that reads damaged is read again for a fifth of a second before it is judged so, since another
// program may be rewriting it in place.
class DefaultsStore {
  public:
    // An empty path makes a store that lives in memory only (its writes answer false).
    explicit DefaultsStore(std::filesystem::path file);
    DefaultsStore(const DefaultsStore&) = delete;
    DefaultsStore& operator=(const DefaultsStore&) = delete;

    // The application's store: "defaults.json" in the application's settings folder (in memory only
    // when that folder cannot be made).
    static DefaultsStore& standard();

    const std::filesystem::path& fileURL() const { return file; }

    // Merges `defaults` (a JSON object) into the registration domain; nothing is written.
    void registerDefaults(const DefaultsValue& defaults);

    // The stored value, else the registered one.
    std::optional<DefaultsValue> object(std::string_view key) const;
    // Only what is stored in the file, ignoring registered defaults.
    std::optional<DefaultsValue> storedObject(std::string_view key) const;
    // Only the registered default, ignoring what is stored.
    std::optional<DefaultsValue> registeredObject(std::string_view key) const;

    // Typed reads. Numbers and booleans convert into each other (a double is cut toward zero and
    // saturated); every other mismatch reads as false, 0 or absent.
    bool boolValue(std::string_view key) const;
    std::int64_t integer(std::string_view key) const;
    double doubleValue(std::string_view key) const;
    std::optional<std::string> string(std::string_view key) const;
    std::optional<DefaultsData> data(std::string_view key) const;
    std::optional<DefaultsValue> array(std::string_view key) const;
    std::optional<DefaultsValue> dictionary(std::string_view key) const;

    // Store and write through. A null value removes the key; a value equal to the stored one writes
    // nothing. Answers false when the file could not be written (the value is kept in memory for this
    // process and one line is logged), and when the file would hold more than a read takes
    // (`maxValueSize`, `maxFileSize`): then nothing changes and the line says why. A file that is a
    // link is written through it; one that is no regular file (a FIFO) is neither read nor replaced.
    bool set(std::string_view key, DefaultsValue value);
    bool setData(std::string_view key, const DefaultsData& bytes);
    bool removeObject(std::string_view key);

    // A number that moves whenever what this store reads may have changed: at every write and
    // registration, and whenever a read finds the file changed. A value kept from an earlier read is
    // still current while the number stands. No file is looked at.
    std::uint64_t changeCount() const { return changes.load(); }

    // The copy kept beside the file when it could not be read whole.
    std::filesystem::path badCopyURL() const;

    // Past what any setting takes, so a file that holds more is damaged: a text (a value or a key)
    // longer than `maxValueSize` bytes leaves its top-level key out, and a file larger than
    // `maxFileSize` is not read at all. Either way the file is kept aside as a damaged one.
    static constexpr std::size_t maxValueSize = 4 << 20;
    static constexpr std::size_t maxFileSize = 16 << 20;

  private:
    struct FileIdentity {
        bool exists = false;
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        std::int64_t modifiedNanos = 0;
        std::int64_t changedNanos = 0;
        bool operator==(const FileIdentity&) const = default;
    };
    struct State {
        DefaultsValue stored = DefaultsValue::object();
        DefaultsValue registered = DefaultsValue::object();
        std::optional<FileIdentity> loaded; // absent until the first load
        bool unwritten = false;             // `stored` holds what the file lacks (a failed write, a damaged file)
    };

    static FileIdentity identityOf(const std::filesystem::path& path);
    void reloadIfChanged(State& state) const;
    bool writeLocked(State& state, const std::string& text) const;
    bool change(std::string_view key, DefaultsValue value);

    std::filesystem::path file;
    mutable Locked<State> state;
    mutable std::atomic<std::uint64_t> changes{0};
};

} // namespace tarnivo
