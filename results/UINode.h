#pragma once

#include "core/Clock.h"
#include "core/DefaultsStore.h"
#include "core/Locked.h"
#include "core/Uuid.h"
#include "platform/tags/FileLabels.h"
#include "platform/tags/LabelTagManager.h"
#include "query/emlxParse.h"
#include "results/Column.h"
#include "results/IconSource.h"
#include "results/StyledText.h"
#include "protocol/ContainerBrowser.h"
#include "protocol/FoundItem.h"
#include "protocol/SearchResult.h"
#include "protocol/SharedOptional.h"

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tarnivo {

class QueryContainer;

// The kind of view that reports rows on screen (UINodeModel::VisualState).
enum class UINodeModelVisualState { list = 0, icons = 1 };

// The kinds of view a row has been checked for, a bit each: a vector of them made every row's state a
// size class larger.
class UINodeModelVisualStates {
  public:
    UINodeModelVisualStates() = default;
    UINodeModelVisualStates(std::initializer_list<UINodeModelVisualState> states)
    {
        for (const auto state : states)
            insert(state);
    }
    bool contains(UINodeModelVisualState state) const { return (bits_ & bit(state)) != 0; }
    void insert(UINodeModelVisualState state) { bits_ = static_cast<std::uint8_t>(bits_ | bit(state)); }
    bool operator==(const UINodeModelVisualStates&) const = default;

  private:
    static std::uint8_t bit(UINodeModelVisualState state)
    {
        return static_cast<std::uint8_t>(1u << static_cast<unsigned>(state));
    }
    std::uint8_t bits_ = 0;
};

// The window a row belongs to, by identity; its query is found through MyEnvironment.
using EnvironmentWindow = std::weak_ptr<void>;

// One row of a results view: a found file, folder or package, a file with items found inside it, or
// one such found item. Its display fields are fixed when it is built; what changes later (kind text,
// sizes, icons, tags, children, check flags) is one row state value, replaced whole by changed() on
// the main thread and read from any thread. Always held by a shared_ptr; equal exactly when the ids are.
// A window may hold a million rows: one lock guards what changes, and what only some rows have is
// held apart.
class UINode : public std::enable_shared_from_this<UINode> {
  public:
    using Ptr = std::shared_ptr<UINode>;

    enum class Kind : std::uint8_t { file, folder, fileWithFoundItems, foundItem, package };
    static bool isLeaf(Kind k) { return k == Kind::file || k == Kind::foundItem || k == Kind::package; }
    static bool isDirectoryKind(Kind k) { return k == Kind::folder || k == Kind::package; }
    static bool isFileSystemItem(Kind) { return true; }

    // The row state. Equal when every field is: images by object, children by node.
    struct Changable {
        std::string displayKind;
        ImageRef displayIcon256xLarge;
        ImageRef displayPreview;
        std::int64_t displayPreviewPixelSize = 0;
        SharedOptional<emlxParse::Header> mailHeader;
        std::vector<LabelColor> labelColors;
        std::vector<std::string> tagNames;
        std::vector<Ptr> children;
        std::int64_t currentColorIndex = 0;
        std::uint64_t totalSize = 0;
        std::string displayTotalSize;
        std::int64_t contentSearchResultsRank = 0;
        Kind kind = Kind::file;
        UINodeModelVisualStates visualStatesChecked;
        bool displayStrikeThroughText = false;
        bool isPreviewEligible = false;
        bool hasLoadedAdditionalDetails = false;
        bool hasLoadedTagNames = false;
        bool tryCollectSummaryLines = false;
        bool deleteFromResultsIfMissing = false;
        bool hasTriedToLoadPreview = false;
        bool hasCalculatedFolderSize = false;
        bool operator==(const Changable&) const = default;
    };

    enum class VisibleCheckResultAction { none, changed, reload, remove };
    struct VisibleCheckResult {
        VisibleCheckResultAction action = VisibleCheckResultAction::none;
        Changable changes;
        std::optional<std::vector<FoundItem>> foundItems;
    };

    // What the rows of one search take from its query: the words a name marks and those the rows
    // found inside mark, shared by the rows. Worked out once per batch, on the main thread.
    using Words = std::shared_ptr<const std::vector<std::string>>;
    struct QueryWords {
        Words names = noWords();
        bool caseSensitive = false;
        Words content = noWords();
    };
    static QueryWords queryWordsOf(const EnvironmentWindow& window);
    static Words noWords();

    // A row for a search result in a window, with a child row per found item.
    UINode(const SearchResult& searchResult, EnvironmentWindow environmentWindow);
    // The same without a look at the window's query, keeping the result it is given: any thread.
    UINode(SearchResult searchResult, EnvironmentWindow environmentWindow, const QueryWords& words);
    // A row for a path, its attributes read from the disk; `replacing` gives replacedID.
    // `loadTrueIcon` asks for the item's own icon instead of its extension's.
    UINode(const std::string& fileURL, const Ptr& parent, const Ptr& replacing,
           EnvironmentWindow environmentWindow, bool loadTrueIcon,
           std::vector<std::string> displayWordsToHighlight);
    // A row for one item found inside the file at `fileURL`; with the archive it lies in, a folder
    // item is a folder row that lists its members.
    UINode(const FoundItem& foundItem, std::vector<std::string> wordsToHighlight, const std::string& fileURL,
           EnvironmentWindow environmentWindow, const Ptr& parent,
           std::shared_ptr<const CurrentContainer> container = nullptr);
    UINode(const UINode&) = delete;
    UINode& operator=(const UINode&) = delete;

    bool operator==(const UINode& other) const { return id == other.id; }
    // The same rows in the same order, by id.
    static bool sameIDs(const std::vector<Ptr>& a, const std::vector<Ptr>& b);

    const Uuid id = Uuid::random();
    const std::optional<Uuid> replacedID;

  private:
    // Packed beside the ids.
    const bool displayWordsToHighlightIsCaseSensitive_ = false;
    // The row state's kind, kept in step by changed(): the list reads it for every row it takes in,
    // and a read under the row's lock went to memory twice per row (the lock, then the state).
    std::atomic<Kind> kind_;

  public:
    // A file whose name says it is an archive the rows can open: it lists its top level as children.
    const bool opensAsArchive = false;
    std::atomic<bool> isSelected{false}; // main thread; the list draws the name in the selected style

    const std::string fileURL; // the item's path; for a found item, the path of the file holding it
    const Clock::Date nodeCreated;
    const std::int64_t modificationDate = 0;
    const std::int64_t creationDate = 0;
    const std::int64_t lastAccessDate = 0;
    // The folder the item lies in, and that folder's name; none for a found item. Worked out when
    // asked: they are copies of most of the path, and only the path columns show them.
    std::string displayPath() const;
    std::string displayInside() const;

    // The result the row came from, under the row's lock; reload checks store the rank in it, and found
    // items through setFoundItems(). Its path is the row's fileURL, kept once: read() and access() see
    // the result with an empty path, value() is the whole result.
    class SuppliedSearchResult {
      public:
        template <typename Fn> auto read(Fn&& fn) const
        {
            std::lock_guard hold(node.lock);
            return fn(std::as_const(stored));
        }
        template <typename Fn> auto access(Fn&& fn)
        {
            std::lock_guard hold(node.lock);
            return fn(stored);
        }
        std::optional<SearchResult> value() const;

      private:
        friend class UINode;
        SuppliedSearchResult(const UINode& node, std::optional<SearchResult> result)
            : node(node), stored(std::move(result))
        {
        }
        const UINode& node;
        std::optional<SearchResult> stored;
    };
    mutable SuppliedSearchResult suppliedSearchResult;

    const std::vector<std::string>& displayWordsToHighlight() const { return *displayWordsToHighlight_; }
    bool displayWordsToHighlightIsCaseSensitive() const { return displayWordsToHighlightIsCaseSensitive_; }
    // Held weakly: the parent holds its children, so a strong link back would keep both forever.
    const std::weak_ptr<UINode> parent;
    // Only for a row of a found item.
    const std::unique_ptr<const FoundItem> foundItem;
    // The archive this row lies in or opens.
    const std::shared_ptr<const CurrentContainer> container;
    const ImageRef displayIcon16x;
    const EnvironmentWindow environmentWindow;

    // MARK: Row state

    // The current row state; a snapshot that later changes do not touch.
    std::shared_ptr<const Changable> state() const;
    // A copy to change and store back whole with changed().
    Changable dynamic() const { return *state(); }
    // Main thread: stores a new row state.
    void changed(Changable changes);

    // Runs fn on the current row state under the row's lock, without taking a share of it: reads of a
    // few fields of many rows. fn must not call back into the row.
    template <typename Fn> auto readState(Fn&& fn) const
    {
        std::lock_guard hold(lock);
        return fn(std::as_const(*dynamic_));
    }

    Kind kind() const { return kind_.load(std::memory_order_acquire); }
    bool isLeaf() const { return isLeaf(kind()); }
    // Whether the row can be opened: not a leaf, or an archive.
    bool canShowChildren(Kind k) const { return !isLeaf(k) || opensAsArchive; }
    std::vector<Ptr> children() const { return state()->children; }
    std::uint64_t totalSize() const { return readState([](const Changable& s) { return s.totalSize; }); }
    std::string displayKind() const { return state()->displayKind; }
    std::string displayTotalSize() const { return state()->displayTotalSize; }
    bool hasCalculatedFolderSize() const
    {
        return readState([](const Changable& s) { return s.hasCalculatedFolderSize; });
    }
    bool hasLoadedAdditionalDetails() const
    {
        return readState([](const Changable& s) { return s.hasLoadedAdditionalDetails; });
    }
    bool tryCollectSummaryLines() const { return readState([](const Changable& s) { return s.tryCollectSummaryLines; }); }
    std::int64_t contentSearchResultsRank() const
    {
        return readState([](const Changable& s) { return s.contentSearchResultsRank; });
    }
    bool isContentRankPending() const
    {
        return readState([](const Changable& s) { return s.tryCollectSummaryLines && s.contentSearchResultsRank == 0; });
    }

    // "--" for 0, otherwise the byte count as file sizes are written.
    static std::string sizeText(std::uint64_t bytes);
    void setCalculatedFolderSize(std::uint64_t bytes);
    // "Calculating…" in the size column of a folder not sized yet.
    void markSizeCalculating();
    // The size text of totalSize again, unless the folder has been sized meanwhile.
    void clearSizeCalculatingIfPending();

    // Main thread: the found items of the supplied result (the row's name counts them).
    void setFoundItems(std::vector<FoundItem> items);

    // MARK: Display

    // The mail subject, else the found item's title, else the file name, with " (n)" for a result
    // that carries a list of n found items.
    std::string displayName() const;
    StyledText displayNameAttributedUnselected(const DefaultsStore& defaults = DefaultsStore::standard()) const;
    StyledText displayNameAttributedSelected(const DefaultsStore& defaults = DefaultsStore::standard()) const;
    // In the font size of "listTextSize", cut at the tail.
    static StyledText plainDisplayNameAttributed(const std::string& displayName,
                                                 const DefaultsStore& defaults = DefaultsStore::standard());
    // Marks the first occurrence of each word, diacritics and width always ignored, letter case unless
    // `caseSensitive`; with `selected` the marked letters take the selected-text colour too.
    static StyledText attributedDisplayNameWithWordsHighlight(
        const std::string& displayName, const std::vector<std::string>& wordsToHighlight, bool caseSensitive,
        bool selected, const DefaultsStore& defaults = DefaultsStore::standard());
    // Whether the grid may ask for a thumbnail: never for folders and found items, otherwise when the
    // file exists.
    static bool canHaveThumbnail(Kind kind, const std::string& fileURL);

    // MARK: Children and folder contents

    // A folder row lists its folder, or its level of the archive it lies in, or, when the folder is
    // missing and the row came from the cache search, what the caches remember of it (on the first
    // call), and sorts its children; an archive's row lists the archive's top level; other rows keep theirs.
    void loadChildren(Column currentColumn, bool currentColumnReversed, const QueryContainer* forQuery);
    // A folder or archive row drops its children, so the next expansion lists it again.
    void purgeChildren();
    // The folder's entries as children of this row, hidden entries skipped; empty (and logged) when
    // the folder cannot be read.
    std::vector<Ptr> nodesForContentsOfFolderIgnoringError(const std::string& folder);
    // One row per member of a level of the archive, in the members' order, under `parent` (none: top level).
    static std::vector<Ptr> nodesForArchiveMembers(const std::shared_ptr<const CurrentContainer>& archive,
                                                   const std::vector<ContainerEntryNode>& members,
                                                   EnvironmentWindow environmentWindow, const Ptr& parent);
    // The folder's entries as top-level rows, hidden ones only with includeHiddenItems; the caller sorts.
    static std::vector<Ptr> nodesForContentsOfFolder(const std::string& folder, EnvironmentWindow environmentWindow,
                                                     bool includeHiddenItems,
                                                     const std::vector<std::string>& displayWordsToHighlight);
    // The file a preview shows for this row: its own path, or for an archive member a copy taken out
    // once per row into the preview folder (none above maximumPreviewExtractSize, without a reader or
    // when extracting fails). Reads and writes the member: keep it off the main thread.
    std::optional<std::string> resolvedPreviewURL() const;
    static constexpr std::uint64_t maximumPreviewExtractSize = 104'857'600;

    // MARK: Sorting

    // The rows in display order for the column and direction; ties go by name, ascending. With a
    // query, "moveFoldersToTop" and "moveItemsStartingWithQueryToTop" lift rows of a name sort.
    static std::vector<Ptr> sortNodes(const std::vector<Ptr>& nodes, Column byColumn, bool currentColumnReversed,
                                      const QueryContainer* forQuery,
                                      const DefaultsStore& defaults = DefaultsStore::standard());

    // MARK: On-screen checks (on the model's check queue, never on the main thread)

    // What a check reads besides the row and the disk.
    struct CheckSources {
        const DefaultsStore& defaults;
        LabelTagManager& tags;
    };
    static CheckSources standardCheckSources();
    VisibleCheckResult visibleOnScreenChecksModern(const QueryContainer* query, UINodeModelVisualState hint,
                                                   const CheckSources& sources = standardCheckSources()) const;
    Changable loadLabels(Changable inChanges, LabelTagManager& tags) const;
    Changable loadPreview(Changable inChanges) const;
    Changable loadTagNames(Changable inChanges, LabelTagManager& tags) const;
    // The match lines and rank the query's content command finds in the supplied result's file, read
    // again; conclusive unless a cancel of the text extraction was pending. Without a content command,
    // a supplied result or a wish for summary lines: nothing, the current rank, not conclusive.
    struct ContentCollection {
        std::vector<FoundItem> items;
        std::int64_t rank = 0;
        bool conclusive = false;
    };
    ContentCollection collectContentIfNeeded(const QueryContainer* query) const;

    // MARK: Icons

    static ImageRef loadIcon16xPreferingExtension(const std::string& path, Kind kind);
    Changable loadIcon256x(Changable inChanges) const;
    static ImageRef foundItemIcon(FoundItem::Category category, const std::string& name);

  private:
    struct Parts;
    explicit UINode(Parts parts);
    static ImageRef loadIconPreferingExtension(const std::string& path, Kind kind);
    // The members at this row's level of `archive`, as children of this row.
    std::vector<Ptr> nodesForArchiveLevel(const std::shared_ptr<const CurrentContainer>& archive);
    // Whether the name is that of an archive the archive browsers read (the file is not read).
    static bool namesBrowsableArchive(const std::string& path);
    // The folder's entries, or the cached ones of a folder the cache search found that is not there.
    std::vector<Ptr> nodesForFolderOrItsCache();
    bool strikeThroughDisplayNameIfMissing() const;
    void addMissingItemAttrs(StyledText& attributedString) const;
    StyledText attributedName(bool selected, const DefaultsStore& defaults) const;

    const Words displayWordsToHighlight_;

    // Guards the row state, the supplied result and the kept sort key.
    mutable std::mutex lock;
    std::shared_ptr<const Changable> dynamic_;

    // The collation key of the name, kept with the row: collating a name is the dear part of a sort,
    // and a name changes only with the mail header and the count of found items.
    friend struct UINodeSortKeys;
    mutable std::shared_ptr<const std::string> sortKeyName;
    mutable std::int32_t sortKeyNameCount = -1;
    // The length of the supplied result's found-items list, -1 without one.
    std::atomic<std::int32_t> foundItemCount{-1};

    // Where an archive member was extracted for its preview: rows of archive members only.
    struct PreviewExtraction {
        // Held while the member is extracted, so that concurrent callers extract it once.
        std::mutex extracting;
        std::optional<std::string> url;
    };
    const std::unique_ptr<PreviewExtraction> preview;
};

} // namespace tarnivo
