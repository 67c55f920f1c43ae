#include "query/emlxParse.h"

#include "core/LogFunc.h"
#include "platform/html/HTMLText.h"
#include "query/TextSupport.h"

#include <gmime/gmime.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <string_view>

namespace tarnivo {

namespace {

// Text bodies larger than this (as stored) are passed over: decoding one would hold it whole in memory.
constexpr gint64 largestTextBody = 32 * 1024 * 1024;
// Files up to this size are read into memory whole, in one call.
constexpr gint64 wholeFileLimit = 16 * 1024 * 1024;

struct Unref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T> using GPtr = std::unique_ptr<T, Unref>;

void initialiseGMime()
{
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

// Visits the texts of one message in order, the header values first; `visit` answers false to stop.
using TextVisitor = std::function<bool(std::string text)>;

bool visitHeaderValues(GMimeObject* object, const TextVisitor& visit)
{
    GMimeHeaderList* list = g_mime_object_get_header_list(object);
    const int count = g_mime_header_list_get_count(list);
    for (int i = 0; i < count; ++i) {
        const char* value = g_mime_header_get_value(g_mime_header_list_get_header_at(list, i));
        if (!visit(value ? value : ""))
            return false;
    }
    return true;
}

// The texts of a message's text parts: plain and HTML bodies (HTML as its plain text), decoded in their
// charsets; bodies of another type, of an encoding that is not known, or too large give nothing.
bool visitTextParts(const std::string& fileURL, GMimeObject* object, const TextVisitor& visit)
{
    if (GMIME_IS_MULTIPART(object)) {
        GMimeMultipart* multipart = GMIME_MULTIPART(object);
        const int count = g_mime_multipart_get_count(multipart);
        for (int i = 0; i < count; ++i)
            if (!visitTextParts(fileURL, g_mime_multipart_get_part(multipart, i), visit))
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
            LogFunc(fileURL + " a text part of " + std::to_string(length) + " bytes is not searched");
            return true;
        }
    }
    char* decoded = g_mime_text_part_get_text(GMIME_TEXT_PART(object));
    if (!decoded)
        return true;
    std::string text(decoded);
    g_free(decoded);
    // Without the HTML reader the markup is searched as it stands.
    if (g_mime_content_type_is_type(type, "text", "html"))
        if (auto plain = HTMLText::plainText(text))
            return visit(std::move(*plain));
    return visit(std::move(text));
}

bool visitMessage(const std::string& fileURL, GMimeMessage* message, bool onlyHeaders, const TextVisitor& visit)
{
    if (!visitHeaderValues(GMIME_OBJECT(message), visit))
        return false;
    if (onlyHeaders)
        return true;
    GMimeObject* body = g_mime_message_get_mime_part(message);
    return !body || visitTextParts(fileURL, body, visit);
}

std::optional<emlxParse::Header> headerOf(GMimeMessage* message)
{
    emlxParse::Header header;
    GMimeHeaderList* list = g_mime_object_get_header_list(GMIME_OBJECT(message));
    const int count = g_mime_header_list_get_count(list);
    bool subject = false, from = false, to = false;
    for (int i = 0; i < count; ++i) {
        GMimeHeader* field = g_mime_header_list_get_header_at(list, i);
        const char* rawName = g_mime_header_get_name(field);
        const char* rawValue = g_mime_header_get_value(field);
        std::string name = rawName ? rawName : "", value = rawValue ? rawValue : "";
        const auto is = [&](const char* wanted) { return g_ascii_strcasecmp(name.c_str(), wanted) == 0; };
        if (!subject && is("Subject"))
            subject = true, header.subject = value;
        else if (!from && is("From"))
            from = true, header.from = value;
        else if (!to && is("To"))
            to = true, header.to = value;
        header.addFields.emplace_back(std::move(name), std::move(value));
    }
    if (header.subject.empty())
        return std::nullopt;
    return header;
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

std::optional<MessageStream> openMessages(const std::string& fileURL)
{
    const int fd = open(fileURL.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        LogFunc(fileURL + " " + std::string(g_strerror(errno)));
        return std::nullopt;
    }
    GPtr<GMimeStream> file(g_mime_stream_fs_new(fd)); // owns fd
    // A message file is read whole in one go; a large mbox file is read as the parser goes.
    if (const gint64 length = g_mime_stream_length(file.get()); length >= 0 && length <= wholeFileLimit) {
        GByteArray* bytes = g_byte_array_sized_new(static_cast<guint>(length));
        g_byte_array_set_size(bytes, static_cast<guint>(length));
        gint64 got = 0;
        for (ssize_t n; got < length && (n = read(fd, bytes->data + got, static_cast<size_t>(length - got))) > 0;)
            got += n;
        g_byte_array_set_size(bytes, static_cast<guint>(got));
        file.reset(g_mime_stream_mem_new_with_byte_array(bytes)); // owns bytes; closes fd
    }
    if (!fileURL.ends_with(".emlx")) {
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

// Calls `each` with every message of the file until it answers false.
void forEachMessage(const std::string& fileURL, const std::function<bool(GMimeMessage*)>& each)
{
    initialiseGMime();
    auto messages = openMessages(fileURL);
    if (!messages)
        return;
    GPtr<GMimeParser> parser(g_mime_parser_new_with_stream(messages->stream.get()));
    g_mime_parser_set_format(parser.get(), messages->mbox ? GMIME_FORMAT_MBOX : GMIME_FORMAT_MESSAGE);
    do {
        GPtr<GMimeMessage> message(g_mime_parser_construct_message(parser.get(), nullptr));
        if (!message) {
            LogFunc(fileURL + " is no mail message, or its messages end early");
            return;
        }
        if (!each(message.get()))
            return;
    } while (messages->mbox && !g_mime_parser_eos(parser.get()));
}

// The words still to be found, lowered; `found` removes those a text holds.
struct RemainingWords {
    explicit RemainingWords(const std::vector<std::string>& words)
    {
        for (const auto& word : words)
            remaining.push_back(lowercased(word));
    }
    void found(std::string_view text)
    {
        const std::string lowered = lowercased(text);
        std::erase_if(remaining, [&](const std::string& word) { return lowered.find(word) != std::string::npos; });
    }
    std::vector<std::string> remaining;
};

} // namespace

std::optional<emlxParse> emlxParse::load(const std::string& fileURL, bool onlyLoadHeaders)
{
    std::optional<emlxParse> loaded;
    forEachMessage(fileURL, [&](GMimeMessage* message) {
        auto header = headerOf(message);
        if (!header)
            return false;
        std::vector<std::string> texts;
        visitMessage(fileURL, message, onlyLoadHeaders, [&](std::string text) {
            texts.push_back(std::move(text));
            return true;
        });
        loaded = emlxParse(fileURL, std::move(*header), std::move(texts));
        return false;
    });
    return loaded;
}

bool emlxParse::fileContainsWords(const std::string& fileURL, const std::vector<std::string>& words)
{
    bool contains = false;
    forEachMessage(fileURL, [&](GMimeMessage* message) {
        if (!headerOf(message))
            return true; // a message without a subject is never found
        RemainingWords words_(words);
        visitMessage(fileURL, message, false, [&](std::string text) {
            words_.found(text);
            return !words_.remaining.empty();
        });
        contains = words_.remaining.empty();
        return !contains;
    });
    return contains;
}

bool emlxParse::search(const std::vector<std::string>& forWords) const
{
    if (textContent_.empty())
        return false;
    RemainingWords words(forWords);
    for (const auto& text : textContent_) {
        if (words.remaining.empty())
            break;
        words.found(text);
    }
    return words.remaining.empty();
}

} // namespace tarnivo
