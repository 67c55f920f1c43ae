#include "query/Soundex.h"

#include <gtest/gtest.h>

namespace tarnivo {
namespace {

TEST(Soundex, Codes)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Robert", "R163"},  {"Rupert", "R163"},   {"Ashcraft", "A261"},   {"Tymczak", "T522"},
        {"Pfister", "P236"}, {"Honeyman", "H555"}, {"Lee", "L000"},        {"Sawyer", "S600"},
        {"Jackson", "J250"}, {"ab", "A100"},       {"robert", "R163"},     {"ROBERT", "R163"},
        {"3com", "3250"},    {"émile", "É540"},    {"Washington", "W252"}, {"Washingtown", "W252"},
        {"smith", "S530"},   {"Smyth", "S530"},    {" \tLee\t ", "L000"},
    };
    for (const auto& [word, code] : cases)
        EXPECT_EQ(Soundex::value(word), code) << word;
}

TEST(Soundex, TooShortGivesEmpty)
{
    EXPECT_EQ(Soundex::value(""), "");
    EXPECT_EQ(Soundex::value("a"), "");
    EXPECT_EQ(Soundex::value("  a \t"), "");
}

TEST(Soundex, LineBreaksAreOrdinaryCharacters)
{
    // Not trimmed: the break is a non-letter and the word is long enough.
    EXPECT_EQ(Soundex::value("a\n"), "A000");
    EXPECT_EQ(Soundex::value("\nab"), "\n100");
}

} // namespace
} // namespace tarnivo
