/*
 * Builds the rows of a result list and the texts they show. A row is made from a search result,
 * from a path on disk, or from an item found inside a file; each of these constructors fills a
 * Parts in a lambda and delegates to one common constructor. What can change later lives in an
 * immutable snapshot: state() hands out the current one, and a setter copies the values, edits the
 * copy and publishes it through changed(). Styled names start from displayName(), get a run for
 * each highlighted word that matches, and last a strike-through when the state asks for it.
 */
#include "results/UINode.h"

#include "query/CommandRoles.h"

#include "core/ByteCountFormatter.h"
#include "core/MyEnvironment.h"
#include "core/Preferences.h"
#include "core/StringUtils.h"
#include "platform/fs/DirectoryIterator.h"
#include "platform/fs/FSUtilities.h"
#include "platform/fs/PathText.h"
#include "query/CommandRoles.h"
#include "query/QueryContainer.h"
#include "query/UTIAssistant.h"
#include "results/QueryWindowEnvironment.h"
#include "results/UINodeIconCache.h"

#include <algorithm>
#include <filesystem>

namespace tarnivo {

namespace {

const char* const calculatingText = "Calculating\u2026";

// "/Volumes/Disk/a/b.txt" gives "Disk/a"; a folder elsewhere keeps its full path.
std::string displayPathOf(const std::string& path)
{
    std::string folder = deletingLastPathComponent(path);
    if (folder.starts_with("/Volumes/"))
        folder.erase(0, 9);
    return folder;
}

std::string displayInsideOf(const std::string& path)
{
    return lastPathComponent(deletingLastPathComponent(path));
}

// Decided by the extension alone, so the disk is not read here; callers must already know that the
// path is a directory.
UINode::Kind packageOrFolder(const std::string& path)
{
    return FSUtilities::shared().hasPackageExtension(path) ? UINode::Kind::package : UINode::Kind::folder;
}

// The status follows symbolic links, so a link to a directory counts as a folder or package. A
// path that is missing or cannot be read counts as a file.
UINode::Kind kindOfURL(const std::string& path)
{
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    return !error && std::filesystem::is_directory(status) ? packageOrFolder(path) : UINode::Kind::file;
}

// Only a folder is a "Folder": a file with items found inside is a file of its type, by its name or, when
// the name says nothing, its contents.
std::string kindText(UINode::Kind kind, const std::string& path)
{
    // A folder whose extension has a known kind takes that kind's text. Packages go the files' way
    // below.
    if (kind == UINode::Kind::folder)
        return UTIAssistant::shared().kindStringForExtension(pathExtension(path)).value_or("Folder");
    return UTIAssistant::shared().kindStringForFile(path);
}

std::shared_ptr<const QueryContainer> queryOfWindow(const EnvironmentWindow& window)
{
    // The locked pointer keeps the window alive during the lookup. A closed window and a window
    // without a query both give null.
    auto alive = window.lock();
    if (!alive)
        return nullptr;
    return MyEnvironment::get(alive.get(), QueryWindowEnvironment::currentQueryKey()).value_or(nullptr);
}

// A vector of words shared by the rows that mark them; the empty one is one for all.
UINode::Words sharedWords(std::vector<std::string> words)
{
    return words.empty() ? UINode::noWords() : std::make_shared<const std::vector<std::string>>(std::move(words));
}

} // namespace

// All that a row is built from, gathered before its members are initialised, since members such as
// fileURL and the dates are set in the initialiser list and need values that take several steps to
// work out.
struct UINode::Parts {
    std::optional<Uuid> replacedID;
    std::string fileURL;
    std::int64_t modificationDate = 0;
    std::int64_t creationDate = 0;
    std::int64_t lastAccessDate = 0;
    std::optional<SearchResult> suppliedSearchResult;
    Words words = noWords();
    bool caseSensitive = false;
    std::weak_ptr<UINode> parent;
    std::unique_ptr<const FoundItem> foundItem;
    std::shared_ptr<const CurrentContainer> container;
    ImageRef icon;
    EnvironmentWindow window;
    bool opensAsArchive = false;
    Changable state;
};

// `preview` tests the members `container` and `foundItem`, not `parts`, whose pointers are moved
// away by then. Members are initialised in the order of their declaration, so both must be
// declared before `preview`.
UINode::UINode(Parts parts)
    : replacedID(parts.replacedID), displayWordsToHighlightIsCaseSensitive_(parts.caseSensitive),
      kind_(parts.state.kind), opensAsArchive(parts.opensAsArchive), fileURL(std::move(parts.fileURL)),
      nodeCreated(Clock::shared()->now()),
      modificationDate(parts.modificationDate), creationDate(parts.creationDate),
      lastAccessDate(parts.lastAccessDate), suppliedSearchResult(*this, std::move(parts.suppliedSearchResult)),
      parent(std::move(parts.parent)), foundItem(std::move(parts.foundItem)), container(std::move(parts.container)),
      displayIcon16x(std::move(parts.icon)), environmentWindow(std::move(parts.window)),
      displayWordsToHighlight_(std::move(parts.words)),
      dynamic_(std::make_shared<const Changable>(std::move(parts.state))),
      preview(container && foundItem ? std::make_unique<PreviewExtraction>() : nullptr)
{
    // An empty list counts too: the name then ends in " (0)", while a result without a list leaves
    // the count at its initial value.
    const auto& result = suppliedSearchResult.stored;
    if (result && result->foundItems)
        foundItemCount = static_cast<std::int32_t>(result->foundItems->size());
}

UINode::Words UINode::noWords()
{
    // One vector for all rows without words, so such rows allocate none of their own and their
    // words pointer is not null.
    static const Words none = std::make_shared<const std::vector<std::string>>();
    return none;
}

std::optional<SearchResult> UINode::SuppliedSearchResult::value() const
{
    // The stored result has an empty path, because the constructor moved it into fileURL. The path
    // is put back in the copy, and the stored result stays without it.
    auto whole = read([](const std::optional<SearchResult>& r) { return r; });
    if (whole)
        whole->path = node.fileURL;
    return whole;
}

void UINode::setFoundItems(std::vector<FoundItem> items)
{
    // Counted before the move below, after which the size of `items` is unspecified. A row without
    // a supplied result ignores the call and keeps its count.
    const auto count = static_cast<std::int32_t>(items.size());
    suppliedSearchResult.access([&](std::optional<SearchResult>& r) {
        if (r) {
            r->foundItems = std::move(items);
            foundItemCount = count;
        }
    });
}

// `names` marks the row's own name, `content` the rows of what was found inside it. The
// SearchResult constructor dereferences `content` when there are found items, so words passed to
// it must not hold a null there.
UINode::QueryWords UINode::queryWordsOf(const EnvironmentWindow& window)
{
    QueryWords words;
    if (auto query = queryOfWindow(window)) {
        words.names = sharedWords(query->searchWordsHighlightStrings());
        words.caseSensitive = query->isCaseSensitive();
        // The cast gives null both when the query has no content command and when that command is
        // of another type; `content` then keeps its default.
        if (const auto* content =
                dynamic_cast<const ContentSearchingCommand*>(query->commandWithRole(CommandRole::contentSearch).get()))
            words.content = sharedWords(content->wordsToSearchFor());
    }
    return words;
}

// Looks up the window's query for this one row; the next constructor takes words already looked up
// and spares that work.
UINode::UINode(const SearchResult& searchResult, EnvironmentWindow environmentWindow)
    : UINode(searchResult, environmentWindow, queryWordsOf(environmentWindow))
{
}

UINode::UINode(SearchResult searchResult, EnvironmentWindow environmentWindow, const QueryWords& words)
    : UINode([&] {
          Parts p;
          // The row keeps the path once, as its fileURL.
          p.fileURL = std::move(searchResult.path);
          // A moved-from string has unspecified contents, so it is emptied explicitly before the
          // result is stored.
          searchResult.path.clear();
          p.window = environmentWindow;
          p.modificationDate = searchResult.modDate;
          p.creationDate = searchResult.creationDate;
          p.lastAccessDate = searchResult.lastAccessDate;
          Changable& s = p.state;
          s.totalSize = searchResult.size;
          // Absent tags mean not loaded yet, while an empty list means loaded and none, so the
          // flag is set just when a list came along.
          if (searchResult.tags) {
              s.tagNames = *searchResult.tags;
              s.hasLoadedTagNames = true;
          }
          p.words = words.names;
          p.caseSensitive = words.caseSensitive;
          // Being a directory wins over having found items, and such a row gets no children here.
          // An empty list of found items leaves a plain file.
          const bool hasFoundItems = searchResult.foundItems && !searchResult.foundItems->empty();
          s.kind = searchResult.isDirectory ? packageOrFolder(p.fileURL)
                   : hasFoundItems          ? Kind::fileWithFoundItems
                                            : Kind::file;
          s.displayKind = kindText(s.kind, p.fileURL);
          s.displayTotalSize = sizeText(s.totalSize);
          s.deleteFromResultsIfMissing = searchResult.checkToSeeIfItExists;
          s.tryCollectSummaryLines = searchResult.tryCollectSummaryLines;
          s.contentSearchResultsRank = searchResult.contentSearchResultsRank;
          p.icon = loadIcon16xPreferingExtension(p.fileURL, s.kind);
          // Tests for the plain file kind: a file with found items already has its children from
          // the search and is not opened as an archive.
          p.opensAsArchive = s.kind == Kind::file && namesBrowsableArchive(p.fileURL);
          if (s.kind == Kind::fileWithFoundItems) {
              // One archive shared by the rows of its members.
              if (ContainerBrowsers::canBrowse(p.fileURL))
                  p.container = CurrentContainer::open(p.fileURL);
              // This runs before the row itself exists, so there is no pointer to it yet and the
              // children are given a null parent.
              for (const FoundItem& item : *searchResult.foundItems)
                  s.children.push_back(
                      // The rows of what was found inside mark the words the content command looked for.
                      std::make_shared<UINode>(item, *words.content, p.fileURL, environmentWindow, nullptr, p.container));
          }
          // Moved last, because the kind, the state and the loop over the found items all read
          // `searchResult` first.
          p.suppliedSearchResult = std::move(searchResult);
          return p;
      }())
{
}

UINode::UINode(const std::string& url, const Ptr& parentNode, const Ptr& replacing,
               EnvironmentWindow environmentWindow, bool loadTrueIcon, std::vector<std::string> words)
    : UINode([&] {
          Parts p;
          p.fileURL = url;
          p.window = environmentWindow;
          // Just the id is kept, so the new row does not hold the replaced one in memory.
          if (replacing)
              p.replacedID = replacing->id;
          Changable& s = p.state;
          s.kind = kindOfURL(url);
          // If the attributes cannot be read, the row is still made, with size and dates at 0. A
          // directory's size also stays 0 and shows as "--" until setCalculatedFolderSize() gives
          // one.
          if (auto attributes = DirectoryIterator::attributesOfItem(url)) {
              if (!attributes->isDirectory)
                  s.totalSize = attributes->fileSize;
              p.modificationDate = attributes->modifyTime.tv_sec;
              p.creationDate = attributes->createTime.tv_sec;
              p.lastAccessDate = attributes->accessTime.tv_sec;
          }
          // The true icon is asked for by the file's path and redrawn at 16; if the source has
          // none, the row is left without an icon. The other branch goes through the
          // extension-first loader.
          if (loadTrueIcon) {
              auto cache = UINodeIconCache::shared();
              if (auto icon = cache->source().iconForFile(url))
                  p.icon = cache->source().redrawn(icon, 16);
          } else {
              p.icon = loadIcon16xPreferingExtension(url, s.kind);
          }
          p.opensAsArchive = s.kind == Kind::file && namesBrowsableArchive(url);
          s.displayKind = kindText(s.kind, url);
          s.displayTotalSize = sizeText(s.totalSize);
          p.words = sharedWords(std::move(words));
          p.parent = parentNode;
          return p;
      }())
{
}

// `url` is the file that holds the item, not a path of the item itself. That is why displayPath()
// and displayInside() are empty for these rows and the icon of a file item is looked up by its
// title.
UINode::UINode(const FoundItem& item, std::vector<std::string> wordsToHighlight, const std::string& url,
               EnvironmentWindow environmentWindow, const Ptr& parentNode,
               std::shared_ptr<const CurrentContainer> container)
    : UINode([&] {
          Parts p;
          p.fileURL = url;
          p.window = environmentWindow;
          p.modificationDate = item.modified;
          p.foundItem = std::make_unique<const FoundItem>(item);
          p.container = std::move(container);
          p.parent = parentNode;
          p.words = sharedWords(std::move(wordsToHighlight));
          if (item.type == FoundItem::Category::file) {
              p.icon = loadIcon16xPreferingExtension(item.title, Kind::file);
          } else if (auto icon = foundItemIcon(item.type, item.title)) {
              p.icon = UINodeIconCache::shared()->source().redrawn(icon, 16);
          }
          Changable& s = p.state;
          // Asks p.container, since the parameter `container` was moved from above and is null by
          // now. A directory item becomes a folder when there is a container to browse; without
          // one it stays a found item.
          s.kind = p.container && item.type == FoundItem::Category::directory ? Kind::folder : Kind::foundItem;
          // A folder inside an archive has no size of its own to calculate.
          s.hasCalculatedFolderSize = s.kind == Kind::folder;
          s.totalSize = item.size;
          s.displayTotalSize = sizeText(item.size);
          s.hasLoadedAdditionalDetails = true;
          return p;
      }())
{
}

bool UINode::sameIDs(const std::vector<Ptr>& a, const std::vector<Ptr>& b)
{
    // With both ends given, lists of different length compare unequal and neither is read past its
    // end. Order matters: the same rows in another order are not the same. No entry may be null.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const Ptr& x, const Ptr& y) { return x->id == y->id; });
}

// The lock covers just the copying of the pointer. The caller then reads one consistent set of
// values for as long as it holds the snapshot, and has to call again to see later changes.
std::shared_ptr<const UINode::Changable> UINode::state() const
{
    std::lock_guard hold(lock);
    return dynamic_;
}

// The new snapshot is built before the lock is taken. `next` is declared before `hold`, so the old
// snapshot it holds after the swap is released once the lock is gone. The kind is stored before
// the swap, because afterwards `next` is the old state.
void UINode::changed(Changable changes)
{
    auto next = std::make_shared<const Changable>(std::move(changes));
    std::lock_guard hold(lock);
    kind_.store(next->kind, std::memory_order_release);
    dynamic_.swap(next);
}

// An empty file and a folder not yet measured both read "--".
std::string UINode::sizeText(std::uint64_t bytes)
{
    return bytes == 0 ? "--" : byteCountFileText(bytes);
}

// changed() replaces the whole set, so each setter starts from the current values. Two setters on
// one row must not overlap, or the later store drops what the earlier one changed.
void UINode::setCalculatedFolderSize(std::uint64_t bytes)
{
    Changable changes = dynamic();
    changes.totalSize = bytes;
    changes.displayTotalSize = sizeText(bytes);
    changes.hasCalculatedFolderSize = true;
    changed(std::move(changes));
}

void UINode::markSizeCalculating()
{
    // Packages, files and folders already measured keep their text. totalSize is left alone, so
    // clearSizeCalculatingIfPending() can rebuild the text from it.
    Changable changes = dynamic();
    if (changes.kind != Kind::folder || changes.hasCalculatedFolderSize)
        return;
    changes.displayTotalSize = calculatingText;
    changed(std::move(changes));
}

void UINode::clearSizeCalculatingIfPending()
{
    // For a calculation that ended without a size: "Calculating…" goes back to the text of
    // totalSize, which is "--" for 0. Once a size has been set its text is already right, so
    // nothing is published.
    Changable changes = dynamic();
    if (changes.hasCalculatedFolderSize)
        return;
    changes.displayTotalSize = sizeText(changes.totalSize);
    changed(std::move(changes));
}

bool UINode::strikeThroughDisplayNameIfMissing() const
{
    return suppliedSearchResult.read(
        [](const std::optional<SearchResult>& r) { return r && r->strikeThroughDisplayNameIfMissing; });
}

std::string UINode::displayPath() const
{
    return foundItem ? std::string() : displayPathOf(fileURL);
}

std::string UINode::displayInside() const
{
    return foundItem ? std::string() : displayInsideOf(fileURL);
}

std::string UINode::displayName() const
{
    // A mail subject comes before a found item's title, and both come before the file name.
    // Holding `s` keeps the snapshot alive while the subject is copied.
    if (auto s = state(); s->mailHeader)
        return s->mailHeader->subject;
    if (foundItem)
        return foundItem->title;
    std::string name = lastPathComponent(fileURL);
    // Read once, so the test and the number shown agree. A negative count means no list of found
    // items; 3 turns "notes.zip" into "notes.zip (3)".
    if (const std::int64_t count = foundItemCount; count >= 0)
        name += " (" + std::to_string(count) + ")";
    return name;
}

// MARK: Styled names

namespace {

// The text folded for matching, one character at a time, with where each character's fold begins,
// so that a match in the folded text names whole characters of the original.
struct FoldedText {
    std::string folded;
    std::vector<std::size_t> foldedStarts;   // per character, and the end
    std::vector<std::size_t> originalBounds; // per character, and the end
};

// Diacritics and width are folded even in a case-sensitive search, so "resume" still matches
// "résumé" there. Name and word must both be folded here with the same flag, or their bytes cannot
// be compared.
std::string foldForMatching(std::string_view text, bool caseSensitive)
{
    std::string folded = foldDiacriticsAndWidth(text);
    return caseSensitive ? folded : foldCase(folded);
}

// For "Éa" without case, with É as one two-byte character, the fold is "ea", foldedStarts is {0,
// 1, 2} and originalBounds is {0, 2, 3}. The same index names the same character in both lists.
FoldedText foldByCharacter(std::string_view text, bool caseSensitive)
{
    FoldedText result;
    result.originalBounds = graphemeBoundaries(text);
    // Written as i + 1 < size(), since size() - 1 would wrap round on an empty list.
    for (std::size_t i = 0; i + 1 < result.originalBounds.size(); ++i) {
        result.foldedStarts.push_back(result.folded.size());
        const std::size_t from = result.originalBounds[i];
        result.folded += foldForMatching(text.substr(from, result.originalBounds[i + 1] - from), caseSensitive);
    }
    result.foldedStarts.push_back(result.folded.size());
    return result;
}

// The original byte range of the first match of `word` that starts and ends on character bounds.
std::optional<std::pair<std::size_t, std::size_t>> firstMatch(const FoldedText& name, const std::string& word)
{
    // A word can be non-empty and still fold to nothing; find() would then report a match at 0.
    if (word.empty())
        return std::nullopt;
    const auto& starts = name.foldedStarts;
    // Going on from at + 1 also tries matches that overlap a refused one. A match is refused when
    // it begins or ends inside the fold of one character, such as on the second letter of a
    // character that folds to two.
    for (std::size_t at = name.folded.find(word); at != std::string::npos; at = name.folded.find(word, at + 1)) {
        const std::size_t end = at + word.size();
        // A character that folds to nothing shares its start with the next one. With starts {0, 1,
        // 1, 2}, upper_bound takes a match at 1 to character 2, which holds the text, and
        // lower_bound ends a match of 0 to 1 at character 1, leaving the empty character out.
        auto first = std::upper_bound(starts.begin(), starts.end(), at);
        auto last = std::lower_bound(starts.begin(), starts.end(), end);
        if (first == starts.begin() || *(first - 1) != at || last == starts.end() || *last != end)
            continue;
        const std::size_t i = static_cast<std::size_t>(first - 1 - starts.begin());
        const std::size_t j = static_cast<std::size_t>(last - starts.begin());
        return std::pair{name.originalBounds[i], name.originalBounds[j]};
    }
    return std::nullopt;
}

} // namespace

StyledText UINode::plainDisplayNameAttributed(const std::string& displayName, const DefaultsStore& defaults)
{
    StyledText text;
    text.text = displayName;
    text.fontSize = static_cast<double>(Preferences::integer(Preferences::Keys::listTextSize, defaults));
    text.truncatesTail = true;
    return text;
}

StyledText UINode::attributedDisplayNameWithWordsHighlight(const std::string& displayName,
                                                            const std::vector<std::string>& wordsToHighlight,
                                                            bool caseSensitive, bool selected,
                                                            const DefaultsStore& defaults)
{
    StyledText text = plainDisplayNameAttributed(displayName, defaults);
    // The name is folded once for all words, and not at all when there is no word to look for.
    std::optional<FoldedText> folded;
    for (const std::string& word : wordsToHighlight) {
        if (word.empty())
            continue;
        if (!folded)
            folded = foldByCharacter(displayName, caseSensitive);
        // Each word marks its first match at most, and runs follow the order of the words, not
        // their place in the name: "report" and "big" in "Big Report" without case give location
        // 4, length 6, then location 0, length 3.
        if (auto range = firstMatch(*folded, foldForMatching(word, caseSensitive))) {
            StyledTextRun run;
            run.location = range->first;
            run.length = range->second - range->first;
            run.selectedTextBackground = true;
            run.underline = true;
            run.selectedTextForeground = selected;
            text.runs.push_back(run);
        }
    }
    return text;
}

void UINode::addMissingItemAttrs(StyledText& attributedString) const
{
    if (!state()->displayStrikeThroughText)
        return;
    // The location stays 0 and the length is the whole text in bytes. Added after the word runs,
    // it is painted over them.
    StyledTextRun run;
    run.length = attributedString.text.size();
    run.strikeThrough = true;
    attributedString.runs.push_back(run);
}

StyledText UINode::attributedName(bool selected, const DefaultsStore& defaults) const
{
    StyledText text = attributedDisplayNameWithWordsHighlight(displayName(), displayWordsToHighlight(),
                                                              displayWordsToHighlightIsCaseSensitive_, selected,
                                                              defaults);
    addMissingItemAttrs(text);
    return text;
}

StyledText UINode::displayNameAttributedUnselected(const DefaultsStore& defaults) const
{
    return attributedName(false, defaults);
}

StyledText UINode::displayNameAttributedSelected(const DefaultsStore& defaults) const
{
    return attributedName(true, defaults);
}

bool UINode::canHaveThumbnail(Kind kind, const std::string& fileURL)
{
    // A found item's fileURL names the file around it, so a thumbnail would show the wrong thing.
    // Packages and files with found items may have one.
    if (kind == Kind::folder || kind == Kind::foundItem)
        return false;
    // Asks the disk on each call. A broken link or a failed check counts as no file, without
    // throwing.
    std::error_code error;
    return std::filesystem::exists(fileURL, error);
}

} // namespace tarnivo
