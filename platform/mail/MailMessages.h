#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace tarnivo {

// The messages of a mail file, for programs that must not load the MIME library at launch: the reader is
// a module of its own (module/), opened on the first call from the program's folder, else ../lib/tarnivo.
namespace MailMessages {

using HeaderFields = std::vector<std::pair<std::string, std::string>>;

// What a reading of a file reports, message by message, and what it asks for next. Calls come on the
// reading's thread, in the file's order.
class Visitor {
  public:
    virtual ~Visitor() = default;
    enum class Next { body, nextMessage, stop };
    // One message's header fields in order (names and values as written, each value unfolded).
    virtual Next header(HeaderFields fields) = 0;
    // The text of one of the message's text parts, decoded in its charset; false ends the message's texts.
    // Parts of another type, of an encoding that is not known, or too large give none.
    virtual bool bodyText(std::string text, bool isHTML) = 0;
    // After the texts of a message whose body was asked for: whether to go on to the next message.
    virtual bool bodyEnded() = 0;
    // Why a file or a part is passed over, for the log.
    virtual void passedOver(std::string why) = 0;
};

// Reads an ".emlx" file (a byte-count line, then an RFC 822 message), a Maildir message (the RFC 822
// message alone) or an mbox file (messages each after a "From " line). Only a regular file is opened:
// anything else is passed over at once. Nothing is reported when the module cannot be loaded (logged
// once). Any thread.
void read(const std::string& path, Visitor& visitor);

// Mail comes from anyone, and a header costs its parser far more than its size: of each header block (a
// message's, a part's) the fields up to the first line past `headerBlockFields` fields or
// `headerBlockBytes` bytes are read, and of all the blocks of one message together up to
// `messageHeaderFields` and `messageHeaderBytes`; the rest of a block is passed over.
constexpr std::size_t headerBlockFields = 1000;
constexpr std::int64_t headerBlockBytes = 100 * 1024;
constexpr std::size_t messageHeaderFields = 10000;
constexpr std::int64_t messageHeaderBytes = 1024 * 1024;

// What the module gives, through its one entry point, and where it is. `read` takes the open file
// `descriptor` (and closes it) and its path for the log.
struct Module {
    void (*read)(int descriptor, const std::string& path, Visitor& visitor);
};
using ModuleEntry = const Module* (*)();
constexpr const char* moduleEntryName = "tarnivo_mail_reader_module";
constexpr const char* moduleFile = "libtarnivo_mail_reader.so";

// The first of `candidates` that opens as the module, kept open for the rest of the run; null, with
// one log line, when none does.
const Module* openModule(const std::vector<std::filesystem::path>& candidates);

} // namespace MailMessages

} // namespace tarnivo
