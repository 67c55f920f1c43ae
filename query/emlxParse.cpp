#include "query/emlxParse.h"

#include "core/LogFunc.h"
#include "platform/html/HTMLText.h"
#include "platform/mail/MailMessages.h"
#include "query/TextSupport.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnivo {

namespace {

bool equalIgnoringASCIICase(std::string_view a, std::string_view b)
{
    return std::ranges::equal(
        a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

// The subject, sender and receiver of a header (the first field of each name), or nothing without a subject.
std::optional<emlxParse::Header> headerOf(MailMessages::HeaderFields fields)
{
    emlxParse::Header header;
    bool subject = false, from = false, to = false;
    for (auto& [name, value] : fields) {
        if (!subject && equalIgnoringASCIICase(name, "Subject"))
            subject = true, header.subject = value;
        else if (!from && equalIgnoringASCIICase(name, "From"))
            from = true, header.from = value;
        else if (!to && equalIgnoringASCIICase(name, "To"))
            to = true, header.to = value;
    }
    header.addFields = std::move(fields);
    if (header.subject.empty())
        return std::nullopt;
    return header;
}

// A reading that hands each message with a subject to `message` (its header, then its texts: the header
// values in order, then its text parts, HTML as its plain text), which answers whether its body is wanted.
class MessageTexts : public MailMessages::Visitor {
  public:
    using Next = MailMessages::Visitor::Next;
    virtual Next message(emlxParse::Header header) = 0;
    // One text of the current message; false ends its texts.
    virtual bool text(std::string text) = 0;

    Next header(MailMessages::HeaderFields fields) override
    {
        auto parsed = headerOf(std::move(fields));
        if (!parsed)
            return subjectMissing();
        return message(std::move(*parsed));
    }
    bool bodyText(std::string body, bool isHTML) override
    {
        // Without the HTML reader the markup is searched as it stands.
        if (isHTML)
            if (auto plain = HTMLText::plainText(body))
                return text(std::move(*plain));
        return text(std::move(body));
    }
    void passedOver(std::string why) override { LogFunc(why); }

  protected:
    virtual Next subjectMissing() = 0;
};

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
    // The file's first message alone.
    struct Loading final : MessageTexts {
        Loading(const std::string& fileURL, bool onlyHeaders) : fileURL(fileURL), onlyHeaders(onlyHeaders) {}
        Next message(Header parsed) override
        {
            for (const auto& field : parsed.addFields)
                texts.push_back(field.second);
            header = std::move(parsed);
            if (!onlyHeaders)
                return Next::body;
            keep();
            return Next::stop;
        }
        bool text(std::string text) override
        {
            texts.push_back(std::move(text));
            return true;
        }
        bool bodyEnded() override
        {
            keep();
            return false;
        }
        Next subjectMissing() override { return Next::stop; }
        void keep() { loaded = emlxParse(fileURL, std::move(header), std::move(texts)); }

        const std::string& fileURL;
        const bool onlyHeaders;
        Header header;
        std::vector<std::string> texts;
        std::optional<emlxParse> loaded;
    } loading(fileURL, onlyLoadHeaders);
    MailMessages::read(fileURL, loading);
    return std::move(loading.loaded);
}

bool emlxParse::fileContainsWords(const std::string& fileURL, const std::vector<std::string>& words)
{
    // Each message on its own, until one holds every word.
    struct Searching final : MessageTexts {
        explicit Searching(const std::vector<std::string>& words) : words(words), remaining(words) {}
        Next message(Header header) override
        {
            remaining = RemainingWords(words);
            for (const auto& field : header.addFields) {
                remaining.found(field.second);
                if (remaining.remaining.empty())
                    break;
            }
            if (remaining.remaining.empty()) {
                contains = true;
                return Next::stop;
            }
            return Next::body;
        }
        bool text(std::string text) override
        {
            remaining.found(text);
            return !remaining.remaining.empty();
        }
        bool bodyEnded() override
        {
            contains = remaining.remaining.empty();
            return !contains;
        }
        Next subjectMissing() override
        {
            return Next::nextMessage;
        } // a message without a subject is never found

        const std::vector<std::string>& words;
        RemainingWords remaining;
        bool contains = false;
    } searching(words);
    MailMessages::read(fileURL, searching);
    return searching.contains;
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
