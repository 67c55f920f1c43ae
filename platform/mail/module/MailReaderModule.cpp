#include "platform/mail/MailMessages.h"

#include <gmime/gmime.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

namespace {

using tarnivo::MailMessages::Visitor;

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

std::optional<MessageStream> openMessages(const std::string& path, Visitor& visitor)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        visitor.passedOver(path + " " + std::string(g_strerror(errno)));
        return std::nullopt;
    }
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

void read(const std::string& path, Visitor& visitor)
{
    initialiseGMime();
    auto messages = openMessages(path, visitor);
    if (!messages)
        return;
    GPtr<GMimeParser> parser(g_mime_parser_new_with_stream(messages->stream.get()));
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
