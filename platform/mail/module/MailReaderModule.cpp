#include "platform/mail/MailMessages.h"

#include <gmime/gmime.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using tarnivo::MailMessages::Visitor;

// Text bodies larger than this (as stored) are passed over: decoding one would hold it whole in memory.
constexpr gint64 largestTextBody = 32 * 1024 * 1024;
// Files up to this size are read into memory whole, in one call.
constexpr gint64 wholeFileLimit = 16 * 1024 * 1024;
// What is read of a header block, and of all the header blocks of one message together.
constexpr std::size_t blockFields = tarnivo::MailMessages::headerBlockFields;
constexpr gint64 blockBytes = tarnivo::MailMessages::headerBlockBytes;
constexpr std::size_t messageFields = tarnivo::MailMessages::messageHeaderFields;
constexpr gint64 messageBytes = tarnivo::MailMessages::messageHeaderBytes;

struct Unref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T> using GPtr = std::unique_ptr<T, Unref>;

void initialiseGMime()
{
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

tarnivo::MailMessages::HeaderFields headerFields(GMimeObject* object)
{
    tarnivo::MailMessages::HeaderFields fields;
    GMimeHeaderList* list = g_mime_object_get_header_list(object);
    const int count = g_mime_header_list_get_count(list);
    for (int i = 0; i < count; ++i) {
        GMimeHeader* field = g_mime_header_list_get_header_at(list, i);
        const char* name = g_mime_header_get_name(field);
        const char* value = g_mime_header_get_value(field);
        fields.emplace_back(name ? name : "", value ? value : "");
    }
    return fields;
}

// The texts of a message's text parts in order, plain and HTML; false once the visitor wants no more.
bool visitTextParts(const std::string& path, GMimeObject* object, Visitor& visitor)
{
    if (GMIME_IS_MULTIPART(object)) {
        GMimeMultipart* multipart = GMIME_MULTIPART(object);
        const int count = g_mime_multipart_get_count(multipart);
        for (int i = 0; i < count; ++i)
            if (!visitTextParts(path, g_mime_multipart_get_part(multipart, i), visitor))
                return false;
        return true;
    }
    if (!GMIME_IS_TEXT_PART(object))
        return true;
    GMimeContentType* type = g_mime_object_get_content_type(object);
    if (!type || !g_mime_content_type_is_type(type, "text", "*"))
        return true;
    if (const char* declared = g_mime_object_get_header(object, "Content-Transfer-Encoding")) {
        const auto encoding = g_mime_content_encoding_from_string(declared);
        if (encoding == GMIME_CONTENT_ENCODING_DEFAULT || encoding == GMIME_CONTENT_ENCODING_BINARY)
            return true;
    }
    if (GMimeDataWrapper* content = g_mime_part_get_content(GMIME_PART(object))) {
        const gint64 length = g_mime_stream_length(g_mime_data_wrapper_get_stream(content));
        if (length > largestTextBody) {
            visitor.passedOver(path + " a text part of " + std::to_string(length) + " bytes is not searched");
            return true;
        }
    }
    char* decoded = g_mime_text_part_get_text(GMIME_TEXT_PART(object));
    if (!decoded)
        return true;
    std::string text(decoded);
    g_free(decoded);
    return visitor.bodyText(std::move(text), g_mime_content_type_is_type(type, "text", "html"));
}

// The stream of the file's messages: an ".emlx" file's counted message, else the whole file, and whether
// it is an mbox file. Nothing when the file cannot be read or its count line is not one.
struct MessageStream {
    GPtr<GMimeStream> stream;
    bool mbox = false;
};

std::optional<std::int64_t> countLine(std::string_view line)
{
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; };
    while (!line.empty() && space(line.front()))
        line.remove_prefix(1);
    while (!line.empty() && space(line.back()))
        line.remove_suffix(1);
    if (line.starts_with('+'))
        line.remove_prefix(1);
    std::int64_t count = -1;
    const auto [end, ec] = std::from_chars(line.data(), line.data() + line.size(), count);
    if (line.empty() || ec != std::errc() || end != line.data() + line.size() || count < 0)
        return std::nullopt;
    return count;
}

std::optional<MessageStream> openMessages(int fd, const std::string& path)
{
    GPtr<GMimeStream> file(g_mime_stream_fs_new(fd)); // owns fd
    // A message file is read whole in one go; a large mbox file is read as the parser goes.
    if (const gint64 length = g_mime_stream_length(file.get()); length >= 0 && length <= wholeFileLimit) {
        GByteArray* bytes = g_byte_array_sized_new(static_cast<guint>(length));
        g_byte_array_set_size(bytes, static_cast<guint>(length));
        gint64 got = 0;
        for (ssize_t n;
             got < length && (n = ::read(fd, bytes->data + got, static_cast<size_t>(length - got))) > 0;)
            got += n;
        g_byte_array_set_size(bytes, static_cast<guint>(got));
        file.reset(g_mime_stream_mem_new_with_byte_array(bytes)); // owns bytes; closes fd
    }
    if (!path.ends_with(".emlx")) {
        char start[5] = {};
        const auto read = g_mime_stream_read(file.get(), start, sizeof start);
        g_mime_stream_reset(file.get());
        return MessageStream{std::move(file), read == 5 && std::string_view(start, 5) == "From "};
    }
    // The count line: at most a few dozen bytes before the first line feed.
    std::string line;
    for (char c; line.size() < 64 && g_mime_stream_read(file.get(), &c, 1) == 1 && c != '\n';)
        line += c;
    const auto count = line.size() < 64 ? countLine(line) : std::nullopt;
    if (!count)
        return std::nullopt;
    const gint64 start = static_cast<gint64>(line.size()) + 1;
    const gint64 length = g_mime_stream_length(file.get());
    if (length < start)
        return std::nullopt; // no line feed
    const gint64 end = std::min<gint64>(length, start + std::min<std::int64_t>(*count, length));
    return MessageStream{GPtr<GMimeStream>(g_mime_stream_substream(file.get(), start, end)), false};
}

bool equalIgnoringASCIICase(std::string_view a, std::string_view b)
{
    return std::ranges::equal(a, b, [](char x, char y) { return g_ascii_tolower(x) == g_ascii_tolower(y); });
}

// Where the header blocks of a stream of messages (each message's, its parts', the messages inside it)
// run past what is read of a header, as mail readers bound it: the parser makes an object of every field
// and decodes every value, hundreds of bytes for a short field and tens for each byte of a long one. The
// parser is given the stream without those ranges, each the rest of a block from its first line past a
// bound up to the line that ends the block. The blocks are found as the parser finds them: the message
// header first, a part's header after each boundary line of the multiparts around it, a message's header
// at the start of a message part, and in an mbox stream a new message at each "From " line.
class HeaderBounds {
  public:
    explicit HeaderBounds(bool mbox) : mbox(mbox) { startMessage(); }

    // What is kept of a line's text: enough for any boundary and Content-Type field within the bounds.
    static constexpr std::size_t lineTextLimit = static_cast<std::size_t>(blockBytes) + 8;

    // A line that starts at `offset` and takes `length` bytes with its line feed; `text` is its start
    // (at most lineTextLimit bytes), without the line end.
    void line(gint64 offset, gint64 length, std::string_view text)
    {
        if (mbox && text.starts_with("From ")) {
            endCut(offset);
            startMessage();
            return;
        }
        if ((text.starts_with("--") && boundary(offset, text)) || !inHeader)
            return;
        if (!text.empty()) {
            headerLine(offset, length, text);
            return;
        }
        endCut(offset);
        endHeader();
    }
    // The end of the stream.
    void end(gint64 offset) { endCut(offset); }
    // The ranges to leave out, in order.
    const std::vector<std::pair<gint64, gint64>>& cuts() const { return cut; }

  private:
    struct Count {
        std::size_t fields = 0;
        gint64 bytes = 0;
    };
    struct Multipart {
        std::string dashBoundary; // "--" and the boundary
        bool digest = false;      // its parts are messages unless they say otherwise
    };

    void startMessage()
    {
        multiparts.clear();
        inMessage = {};
        startHeader(false);
    }
    void startHeader(bool inDigest)
    {
        inHeader = true;
        inBlock = {};
        contentType.reset();
        collectingContentType = false;
        partOfDigest = inDigest;
    }
    void headerLine(gint64 offset, gint64 length, std::string_view text)
    {
        const bool startsField = text.front() != ' ' && text.front() != '\t';
        if (!cutFrom) {
            const bool tooMany =
                startsField && (inBlock.fields >= blockFields || inMessage.fields >= messageFields);
            const bool tooLong =
                inBlock.bytes + length > blockBytes || inMessage.bytes + length > messageBytes;
            if (tooMany || tooLong)
                cutFrom = offset;
        }
        if (cutFrom)
            return;
        inBlock.fields += startsField;
        inMessage.fields += startsField;
        inBlock.bytes += length;
        inMessage.bytes += length;
        constexpr std::string_view contentTypeName = "Content-Type:";
        if (startsField) {
            collectingContentType =
                !contentType && text.size() >= contentTypeName.size() &&
                equalIgnoringASCIICase(text.substr(0, contentTypeName.size()), contentTypeName);
            if (collectingContentType)
                contentType.emplace(text.substr(contentTypeName.size()));
        } else if (collectingContentType) {
            contentType->append(text);
        }
    }
    // What follows the header just ended: a multipart's parts, a message's header, or a body.
    void endHeader()
    {
        inHeader = false;
        GPtr<GMimeContentType> type(contentType ? g_mime_content_type_parse(nullptr, contentType->c_str())
                                                : nullptr);
        const char* dashless = type && g_mime_content_type_is_type(type.get(), "multipart", "*")
                                   ? g_mime_content_type_get_parameter(type.get(), "boundary")
                                   : nullptr;
        if (dashless && *dashless) {
            const bool digest = g_mime_content_type_is_type(type.get(), "multipart", "digest");
            multiparts.push_back({std::string("--") + dashless, digest});
            return;
        }
        const bool message =
            type ? std::ranges::any_of(messageSubtypes,
                                       [&](const char* subtype) {
                                           return g_mime_content_type_is_type(type.get(), "message", subtype);
                                       })
                 : partOfDigest;
        if (message)
            startHeader(false);
    }
    // Whether `text` is a boundary line of a multipart around it; a part's header follows one, and the
    // multipart's closing line returns to the body around it.
    bool boundary(gint64 offset, std::string_view text)
    {
        const auto blanks = [](std::string_view rest) {
            return rest.find_first_not_of(" \t\r") == std::string_view::npos;
        };
        for (std::size_t i = multiparts.size(); i-- > 0;) {
            if (!text.starts_with(multiparts[i].dashBoundary))
                continue;
            const auto rest = text.substr(multiparts[i].dashBoundary.size());
            const bool part = blanks(rest),
                       closing = !part && rest.starts_with("--") && blanks(rest.substr(2));
            if (!part && !closing)
                continue;
            endCut(offset);
            const bool digest = multiparts[i].digest;
            multiparts.resize(closing ? i : i + 1);
            if (part)
                startHeader(digest);
            else
                inHeader = false;
            return true;
        }
        return false;
    }
    void endCut(gint64 offset)
    {
        if (cutFrom && offset > *cutFrom)
            cut.emplace_back(*cutFrom, offset);
        cutFrom.reset();
    }

    static constexpr const char* messageSubtypes[] = {"rfc822", "rfc2822", "news", "global"};
    const bool mbox;
    std::vector<Multipart> multiparts;
    bool inHeader = false;
    bool partOfDigest = false;
    Count inBlock, inMessage;
    std::optional<std::string> contentType; // the block's first Content-Type field, unfolded
    bool collectingContentType = false;
    std::optional<gint64> cutFrom;
    std::vector<std::pair<gint64, gint64>> cut;
};

// The stream without what lies past the bounds of its headers; the stream itself when nothing does.
GPtr<GMimeStream> boundingHeaders(GPtr<GMimeStream> stream, bool mbox)
{
    HeaderBounds bounds(mbox);
    const gint64 start = g_mime_stream_tell(stream.get());
    gint64 offset = start, lineStart = start;
    std::string text;
    std::vector<char> chunk(64 * 1024);
    const auto lineEnded = [&](gint64 end) {
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
        bounds.line(lineStart, end - lineStart, text);
        text.clear();
        lineStart = end;
    };
    for (ssize_t n; (n = g_mime_stream_read(stream.get(), chunk.data(), chunk.size())) > 0;) {
        for (std::string_view rest(chunk.data(), static_cast<std::size_t>(n)); !rest.empty();) {
            const auto feed = rest.find('\n');
            const auto piece = rest.substr(0, feed);
            text.append(piece.substr(0, HeaderBounds::lineTextLimit -
                                            std::min(text.size(), HeaderBounds::lineTextLimit)));
            offset += static_cast<gint64>(feed == std::string_view::npos ? piece.size() : feed + 1);
            if (feed == std::string_view::npos)
                break;
            lineEnded(offset);
            rest.remove_prefix(feed + 1);
        }
    }
    if (offset > lineStart)
        lineEnded(offset);
    bounds.end(offset);
    g_mime_stream_reset(stream.get());
    if (bounds.cuts().empty())
        return stream;
    GPtr<GMimeStream> kept(g_mime_stream_cat_new());
    gint64 from = start;
    const auto keep = [&](gint64 to) {
        if (to > from) {
            GPtr<GMimeStream> piece(g_mime_stream_substream(stream.get(), from, to));
            g_mime_stream_cat_add_source(GMIME_STREAM_CAT(kept.get()), piece.get());
        }
    };
    for (const auto& [cutStart, cutEnd] : bounds.cuts()) {
        keep(cutStart);
        from = cutEnd;
    }
    keep(offset);
    return kept;
}

void read(int fd, const std::string& path, Visitor& visitor)
{
    initialiseGMime();
    auto messages = openMessages(fd, path);
    if (!messages)
        return;
    const auto stream = boundingHeaders(std::move(messages->stream), messages->mbox);
    GPtr<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
    g_mime_parser_set_format(parser.get(), messages->mbox ? GMIME_FORMAT_MBOX : GMIME_FORMAT_MESSAGE);
    do {
        GPtr<GMimeMessage> message(g_mime_parser_construct_message(parser.get(), nullptr));
        if (!message) {
            visitor.passedOver(path + " is no mail message, or its messages end early");
            return;
        }
        const auto next = visitor.header(headerFields(GMIME_OBJECT(message.get())));
        if (next == Visitor::Next::stop)
            return;
        if (next == Visitor::Next::body) {
            if (GMimeObject* body = g_mime_message_get_mime_part(message.get()))
                visitTextParts(path, body, visitor);
            if (!visitor.bodyEnded())
                return;
        }
    } while (messages->mbox && !g_mime_parser_eos(parser.get()));
}

constexpr tarnivo::MailMessages::Module module{read};

} // namespace

extern "C" __attribute__((visibility("default"))) const tarnivo::MailMessages::Module*
tarnivo_mail_reader_module()
{
    return &module;
}
