#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>
#include <sys/types.h>

#include "core/AtomicFile.h"
#include "core/Locked.h"

namespace tarnivo {

// A stored value: bool, integer, double, string, data (a binary value), array or dictionary
// (an object keyed by text). Data is kept as nlohmann's binary type in memory.
using DefaultsValue = nlohmann::json;
using DefaultsData = std::vector<std::uint8_t>;

// The user's defaults: one JSON object in a file, shared with other processes of the application.
// Lookups see the stored value first and the registered default second; registered defaults live in
// memory only and are never written. A change is this process's at once and reaches the file a moment
// later, off the calling thread, together with every change made meanwhile (the write delay), so a
// burst of changes costs one write. Every write reads the file again and replaces it atomically under an
// advisory lock, so concurrent writers in several processes neither tear the file nor lose each other's keys.
// A change made by another process is picked up by the next read: each access compares the file's
// identity (device, inode, size, modification and change times) with the one last read or written; the
// changes not written yet stay on top of what it shows, unless that process changed the key later.
// A file that reads damaged is not judged while it changes (another program may be rewriting it in
// place): only once it has stood still for `settleTime` is it kept aside as damaged. A file holding
// settings this store could not read (unreadable, still changing, not kept aside) is never replaced.
class DefaultsStore {
  public:
    // How long a change waits for others to join it in one write, unless told otherwise.
    static constexpr std::chrono::milliseconds defaultWriteDelay{1000};

    // An empty path makes a store that lives in memory only (its writes answer false).
    explicit DefaultsStore(std::filesystem::path file,
                           std::chrono::milliseconds writeDelay = defaultWriteDelay);
    // Writes what is still pending.
    ~DefaultsStore();
    DefaultsStore(const DefaultsStore&) = delete;
    DefaultsStore& operator=(const DefaultsStore&) = delete;

    // The application's store: "defaults.json" in the application's settings folder (in memory only
    // when that folder cannot be made). What is pending is written when the process exits.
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

    // Store, and write soon after. A null value removes the key; a value equal to the stored one writes
    // nothing. Answers false when the file would hold more than a read takes (`maxValueSize`,
    // `maxFileSize`): then nothing changes and one log line says why; and in a store that lives in
    // memory only, which keeps the value.
    // A write that fails keeps the value in memory for this process, says why in one log line, and is
    // tried again at the next change or flush. A file that is a link is written through it, keeping the
    // mode of the file it names; one that is no regular file (a FIFO) is neither read nor replaced.
    bool set(std::string_view key, DefaultsValue value);
    bool setData(std::string_view key, const DefaultsData& bytes);
    bool removeObject(std::string_view key);

    // Writes what is pending now, on the calling thread; true when the file holds every change made so
    // far.
    bool flush();
    // Writes what is pending now, off the calling thread, then runs `then` on the main queue: for telling
    // another process to read the file.
    void synchronize(std::function<void()> then);

    // How long a damaged file must stand still before it is judged, and the longest a read waits for it.
    static constexpr std::chrono::milliseconds settleTime{2000};
    static constexpr std::chrono::milliseconds settleWaitLimit{5000};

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
    // Which file the path named, and whether it changed since.
    using FileIdentity = AtomicFile::Version;
    // A change not written yet: the value, or null for a removal, the order it was made in, and what the
    // file held under the key when it was made and when (file-time nanoseconds), so that a later change
    // by another process wins over it.
    struct Pending {
        DefaultsValue value;
        std::uint64_t serial = 0;
        DefaultsValue base;
        std::int64_t madeAt = 0;
    };
    struct State {
        DefaultsValue stored = DefaultsValue::object(); // the file as last read, with `pending` on top
        DefaultsValue registered = DefaultsValue::object();
        std::optional<FileIdentity> loaded; // absent until the first load
        bool firstRead = true;              // the first read waits for a file being rewritten
        std::map<std::string, Pending, std::less<>> pending;
        std::uint64_t serial = 0;
        bool unwritten =
            false; // the file lacks what `stored` holds beyond `pending` (a failed write, a damaged file)
        bool keepFile = false;        // the file holds settings that could not be read: it is not replaced
        std::string lastWriteFailure; // logged once until a write succeeds
    };
    struct FileRead;

    static FileIdentity identityOf(const std::filesystem::path& path);
    FileRead readFile(bool mayWait) const;
    void adopt(State& state, FileRead read) const;
    void reloadIfChanged(State& state) const;
    bool change(std::string_view key, DefaultsValue value);
    bool writePending();
    void requestWrite(std::chrono::steady_clock::duration delay, std::function<void()> then = {});
    void writerLoop();

    std::filesystem::path file;
    std::chrono::milliseconds writeDelay;
    mutable Locked<State> state;
    mutable std::atomic<std::uint64_t> changes{0};

    std::mutex writing; // one write at a time: the writer thread's or a flush
    std::mutex queueMutex;
    std::condition_variable queueChanged;
    bool writeDue = false;
    std::chrono::steady_clock::time_point dueAt;
    std::vector<std::function<void()>> afterWrite;
    bool stopping = false;
    std::thread writer;
};

} // namespace tarnivo
