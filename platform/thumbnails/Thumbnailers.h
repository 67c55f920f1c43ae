#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace tarnivo {

// A thumbnailer a package installed: a ".thumbnailer" file under <data dir>/thumbnailers/ naming the
// MIME types it makes thumbnails of and its command line ("Exec", with %i input path, %u input URI,
// %o output PNG, %s size in pixels, %% a percent sign).
struct Thumbnailer {
    std::string entryPath;
    std::vector<std::string> command; // the Exec line split into arguments, before substitution
    std::vector<std::string> mimeTypes;
};

class Thumbnailers {
  public:
    static constexpr std::chrono::seconds defaultTimeLimit{10};

    // The thumbnailers of the XDG data folders ($XDG_DATA_HOME first, then $XDG_DATA_DIRS); an entry
    // whose TryExec program is missing, or whose Exec line is not one, is left out.
    static Thumbnailers installed();
    explicit Thumbnailers(const std::vector<std::string>& dataFolders);

    const std::vector<Thumbnailer>& all() const { return entries; }
    // The first thumbnailer of the folders in order that takes `mimeType`; null for none.
    const Thumbnailer* forMimeType(const std::string& mimeType) const;

    // The arguments of a run: every placeholder replaced inside its own argument, so no path or URI
    // ever adds or splits an argument.
    static std::vector<std::string> arguments(const Thumbnailer& thumbnailer, const std::string& inputPath,
                                              const std::string& inputURI, const std::string& outputPath,
                                              int pixels);
    // Runs the arguments as a program (found on PATH unless it is a path), never through a shell; a
    // run longer than `timeLimit` is killed. True when the program ran and exited with 0.
    static bool run(const std::vector<std::string>& arguments, std::chrono::milliseconds timeLimit);

  private:
    std::vector<Thumbnailer> entries;
};

} // namespace tarnivo
