#pragma once

#include "core/DefaultsStore.h"
#include "core/MyEnvironment.h"
#include "platform/tags/FileTags.h"
#include "platform/tags/LabelTagManager.h"
#include "protocol/SearchResult.h"
#include "query/CommandRoles.h"
#include "query/QueryContainer.h"
#include "results/IconSource.h"
#include "results/QueryWindowEnvironment.h"
#include "results/UINode.h"
#include "results/UINodeIconCache.h"
#include "results/UINodeModel.h"
#include "tests/core/UtilsTestSupport.h"
#include "tests/query/QueryTestSupport.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tarnivo::test {

// Every image it makes is a new object, so tests tell images apart by identity; it counts what it
// was asked for.
class CountingIconSource final : public IconSource {
  public:
    struct Image final : RowImage {
        explicit Image(std::string what) : what(std::move(what)) {}
        std::string what;
    };
    static std::string describe(const ImageRef& image)
    {
        auto* i = dynamic_cast<const Image*>(image.get());
        return i ? i->what : "none";
    }

    ImageRef iconForFileType(const std::string& extension) override { return make("type:" + extension); }
    ImageRef iconForFile(const std::string& path) override { return make("file:" + path); }
    ImageRef symbolImage(const std::string& name, const std::string&) override { return make("symbol:" + name); }
    ImageRef folderImage() override { return make("folder"); }
    ImageRef sized(const ImageRef& image, double points) override
    {
        return make(describe(image) + "@" + std::to_string(int(points)));
    }
    ImageRef redrawn(const ImageRef& image, double points) override { return sized(image, points); }

    int asked(const std::string& what)
    {
        std::lock_guard lock(mutex);
        return counts[what];
    }

  private:
    ImageRef make(std::string what)
    {
        std::lock_guard lock(mutex);
        ++counts[what];
        return std::make_shared<Image>(std::move(what));
    }
    std::mutex mutex;
    std::map<std::string, int> counts;
};

// Installs a fresh counting source for the length of a test.
struct ScopedIconSource {
    ScopedIconSource() { UINodeIconCache::install(source); }
    ~ScopedIconSource() { UINodeIconCache::install(std::make_shared<CountingIconSource>()); }
    std::shared_ptr<CountingIconSource> source = std::make_shared<CountingIconSource>();
};

// A defaults store in memory with the registered values the rows read.
inline std::unique_ptr<DefaultsStore> memoryDefaults(DefaultsValue values = DefaultsValue::object())
{
    auto store = std::make_unique<DefaultsStore>("");
    store->registerDefaults({{"listTextSize", 12}});
    for (auto& [key, value] : values.items())
        store->set(key, value);
    return store;
}

// Drops the test's model and waits until its queued work, which keeps it alive while it runs and reads
// the test's settings, has let it go: the settings store must outlive it.
inline void releaseModel(ScopedRunLoop& main, std::shared_ptr<UINodeModel>& model)
{
    std::weak_ptr<UINodeModel> gone = model;
    model.reset();
    main.loop->runUntil([&] { return gone.expired(); });
}

// What row checks read besides the disk: settings in memory and a tag list of their own.
struct CheckEnvironment {
    explicit CheckEnvironment(DefaultsValue values = DefaultsValue::object()) : defaults(memoryDefaults(values)) {}
    std::unique_ptr<DefaultsStore> defaults;
    LabelTagManager tags{*defaults, tagNames};
    UINode::CheckSources sources() { return {*defaults, tags}; }
};

// What a ScriptedContentCommand finds and answers; its copies share it, so a test sees every read.
struct ContentScript {
    std::vector<FoundItem> items;
    std::int64_t rank = 0;
    bool cancelPending = false;
    std::vector<std::string> words;
    Locked<std::vector<SearchResult>> reads; // what each read was given
};

// A content command whose reads of files are scripted.
class ScriptedContentCommand final : public tarnivo::testing::ScriptedCommand,
                                     public CommandWithRole,
                                     public ContentSearchingCommand {
  public:
    explicit ScriptedContentCommand(std::shared_ptr<ContentScript> shared)
        : ScriptedCommand("content"), script(std::move(shared))
    {
        verdict = [script = script](SearchResult& to) {
            script->reads.access([&](auto& reads) { reads.push_back(to); });
            to.foundItems = script->items;
            to.contentSearchResultsRank = script->rank;
            return CommandApplyResult::accept;
        };
    }
    CommandRole commandRole() const override { return CommandRole::contentSearch; }
    std::vector<std::string> wordsToSearchFor() const override { return script->words; }
    bool isTextExtractionCancelPending() const override { return script->cancelPending; }
    std::shared_ptr<Command> copy() const override { return std::make_shared<ScriptedContentCommand>(script); }

    const std::shared_ptr<ContentScript> script;
};

// A parsed query of plain words; with a command, the word "content" after the colon stands for it.
inline std::shared_ptr<const QueryContainer> wordsQuery(const std::string& text,
                                                        std::shared_ptr<const Command> content = nullptr)
{
    static auto defaults = memoryDefaults();
    tarnivo::testing::TokenCommands commands;
    if (content)
        commands.emplace("content", std::move(content));
    return std::make_shared<const QueryContainer>(
        text, tarnivo::testing::tokenCommandsContext(commands, defaults.get()));
}

// A window whose query the rows find through MyEnvironment while it lives.
struct QueryWindow final : QueryWindowEnvironment {
    std::shared_ptr<const QueryContainer> query;
    std::shared_ptr<const QueryContainer> currentQuery() const override { return query; }
};
struct ScopedQueryWindow {
    explicit ScopedQueryWindow(std::shared_ptr<const QueryContainer> query)
    {
        environment->query = std::move(query);
        MyEnvironment::set<QueryWindowEnvironment>(window.get(), QueryWindowEnvironment::currentQueryKey(),
                                                   environment);
    }
    ~ScopedQueryWindow() { MyEnvironment::clear(window.get()); }
    std::shared_ptr<int> window = std::make_shared<int>(0);
    std::shared_ptr<QueryWindow> environment = std::make_shared<QueryWindow>();
};

inline SearchResult result(const std::string& path, bool isDirectory = false, std::uint64_t size = 0)
{
    SearchResult r;
    r.path = path;
    r.isDirectory = isDirectory;
    r.size = size;
    return r;
}

inline UINode::Ptr row(const SearchResult& r, EnvironmentWindow window = {})
{
    return std::make_shared<UINode>(r, window);
}

inline std::vector<std::string> names(const std::vector<UINode::Ptr>& nodes)
{
    std::vector<std::string> result;
    for (const auto& node : nodes)
        result.push_back(node->displayName());
    return result;
}

} // namespace tarnivo::test
