/*
 * Turns RTF source into UTF-8 text in one forward pass. Parser::run() walks the input character by
 * character, keeps a stack of group states and hands what follows a backslash to controlWord(),
 * which passes anything but a letter on to controlSymbol(). Code-page bytes are collected and
 * converted later by flushBytes(). That flush has to run before other text is written to the
 * output and before the code page changes, or text would come out in the wrong order or as the
 * wrong characters.
 */
#include "content/RTFReader.h"

#include "core/StringUtils.h"

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

#include <unicode/ucnv.h>
#include <unicode/unistr.h>

namespace tarnivo {

namespace {

// Destinations whose text is not part of the document's body.
const std::set<std::string_view>& skippedDestinations()
{
    // Names match in full and by case, and controlWord() looks them up only for the first word of
    // a group. Groups marked with \* need no entry, since controlSymbol() skips those whatever
    // word follows.
    static const std::set<std::string_view> names{
        "fonttbl",   "colortbl",  "stylesheet", "info",      "pict",       "object",   "themedata",
        "datastore", "xmlnstbl",  "listtable",  "listoverridetable",       "rsidtbl",  "generator",
        "filetbl",   "revtbl",    "latentstyles", "colorschememapping",    "fldinst",  "header",
        "footer",    "headerl",   "headerr",    "headerf",   "footerl",    "footerr",  "footerf",
        "bkmkstart", "bkmkend",   "nonshppict", "blipuid",   "mmathPr",    "wgrffmtfilter", "pgdsctbl"};
    return names;
}

// Owns one ICU converter. The pointer is null when ICU cannot open the name, which flushBytes()
// checks before use.
struct Converter {
    UConverter* converter = nullptr;
    explicit Converter(const std::string& name)
    {
        UErrorCode status = U_ZERO_ERROR;
        converter = ucnv_open(name.c_str(), &status);
        if (U_FAILURE(status))
            converter = nullptr;
    }
    ~Converter()
    {
        if (converter)
            ucnv_close(converter);
    }
};

// Spells an \ansicpg number as a converter name: 850 gives "ibm-850", 932 gives "windows-31j", and
// a number without a case of its own, such as 1251, gives "windows-1251". The name is not checked
// here; flushBytes() falls back when ICU does not know it.
std::string codePageName(int codePage)
{
    switch (codePage) {
    case 10000:
        return "macintosh";
    case 437:
    case 850:
    case 852:
    case 866:
        return "ibm-" + std::to_string(codePage);
    case 932:
        return "windows-31j";
    case 936:
        return "gbk";
    case 949:
        return "windows-949";
    case 950:
        return "windows-950";
    default:
        return "windows-" + std::to_string(codePage);
    }
}

// State that ends with its group: run() saves a copy at "{" and restores it at "}". The code page
// is not part of it, so a change of code page outlasts the group it stands in.
struct Group {
    bool skip = false;
    int unicodeSkip = 1;
};

// Good for one run(), since the position and the output are not reset. It only views the input,
// which must outlive it.
class Parser {
  public:
    explicit Parser(std::string_view rtf) : in(rtf) {}

    std::optional<std::string> run()
    {
        if (!in.starts_with("{\\rtf"))
            return std::nullopt;
        std::vector<Group> groups;
        Group current;
        while (pos < in.size()) {
            const char c = in[pos++];
            if (c == '{') {
                // At most maxNesting groups are open at once; one more gives up the whole
                // document, text already read included.
                if (groups.size() >= RTFReader::maxNesting)
                    return std::nullopt;
                // The inner group starts with the outer one's state, so `skip` reaches down into
                // groups nested in a skipped destination.
                groups.push_back(current);
                atGroupStart = true;
                continue;
            }
            if (c == '}') {
                flushBytes();
                // A "}" with no open group ends the reading, and the text so far is kept.
                if (groups.empty())
                    break;
                current = groups.back();
                groups.pop_back();
                atGroupStart = false;
                continue;
            }
            // True only for the first item after "{": this is what makes \header a destination
            // there and not later in the group.
            const bool groupStart = atGroupStart;
            atGroupStart = false;
            if (c == '\\') {
                controlWord(current, groupStart);
                continue;
            }
            // Line ends in the source only lay out the file. Tested before the fallback count,
            // they do not use it up.
            if (c == '\r' || c == '\n')
                continue;
            if (pendingSkip > 0) {
                --pendingSkip;
                continue;
            }
            if (!current.skip)
                appendByte(static_cast<unsigned char>(c));
        }
        // Also reached when the input ends inside open groups, so a truncated document still gives
        // its text.
        flushBytes();
        return out;
    }

  private:
    void controlWord(Group& current, bool groupStart)
    {
        if (pos >= in.size())
            return;
        const char c = in[pos];
        if (!isalpha(static_cast<unsigned char>(c))) {
            ++pos;
            controlSymbol(c, current);
            return;
        }
        const std::size_t start = pos;
        while (pos < in.size() && isalpha(static_cast<unsigned char>(in[pos])))
            ++pos;
        const std::string_view word = in.substr(start, pos - start);
        bool hasParameter = false;
        long parameter = 0;
        bool negative = false;
        if (pos < in.size() && in[pos] == '-') {
            negative = true;
            ++pos;
        }
        int digits = 0;
        while (pos < in.size() && isdigit(static_cast<unsigned char>(in[pos]))) {
            // Digits past the tenth do not count but are still consumed, so that they do not turn
            // up as text.
            if (digits++ < 10)
                parameter = parameter * 10 + (in[pos] - '0');
            hasParameter = true;
            ++pos;
        }
        if (negative)
            parameter = -parameter;
        // One space ends the word and belongs to it; a second one is text, so "\tab  x" gives a
        // tab, a space and x.
        if (pos < in.size() && in[pos] == ' ')
            ++pos;

        if (groupStart && skippedDestinations().contains(word)) {
            current.skip = true;
            return;
        }
        // Raw data may hold braces and backslashes, so it is jumped over by its length, in skipped
        // groups too. The end of the input bounds the jump, and a negative length counts as 0.
        if (word == "bin" && hasParameter) {
            flushBytes();
            pos = std::min(in.size(), pos + static_cast<std::size_t>(std::max(0L, parameter)));
            return;
        }
        // Bytes gathered so far are in the old code page and must be converted before it changes.
        // The next flush opens the new converter.
        if (word == "ansicpg" && hasParameter) {
            flushBytes();
            codePage = codePageName(static_cast<int>(parameter));
            converter.reset();
            return;
        }
        if (word == "mac" || word == "pc" || word == "pca") {
            flushBytes();
            codePage = word == "mac" ? "macintosh" : word == "pc" ? "ibm-437" : "ibm-850";
            converter.reset();
            return;
        }
        if (word == "uc" && hasParameter) {
            current.unicodeSkip = static_cast<int>(std::clamp(parameter, 0L, 16L));
            return;
        }
        if (word == "u" && hasParameter) {
            flushBytes();
            // The parameter is a signed 16-bit number, so units above 32767 come as negatives:
            // -3913 + 65536 = 61623, which is U+F0B7.
            long unit = parameter < 0 ? parameter + 65536 : parameter;
            if (!current.skip)
                appendUnit(static_cast<char16_t>(unit));
            pendingSkip = current.unicodeSkip;
            return;
        }
        // The words below only produce text. Those above are handled in skipped groups as well,
        // where binary data still has to be jumped.
        if (current.skip)
            return;
        static const std::vector<std::pair<std::string_view, std::string_view>> texts{
            {"par", "\n"},         {"line", "\n"},        {"sect", "\n"},         {"page", "\n"},
            {"row", "\n"},         {"tab", "\t"},         {"cell", "\t"},         {"emdash", "\u2014"},
            {"endash", "\u2013"},  {"bullet", "\u2022"},  {"lquote", "\u2018"},   {"rquote", "\u2019"},
            {"ldblquote", "\u201C"}, {"rdblquote", "\u201D"}, {"emspace", "\u2003"}, {"enspace", "\u2002"}};
        for (const auto& [name, text] : texts)
            if (word == name) {
                appendText(text);
                return;
            }
    }

    void controlSymbol(char c, Group& current)
    {
        if (c == '*') {
            current.skip = true;
            return;
        }
        // Two hex digits make one code-page byte: \'e9 is 14 * 16 + 9 = 233, an e with acute
        // accent in windows-1252. Bad digits are consumed without output.
        if (c == '\'') {
            if (pos + 2 > in.size())
                return;
            const int high = hexDigitValue(in[pos]);
            const int low = hexDigitValue(in[pos + 1]);
            pos += 2;
            if (high < 0 || low < 0)
                return;
            if (pendingSkip > 0) {
                --pendingSkip;
                return;
            }
            if (!current.skip)
                appendByte(static_cast<unsigned char>(high * 16 + low));
            return;
        }
        if (current.skip)
            return;
        switch (c) {
        case '\\':
        case '{':
        case '}':
            appendByte(static_cast<unsigned char>(c));
            break;
        case '~':
            appendText("\u00A0");
            break;
        case '_':
            appendText("\u2011");
            break;
        case '\n':
        case '\r':
            appendText("\n");
            break;
        case '\t':
            appendText("\t");
            break;
        default:
            break; // \- optional hyphen, \| and others carry no text
        }
    }


    // Bytes are gathered, not converted one at a time, because a character may take two: in code
    // page 932, \'82\'a0 is one kana.
    void appendByte(unsigned char b) { bytes.push_back(static_cast<char>(b)); }

    // Flushing first keeps this text behind the bytes read before it.
    void appendText(std::string_view utf8)
    {
        flushBytes();
        out += utf8;
    }

    void appendUnit(char16_t unit)
    {
        units.push_back(unit);
        // A lone high surrogate waits for its partner.
        if (unit >= 0xD800 && unit <= 0xDBFF)
            return;
        icu::UnicodeString(units.data(), static_cast<int32_t>(units.size())).toUTF8String(out);
        units.clear();
    }

    // Bytes of the document's code page become UTF-8 when text of another kind follows.
    void flushBytes()
    {
        if (!units.empty()) {
            icu::UnicodeString(units.data(), static_cast<int32_t>(units.size())).toUTF8String(out);
            units.clear();
        }
        if (bytes.empty())
            return;
        if (!converter)
            converter = std::make_unique<Converter>(codePage);
        // An unknown code page is read as windows-1252, and that converter stays in use until the
        // code page is set again.
        if (!converter->converter) {
            converter = std::make_unique<Converter>("windows-1252");
        }
        UErrorCode status = U_ZERO_ERROR;
        icu::UnicodeString text(bytes.data(), static_cast<int32_t>(bytes.size()), converter->converter, status);
        text.toUTF8String(out);
        bytes.clear();
    }

    std::string_view in;
    std::size_t pos = 0;
    bool atGroupStart = false;
    int pendingSkip = 0;
    std::string codePage = "windows-1252";
    std::unique_ptr<Converter> converter;
    std::string bytes;
    std::u16string units;
    std::string out;
};

} // namespace

std::optional<std::string> RTFReader::plainText(std::string_view rtf)
{
    return Parser(rtf).run();
}

} // namespace tarnivo
