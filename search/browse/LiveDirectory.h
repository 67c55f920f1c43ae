#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "search/browse/LiveDirectoryWatcher.h"

namespace tarnivo {

// The listing behind a query text that starts with "/": the deepest folder of the typed path that
// exists, its entries whose names begin with (first) or contain the part typed after it, the
// completion, and the watch on the folder shown. Mounted volumes are reachable as if they lay at the
// root: with a volume mounted at /media/me/Backup, the text /Backup/Photos means
// /media/me/Backup/Photos, and paths inside a volume are shown in that short form. Main thread only.
class LiveDirectory {
  public:
    struct Environment {
        // The mount points of the mounted volumes; none is the system's list.
        std::function<std::vector<std::string>()> volumes;
    };

    struct Matchable {
        std::string displayString; // the short path, with "/" after a folder
        std::string url;
        // The display string with the typed part in the user's own letter case.
        std::string getDisplayStringMatchedWithUserInputCase(const std::string& typed) const;
    };

    struct Result {
        std::string input;
        std::optional<std::string> lastValid;
        bool lastValidIsDirectory = true;
        std::optional<Matchable> suggestion;
        std::vector<std::string> displayItems; // empty: the whole folder lastValid is shown
        std::vector<std::string> displayWordsToHighlight;
        // The folder process() watches: the one typed whole, or the one holding a typed file.
        std::optional<std::string> folderToWatch;

        std::string displaySuggestionMatchingInputCase() const;
        std::string displaySuggestion() const;
    };

    explicit LiveDirectory(Environment environment = {});
    ~LiveDirectory();
    LiveDirectory(const LiveDirectory&) = delete;
    LiveDirectory& operator=(const LiveDirectory&) = delete;

    std::optional<Result> process(const std::string& input, bool showHiddenItems);
    // What process() answers, without watching anything: any thread, since listing a big folder
    // takes longer than the main thread may.
    static std::optional<Result> resolve(const std::string& input, bool showHiddenItems,
                                         const std::vector<std::string>& volumes);
    // The mount points process() reads; main thread.
    std::vector<std::string> mountedVolumes() const;
    void setCurrentDirectory(const std::string& url);
    void stopWatching();

    const std::optional<std::string>& currentDirectory() const { return _currentDirectory; }
    const std::shared_ptr<LiveDirectoryWatcher>& directoryWatcher() const { return _directoryWatcher; }

    // The text with "/" appended when it names a folder and has none yet.
    static std::string addSlashIfDirectory(const std::string& text, const std::string& url);
    // The short form of a path inside a mounted volume; other paths as they are.
    std::string dropVolumes(const std::string& path) const;
    Matchable matchable(const std::string& url) const;

  private:
    static std::string dropVolumes(const std::string& path, const std::vector<std::string>& volumes);
    static Matchable matchable(const std::string& url, const std::vector<std::string>& volumes);
    static std::string makeURL(const std::string& input, const std::vector<std::string>& volumes);
    // The folder's entries whose names contain the search text (all for none) in the localized
    // standard order, the root's led by the volumes.
    static std::vector<std::string> listing(const std::string& folder, bool showHiddenItems,
                                            const std::vector<std::string>& volumes, const std::string& searchString);

    Environment environment;
    std::optional<std::string> _currentDirectory;
    std::shared_ptr<LiveDirectoryWatcher> _directoryWatcher = std::make_shared<LiveDirectoryWatcher>();
};

} // namespace tarnivo
