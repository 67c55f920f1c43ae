/*
 * Turns file paths into series by comparing the words of their names. Each path becomes a File
 * whose name is split into words, and only files with an episode marker go on. Their remaining
 * words are compared pairwise, letter by letter; a pair that scores high enough forms or joins a
 * group titled by the words that match fully. A second pass merges groups whose title words are
 * nearly alike.
 */
#include "network/media/URLGroupingMagic.h"

#include "core/StringUtils.h"
#include "network/media/MediaItems.h"
#include "network/media/MediaNames.h"

namespace tarnivo {

namespace {

bool isSeparator(std::string_view character)
{
    return startsWithPunctuation(character) || startsWithWhiteSpace(character);
}

// The platform's plain integer parse: an optional sign, then ASCII digits only.
bool parsesAsInteger(const std::string& text)
{
    // A sign alone is not a number: the index then equals the size and the test below returns
    // false, as it does for empty text.
    std::size_t i = (!text.empty() && (text[0] == '+' || text[0] == '-')) ? 1 : 0;
    if (i == text.size())
        return false;
    for (; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    return true;
}

} // namespace

std::vector<std::string> splitBy(const std::string& text, std::size_t n)
{
    std::vector<std::string> pieces;
    const auto bounds = graphemeBoundaries(text);
    // The boundaries include the end of the text, so there is one more of them than characters.
    // "abcde" with n = 2 has six and gives "ab", "cd", "e". n must be at least 1, or the index
    // would not advance.
    for (std::size_t i = 0; i + 1 < bounds.size(); i += n) {
        const std::size_t end = std::min(i + n, bounds.size() - 1);
        pieces.push_back(text.substr(bounds[i], bounds[end] - bounds[i]));
    }
    return pieces;
}

Word::Word(std::string text) : rawValue(std::move(text))
{
    for (const auto& piece : splitBy(rawValue, 1))
        letters.push_back(nameLowercased(piece));
}

// Accepts two forms by exact length, such as "E05" and "S01E02". The letters are already
// lower-cased, so the case in the file name does not matter.
bool Word::isTVEpisode() const
{
    const auto& l = letters;
    if (l.size() == 3)
        return l[0] == "e" && parsesAsInteger(l[1] + l[2]);
    if (l.size() == 6)
        return l[0] == "s" && l[3] == "e" && parsesAsInteger(l[1] + l[2]) && parsesAsInteger(l[4] + l[5]);
    return false;
}

bool Word::shouldIgnore() const
{
    static const std::set<std::string> technical{"720p", "1080p", "HDTV", "h264", "x264", "x265", "HEVC", "XviD"};
    // The technical names are matched against the word as written, so "HDTV" is ignored but "hdtv"
    // is not.
    return isTVEpisode() || technical.contains(rawValue);
}

FuzzyWordCompareResult Word::fuzzyCompare(const Word& other) const
{
    FuzzyWordCompareResult result{*this, other, 0, {}};
    int matches = 0;
    for (std::size_t i = 0; i < letters.size() && i < other.letters.size(); ++i) {
        const int equal = letters[i] == other.letters[i] ? 1 : 0;
        matches += equal;
        result.elementInfo.push_back(equal);
    }
    // Letters are compared by position and the count is divided by this word's length alone, so
    // the order of the operands matters: "lost" against "lostly" gives 4/4 = 1, the reverse 4/6.
    result.value = letters.empty() ? 0 : static_cast<double>(matches) / static_cast<double>(letters.size());
    return result;
}

FuzzySentenceCompareResult fuzzySentenceCompare(const std::vector<Word>& a, const std::vector<Word>& b)
{
    FuzzySentenceCompareResult sentence;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (i >= b.size()) {
            // The placeholder has an empty word, so it adds no letters to the total in value(),
            // though it still counts as one of the results.
            sentence.wordResults.push_back(FuzzyWordCompareResult::notAMatch());
            continue;
        }
        auto best = a[i].fuzzyCompare(b[i]);
        const auto consider = [&](std::size_t j) {
            auto candidate = a[i].fuzzyCompare(b[j]);
            // Trying the neighbouring positions tolerates one inserted or missing word. The strict
            // comparison keeps the word at the same position on a tie.
            if (candidate.value > best.value)
                best = std::move(candidate);
        };
        if (i > 0)
            consider(i - 1);
        if (i + 1 < b.size())
            consider(i + 1);
        sentence.wordResults.push_back(std::move(best));
    }
    return sentence;
}

// Adds the share of letters held by each word that scored above one half, with extra weight for
// the start of the sentence. The factor multiplies the running sum, so the result can pass 1:
// "Dark Matter" matched in full has shares 0.4 and 0.6, and gives 0.4 * 1.25 + 0.6 = 1.1.
double FuzzySentenceCompareResult::value() const
{
    std::size_t totalLetters = 0;
    for (const auto& r : wordResults)
        totalLetters += r.a.letters.size();
    if (totalLetters == 0)
        return 0;
    const std::size_t boosted = wordResults.size() / 5;
    double sum = 0;
    for (std::size_t i = 0; i < wordResults.size(); ++i) {
        const auto& r = wordResults[i];
        if (r.value <= 0.5)
            continue;
        sum += static_cast<double>(r.a.letters.size()) / static_cast<double>(totalLetters);
        if (i <= boosted)
            sum *= 1.25;
    }
    return sum;
}

std::vector<Word> FuzzySentenceCompareResult::significantWords() const
{
    std::vector<Word> words;
    for (const auto& r : wordResults)
        if (r.value >= 1.0)
            words.push_back(r.a);
    return words;
}

File::File(std::filesystem::path url) : url(std::move(url))
{
    // Reads the member, because the parameter of the same name has been moved from.
    fileName = lastPathComponent(this->url);
    const auto dot = fileName.rfind('.');
    // A dot at the very start is not taken for an extension, so ".hidden" keeps its name;
    // "a.b.mkv" becomes "a.b".
    if (dot != std::string::npos && dot > 0)
        fileName.resize(dot);
    for (auto& word : wordsIn(fileName))
        words.emplace_back(std::move(word));
}

std::vector<std::string> File::wordsIn(const std::string& name)
{
    std::vector<std::string> words;
    std::string current;
    for (const auto& character : characters(name)) {
        if (isSeparator(character)) {
            if (!current.empty())
                words.push_back(std::move(current));
            // Needed after the move, which leaves the string in an unspecified state. Runs of
            // separators add no empty words, since only non-empty text is pushed.
            current.clear();
        } else {
            current += character;
        }
    }
    if (!current.empty())
        words.push_back(std::move(current));
    return words;
}

bool File::isTVEpisode() const
{
    for (const auto& word : words)
        if (word.isTVEpisode())
            return true;
    return false;
}

// Keeps words of four characters or more, which also drops short episode markers such as "E05".
std::vector<Word> File::removeUnwantedWord(const std::vector<Word>& words)
{
    std::vector<Word> kept;
    for (const auto& word : words)
        if (word.letters.size() > 3)
            kept.push_back(word);
    return kept;
}

std::vector<Word> File::compareWords() const
{
    std::vector<Word> kept;
    for (auto& word : removeUnwantedWord(words))
        if (!word.shouldIgnore())
            kept.push_back(std::move(word));
    return kept;
}

void Group::add(const File& file, const FuzzySentenceCompareResult& why)
{
    contents.insert(file);
    reasons[file].push_back(why);
}

std::vector<Group> URLGroupingMagic::group() const
{
    std::vector<File> episodes;
    for (const auto& url : urls) {
        File file(url);
        if (file.isTVEpisode())
            episodes.push_back(std::move(file));
    }
    // The filtered words are prepared once per file, because the loops below visit every pair in
    // both orders. Both lists share the same index.
    std::vector<std::vector<Word>> compared;
    compared.reserve(episodes.size());
    for (const auto& file : episodes)
        compared.push_back(file.compareWords());

    std::map<std::string, Group> groups;
    for (std::size_t f = 0; f < episodes.size(); ++f) {
        for (std::size_t g = 0; g < episodes.size(); ++g) {
            // Skips the file itself and any other file with the same name, such as a copy in
            // another folder.
            if (episodes[g].fileName == episodes[f].fileName)
                continue;
            const auto r = fuzzySentenceCompare(compared[f], compared[g]);
            if (!(r.value() > 0.75))
                continue;
            const auto significant = r.significantWords();
            std::string title;
            for (const auto& word : significant)
                title += (title.empty() ? "" : " ") + word.rawValue;
            // A pair can score above the limit through partial matches alone; without one fully
            // matching word there is no title to group under.
            if (title.empty())
                continue;
            const auto found = groups.find(title);
            if (found == groups.end()) {
                Group made{title, significant, {}, {}};
                made.add(episodes[f], r);
                made.add(episodes[g], r);
                groups.emplace(title, std::move(made));
            } else {
                found->second.add(episodes[g], r);
            }
        }
    }

    // The loops walk copies because the body assigns to and erases from the live map, which would
    // invalidate an iterator to an erased entry.
    const auto outer = groups;
    for (const auto& [titleA, a] : outer) {
        Group merged = a;
        const auto inner = groups;
        for (const auto& [titleB, b] : inner) {
            if (titleB == titleA)
                continue;
            if (!(fuzzySentenceCompare(a.words, b.words).value() > 0.85))
                continue;
            merged.contents.insert(b.contents.begin(), b.contents.end());
            groups[titleA] = merged;
            groups.erase(titleB);
        }
    }
    std::vector<Group> result;
    for (auto& [title, group] : groups)
        result.push_back(std::move(group));
    return result;
}

} // namespace tarnivo
