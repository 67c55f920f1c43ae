#include "core/StringUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <thread>
#include <unicode/locid.h>

namespace tarnivo {

TEST(StringUtils, DropPrefixAndSuffix)
{
    struct Case {
        const char* text;
        const char* affix;
        const char* withoutPrefix;
        const char* withoutSuffix;
    };
    const Case cases[] = {
        {"Preferences.cpp", "", "Preferences.cpp", "Preferences.cpp"},
        {"Preferences.cpp", ".cpp", "Preferences.cpp", "Preferences"},
        {"ab", "abc", "ab", "ab"},
        {".cpp", ".cpp", "", ""},
        // canonical equivalence: precomposed é in the text, e + combining acute in the affix
        {"\xC3\xA9t\xC3\xA9", "e\xCC\x81", "t\xC3\xA9", "\xC3\xA9t"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dropPrefix(c.text, c.affix), c.withoutPrefix) << c.text << " / " << c.affix;
        EXPECT_EQ(dropSuffix(c.text, c.affix), c.withoutSuffix) << c.text << " / " << c.affix;
    }
}

TEST(StringUtils, HexDigitValues)
{
    const std::pair<char, int> cases[] = {{'0', 0}, {'9', 9}, {'a', 10}, {'f', 15}, {'A', 10}, {'F', 15},
                                          {'/', -1}, {':', -1}, {'@', -1}, {'G', -1}, {'`', -1}, {'g', -1},
                                          {'\0', -1}, {'\xC3', -1}};
    for (auto [c, value] : cases)
        EXPECT_EQ(hexDigitValue(c), value) << int(c);
}

TEST(StringUtils, ScalarsAndASCII)
{
    struct Case {
        std::string_view text;
        std::size_t at;
        std::int32_t scalar; // negative for a bad sequence
        std::size_t after;
    };
    const Case cases[] = {
        {"abc", 1, 'b', 2},
        {"\xC3\xA9t\xC3\xA9", 0, 0xE9, 2},
        {"x\xF0\x9F\x98\x80", 1, 0x1F600, 5},
        {"\xFFz", 0, -1, 1},    // a bad byte is one scalar of its own
        {"\xE2\x84", 0, -1, 2}, // a cut-off sequence too
    };
    for (const auto& c : cases) {
        const auto [scalar, after] = scalarAt(c.text, c.at);
        EXPECT_EQ(scalar < 0 ? -1 : scalar, c.scalar) << c.text;
        EXPECT_EQ(after, c.after) << c.text;
    }
    EXPECT_TRUE(isASCII("Report 2024.txt"));
    EXPECT_TRUE(isASCII(""));
    EXPECT_FALSE(isASCII("caf\xC3\xA9"));
    // Long texts are tested in blocks: one byte above 0x7F anywhere, and nothing else, is seen.
    for (const std::size_t length : {1, 15, 16, 63, 64, 65, 130}) {
        const std::string plain(length, 'a');
        EXPECT_TRUE(isASCII(plain)) << length;
        for (std::size_t at = 0; at < length; ++at) {
            std::string text = plain;
            text[at] = '\x80';
            EXPECT_FALSE(isASCII(text)) << length << " at " << at;
        }
    }
    // Line feeds are counted sixteen bytes at a time and then one at a time.
    EXPECT_EQ(byteCount("", '\n'), 0u);
    std::string lines;
    for (int i = 0; i < 70; ++i)
        lines += i % 3 ? "ab\n" : "c";
    EXPECT_EQ(byteCount(lines, '\n'), std::size_t(std::count(lines.begin(), lines.end(), '\n')));
    EXPECT_EQ(byteCount(std::string(40, '\n') + "x", '\n'), 40u);
    EXPECT_EQ(byteCount(std::string(255 * 16 * 2 + 7, '\n'), '\n'), 255u * 16 * 2 + 7); // past a lane's 255
    EXPECT_EQ(asciiLowered('Q'), 'q');
    EXPECT_EQ(asciiLowered('@'), '@');
    EXPECT_EQ(asciiLowered('\xC3'), '\xC3');
}

TEST(StringUtils, DecimalIntegers)
{
    const std::vector<std::pair<std::string, std::optional<std::int64_t>>> cases = {
        {"42", 42},
        {"+42", 42},
        {"-42", -42},
        {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"9223372036854775808", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"+-5", std::nullopt},
        {" 5", std::nullopt},
        {"5x", std::nullopt},
        {"1.5", std::nullopt},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(decimalInteger(text), value) << text;
}

TEST(StringUtils, GraphemesAndOffsets)
{
    // "e" + combining acute, a flag (two regional indicators), "x"
    const std::string text = "e\xCC\x81\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA"
                             "x";
    EXPECT_EQ(graphemeCount(text), 3u);
    EXPECT_EQ(graphemeBoundaries(text), (std::vector<std::size_t>{0, 3, 11, 12}));
    EXPECT_EQ(graphemeCount(""), 0u);
    EXPECT_EQ(graphemeBoundaries(""), (std::vector<std::size_t>{0}));
    // ASCII is counted without ICU, by the same rule as the boundaries ICU finds.
    for (const std::string ascii : {"a\r\nb", "\r\r\n\n", "\n\r", "x\r", "\r\n\r\n", "tab\there 1,2"})
        EXPECT_EQ(graphemeCount(ascii), graphemeBoundaries(ascii).size() - 1) << ascii;
    // Bad bytes count as one character each and keep the offsets in step.
    EXPECT_EQ(graphemeBoundaries("a\xFF"
                                 "b"),
              (std::vector<std::size_t>{0, 1, 2, 3}));
    EXPECT_EQ(graphemeBoundaries("\xE2\x82"
                                 "x\xC3\xA9"),
              (std::vector<std::size_t>{0, 2, 3, 5}));

    EXPECT_EQ(utf16OffsetFromUtf8(text, 3), 2u);  // e + U+0301
    EXPECT_EQ(utf16OffsetFromUtf8(text, 7), 4u);  // after the first indicator (a surrogate pair)
    EXPECT_EQ(utf16OffsetFromUtf8(text, 5), 2u);  // inside a sequence: its start
    EXPECT_EQ(utf16OffsetFromUtf8(text, 99), 7u); // clamped
    EXPECT_EQ(utf8OffsetFromUtf16(text, 4), 7u);
    EXPECT_EQ(utf8OffsetFromUtf16(text, 3), 3u); // inside a surrogate pair: its start
    EXPECT_EQ(utf8OffsetFromUtf16(text, 99), text.size());
    EXPECT_EQ(fromUtf16(toUtf16(text)), text);
}

TEST(StringUtils, Folding)
{
    EXPECT_EQ(foldCase("Stra\xC3\x9F"
                       "E"),
              "strasse");
    EXPECT_EQ(foldDiacriticsAndWidth("\xEF\xBC\xA3"
                                     "af\xC3\xA9"),
              "Cafe");                                                 // full-width C, é
    EXPECT_EQ(foldDiacriticsAndWidth("\xEF\xAC\x81"), "\xEF\xAC\x81"); // the ligature fi stays
    EXPECT_EQ(foldDiacriticsAndWidth("\xC3\x85ngstr\xC3\xB6m"), "Angstrom");
    EXPECT_TRUE(canonicallyEqual("\xC3\xA9", "e\xCC\x81"));
    EXPECT_FALSE(canonicallyEqual("\xC3\xA9", "e"));
    EXPECT_EQ(nfd("\xC3\xA9"), "e\xCC\x81");
    EXPECT_EQ(nfc("e\xCC\x81"), "\xC3\xA9");
}

TEST(StringUtils, StripSimpleReplaceAndUtf8)
{
    const std::vector<CharacterSet> sets{CharacterSet::punctuation, CharacterSet::whitespacesAndNewlines};
    EXPECT_EQ(strippingCharactersIn(".jpg ", sets), "jpg");
    EXPECT_EQ(strippingCharactersIn("", sets), "");
    EXPECT_EQ(strippingCharactersIn(".jpg ", {}), ".jpg ");
    EXPECT_EQ(strippingCharactersIn("a\xC2\xA0-\nb", sets), "ab"); // no-break space, newline

    EXPECT_EQ(simpleReplace("a<b&c", {{"&", "&amp;"}, {"<", "&lt;"}}), "a&lt;b&amp;c");
    EXPECT_EQ(simpleReplace("aaa", {{"aa", "b"}}), "ba");
    EXPECT_EQ(simpleReplace("abc", {{"", "x"}}), "abc");
    EXPECT_EQ(simpleReplace("abc", {}), "abc");

    EXPECT_EQ(utf8Data("ok \xC3\xA9"), "ok \xC3\xA9");
    EXPECT_EQ(utf8Data("bad \xFF"), std::nullopt);
    EXPECT_EQ(utf8Data("\xED\xA0\x80"), std::nullopt); // an encoded surrogate
    EXPECT_TRUE(isUTF8("ok \xC3\xA9"));
    EXPECT_FALSE(isUTF8("ok \xC3")); // cut short
}

TEST(StringUtils, LocalizedSortAndDecimal)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_US"), status);
    EXPECT_EQ(localizedSort({"file10", "File2", "file1", "\xC3\xA9t\xC3\xA9", "ete"}),
              (std::vector<std::string>{"ete", "\xC3\xA9t\xC3\xA9", "file1", "File2", "file10"}));
    EXPECT_EQ(localizedCompare("ABC", "abc"), 0);
    EXPECT_EQ(decimal(1234567), "1,234,567");
    EXPECT_EQ(decimal(-12), "-12");
    // A session without a locale still groups.
    icu::Locale::setDefault(icu::Locale("en_US_POSIX"), status);
    EXPECT_EQ(decimal(176445), "176,445");
    icu::Locale::setDefault(icu::Locale("en_US"), status);
}

TEST(StringUtils, CollationKeysOrderAsTheirCollator)
{
    // Collators are made per thread from the default locale of the moment; each locale gets a fresh thread.
    for (const char* localeName : {"en_US", "en_US_POSIX"}) {
        SCOPED_TRACE(localeName);
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale(localeName), status);
        std::thread([] {
            const std::vector<std::pair<std::string, std::string>> pairs = {
                {"file2", "file10"}, {"alpha", "Zeta"}, {"ABC", "abc"}, {"ete", "\xC3\xA9t\xC3\xA9"}, {"b", "a"}};
            auto sign = [](int v) { return (v > 0) - (v < 0); };
            for (const auto& [a, b] : pairs) {
                SCOPED_TRACE(a + " / " + b);
                const int byKey = sign(collationKey(a).compare(collationKey(b)));
                EXPECT_EQ(byKey, sign(localizedCompare(a, b)));
            }
            EXPECT_LT(collationKey("alpha"), collationKey("Zeta"));
            EXPECT_LT(collationKey("file2"), collationKey("file10"));
            // Without numbers by value, and still without letter case.
            EXPECT_LT(collationKey("file10", CollationOrder::caseInsensitive),
                      collationKey("file2", CollationOrder::caseInsensitive));
            EXPECT_EQ(collationKey("Red,work", CollationOrder::caseInsensitive),
                      collationKey("red,Work", CollationOrder::caseInsensitive));
            // Lists keep a key a row: no room is kept beyond the key.
            const std::string kept = collationKey("Quarterly report for the board, final.pdf");
            EXPECT_LT(kept.capacity(), kept.size() + 16);
        }).join();
    }
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_US"), status);
}

TEST(StringUtils, TrimsWhitespaceAndNewlinesAtBothEndsOnly)
{
    struct Case {
        const char* text;
        const char* trimmed;
    };
    for (auto [text, trimmed] : {Case{"  a b \n", "a b"}, Case{"\t\r\n ", ""}, Case{"\u3000x\u00a0", "x"},
                                 Case{"x", "x"}, Case{"", ""}, Case{" \xff ", "\xff"}})
        EXPECT_EQ(trimmingCharactersIn(text, CharacterSet::whitespacesAndNewlines), trimmed) << text;
}

TEST(StringUtils, AsciiLoweredIntoLowersOnlyAToZAndRefusesOtherText)
{
    const std::pair<std::string_view, std::optional<std::string_view>> cases[] = {
        {"", ""},
        {"ABC", "abc"},
        // Eight bytes at a time and a tail; the bytes beside "A" and "Z" stay.
        {"@AZ[`az{ Hello_WORLD.TXT", "@az[`az{ hello_world.txt"},
        {"Caf\xC3\xA9", std::nullopt},
        {"ABCDEFGHIJ\xC3\xA9", std::nullopt},
    };
    for (const auto& [text, lowered] : cases) {
        std::string out(text.size(), '\0');
        const bool ascii = asciiLoweredInto(text, out.data());
        EXPECT_EQ(ascii, lowered.has_value()) << text;
        if (ascii && lowered) {
            EXPECT_EQ(out, *lowered) << text;
        }
    }
}

} // namespace tarnivo
