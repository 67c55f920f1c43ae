#pragma once

// Series grouping for the media catalogue: finds the TV series among a list of file names by comparing
// their words, so that each series can be shown as a folder of its own.

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace tarnivo {

// One word of a file name: as written, and its characters (grapheme clusters) lower-cased.
struct Word {
    Word() = default;
    explicit Word(std::string text);
    std::string rawValue;
    std::vector<std::string> letters;
    bool isTVEpisode() const;
    bool shouldIgnore() const;
    struct FuzzyWordCompareResult fuzzyCompare(const Word& other) const;
    auto operator<=>(const Word&) const = default;
};

struct FuzzyWordCompareResult {
    Word a;
    Word b;
    double value = 0;
    std::vector<int> elementInfo;
    static FuzzyWordCompareResult notAMatch() { return {}; }
};

struct FuzzySentenceCompareResult {
    std::vector<FuzzyWordCompareResult> wordResults;
    double value() const;
    std::vector<Word> significantWords() const;
};

FuzzySentenceCompareResult fuzzySentenceCompare(const std::vector<Word>& a, const std::vector<Word>& b);

// The text cut into pieces of n characters, the last possibly shorter.
std::vector<std::string> splitBy(const std::string& text, std::size_t n);

struct File {
    explicit File(std::filesystem::path url);
    std::filesystem::path url;
    std::string fileName;
    std::vector<Word> words;
    bool isTVEpisode() const;
    std::vector<Word> compareWords() const;
    static std::vector<std::string> wordsIn(const std::string& name);
    static std::vector<Word> removeUnwantedWord(const std::vector<Word>& words);
    auto operator<=>(const File&) const = default;
};

// One series: its title, the words that make it, its members and why each joined.
struct Group {
    std::string title;
    std::vector<Word> words;
    std::set<File> contents;
    std::map<File, std::vector<FuzzySentenceCompareResult>> reasons;
    void add(const File& file, const FuzzySentenceCompareResult& why);
};

// Finds series among file names: episode files whose other words agree closely, named after the
// words that agree exactly, near names merged. Reads only the paths' text.
class URLGroupingMagic {
  public:
    explicit URLGroupingMagic(std::vector<std::filesystem::path> urls) : urls(std::move(urls)) {}
    std::vector<Group> group() const;

  private:
    std::vector<std::filesystem::path> urls;
};

} // namespace tarnivo
