#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tarnivo {

// The command kinds the parsed query treats by kind: extension commands are ordered first, content
// commands last (and listed last for display), and show-invisible-items sets the query's hidden-items wish.
// Those commands implement CommandWithRole.
enum class CommandRole { extension, contentSearch, showInvisibleItems };

class CommandWithRole {
  public:
    virtual ~CommandWithRole() = default;
    virtual CommandRole commandRole() const = 0;
};

// What the layers below its own library use of the content command (the result rows collecting its
// match lines for the rows on screen).
class ContentSearchingCommand {
  public:
    virtual ~ContentSearchingCommand() = default;
    // The words of its text that it looks for, quoted phrases whole.
    virtual std::vector<std::string> wordsToSearchFor() const = 0;
    // A cancel of the text extraction is pending: a read made meanwhile may have stopped short.
    virtual bool isTextExtractionCancelPending() const = 0;
};

// A command that names a folder to search in ("inside"); the parsed query makes the first one whose folder
// exists its location.
class ScopedCommand {
  public:
    virtual ~ScopedCommand() = default;
    // The folder path when the command names an absolute path.
    virtual std::optional<std::string> absoluteScopePath() const = 0;
};

} // namespace tarnivo
