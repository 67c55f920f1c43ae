#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tarnivo {

// A mail message file of the ".emlx" form: a byte-count line, then an RFC 822 message.
class emlxParse {
  public:
    // The parsed header; result rows show the subject as the name of a mail-message row.
    struct Header {
        std::string subject;
        std::string from;
        std::string to;
        std::vector<std::pair<std::string, std::string>> addFields;
        bool operator==(const Header&) const = default;
    };
};

} // namespace tarnivo
