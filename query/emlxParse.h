#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarnivo {

// One mail message file: the ".emlx" form (a byte-count line, then an RFC 822 message), a Maildir
// message (the RFC 822 message alone) or an mbox folder file (messages each after a "From " line).
// An object is one loaded message, not changed after loading; any thread, one thread per object.
class emlxParse {
  public:
    // The parsed header; result rows show the subject as the name of a mail-message row.
    struct Header {
        std::string subject;
        std::string from;
        std::string to;
        std::vector<std::pair<std::string, std::string>> addFields;
        bool operator==(const Header&) const = default;
        const std::string& displayName() const { return subject; }
    };

    // The file's (first) message, or nothing when it cannot be read, is no message or has no subject.
    // With `onlyLoadHeaders` the text holds the header values alone and no body is decoded.
    static std::optional<emlxParse> load(const std::string& fileURL, bool onlyLoadHeaders);
    // True when one message of the file holds every word (the only message of a message file; any of
    // an mbox file's), each found independently in a header value or text part, ignoring case.
    static bool fileContainsWords(const std::string& fileURL, const std::vector<std::string>& words);

    const std::string& fileURL() const { return fileURL_; }
    const Header& header() const { return header_; }
    // The header values in order, then (loaded whole) the text of the text parts in message order.
    const std::vector<std::string>& textContent() const { return textContent_; }
    bool search(const std::vector<std::string>& forWords) const;

  private:
    emlxParse(std::string fileURL, Header header, std::vector<std::string> textContent)
        : fileURL_(std::move(fileURL)), header_(std::move(header)), textContent_(std::move(textContent))
    {
    }
    friend struct emlxParseAccess;

    std::string fileURL_;
    Header header_;
    std::vector<std::string> textContent_;
};

} // namespace tarnivo
