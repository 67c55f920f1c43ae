#include "query/ImageVisionCommand.h"

#include "core/DefaultsStore.h"
#include "core/Locked.h"
#include "core/LogFunc.h"
#include "core/OperationQueue.h"
#include "protocol/PerSearch.h"
#include "protocol/SearchDataSourceDelegate.h"
#include "protocol/SearchResult.h"
#include "query/SentenceComponent.h"
#include "query/TextSupport.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <future>
#include <set>
#include <thread>
#include <unordered_map>

namespace tarnivo {

namespace {

// Recognition runs here, one picture a thread, never on the thread that judges the item.
OperationQueue& recognitionPool()
{
    static OperationQueue pool(std::max(1, static_cast<int>(std::thread::hardware_concurrency())),
                               "ImageRecognition");
    return pool;
}

struct ClassifierCache {
    std::optional<std::string> model, labels;
    bool made = false;
    std::shared_ptr<ImageClassifier> classifier;
};

} // namespace

// What one search's image commands have classified, by path: shared by their copies on every queue and
// thread, so that a file is classified once a search (and one that is no picture logged once), however
// many engines find it.
class ImageVisionClassifications {
  public:
    // The classification of the item with the path checksum `key`: made by `classify` here, or by the
    // thread that is making it already; empty when the search stops first.
    ImageClassification of(std::int64_t key, const std::function<ImageClassification()>& classify,
                           const std::function<bool()>& shouldStop)
    {
        std::unique_lock guard(lock);
        for (;;) {
            const auto it = byPath.find(key);
            if (it == byPath.end())
                break;
            if (it->second)
                return *it->second;
            if (shouldStop())
                return {};
            made.wait_for(guard, std::chrono::milliseconds(50));
        }
        byPath.emplace(key, std::nullopt);
        guard.unlock();
        auto classification = classify();
        guard.lock();
        byPath[key] = classification;
        made.notify_all();
        return classification;
    }

  private:
    std::mutex lock;
    std::condition_variable made;
    std::unordered_map<std::int64_t, std::optional<ImageClassification>> byPath; // none: being made
};

namespace {

PerSearch<ImageVisionClassifications>& classificationsBySearch()
{
    static PerSearch<ImageVisionClassifications> bySearch;
    return bySearch;
}

} // namespace

ImageVisionCommand::ImageVisionCommand(bool allItems, std::string searchString, bool notTag)
    : CommandBase({.supportsBooleanCombination = true, .readsFiles = true}), allItems(allItems),
      searchString(std::move(searchString)), notTag(notTag)
{
}

std::shared_ptr<ImageClassifier> ImageVisionCommand::classifier(const DefaultsStore& store)
{
    static Locked<ClassifierCache> cache;
    const auto model = store.string(modelKey), labels = store.string(labelsKey);
    return cache.access([&](ClassifierCache& c) {
        if (c.made && c.model == model && c.labels == labels)
            return c.classifier;
        c = {model, labels, true, nullptr};
        std::vector<std::shared_ptr<ImageClassifier>> parts{ImageClassifier::cascades()};
        if (model && labels)
            parts.push_back(ImageClassifier::onnx(*model, *labels));
        c.classifier = ImageClassifier::combined(std::move(parts));
        if (!c.classifier)
            LogFunc("image recognition is not available: neither the object detectors nor a classifier model load");
        return c.classifier;
    });
}

ImageClassification ImageVisionCommand::searchWordsForFile(const ImageClassifier& classifier, const std::string& path,
                                                           const std::function<bool()>& shouldStop)
{
    auto done = std::make_shared<std::promise<ImageClassification>>();
    auto answer = done->get_future();
    // The pool's operation may outlive a stopped wait, so it holds its own share of the classifier.
    recognitionPool().addOperation([done, path, classifier = classifier.shared_from_this()] {
        done->set_value(classifier->classify(path).value_or(ImageClassification{}));
    });
    using namespace std::chrono_literals;
    while (answer.wait_for(50ms) != std::future_status::ready)
        if (shouldStop && shouldStop())
            return {};
    return answer.get();
}

bool ImageVisionCommand::matches(const ImageClassification& classification) const
{
    if (classification.empty())
        return false;
    std::vector<std::string> terms;
    std::size_t start = 0;
    while (start <= searchString.size()) {
        const auto comma = std::min(searchString.find(',', start), searchString.size());
        if (comma > start)
            terms.push_back(lowercased(searchString.substr(start, comma - start)));
        start = comma + 1;
    }
    std::size_t matched = 0;
    for (const auto& [identifier, confidence] : classification) {
        std::string label = identifier;
        std::replace(label.begin(), label.end(), '_', ' ');
        matched += std::count(terms.begin(), terms.end(), label) > 0;
    }
    return allItems ? matched == terms.size() : matched > 0;
}

CommandApplyResult ImageVisionCommand::commandImpApply(SearchResult& to, SearchDataSourceDelegate* feedback,
                                                       const QueryContainer&)
{
    const auto recogniser = classifier(DefaultsStore::standard());
    if (!recogniser)
        return CommandApplyResult::exclude;
    const auto shouldStop = [feedback] { return feedback && feedback->shouldStop(); };
    // A folder is no picture either: the classifier says so in the log, as for any other file.
    const auto classify = [&] {
        if (feedback)
            feedback->searchingInsideFile(to.path, true, 0);
        auto classification = searchWordsForFile(*recogniser, to.path, shouldStop);
        if (feedback)
            feedback->searchingInsideFile(to.path, false, 1);
        return classification;
    };
    if (feedback && classificationsOf != feedback) {
        classifications = classificationsBySearch().get(
            feedback, [] { return std::make_shared<ImageVisionClassifications>(); });
        classificationsOf = feedback;
    }
    const auto classification =
        classifications && feedback ? classifications->of(to.hashPath(), classify, shouldStop) : classify();
    // A file that is no picture stays out either way.
    if (classification.empty())
        return CommandApplyResult::exclude;
    return matches(classification) != notTag ? CommandApplyResult::accept : CommandApplyResult::exclude;
}

std::string ImageVisionCommand::commandToString() const
{
    // The terms' own double quotes are escaped, so that they read back as these terms and nothing more.
    return std::string(allItems ? "image is " : "image includes ") + quotedPhrase(searchString);
}

std::string ImageVisionCommand::commandExample() const
{
    return std::string(allItems ? "image is" : "image includes") + " \"**" + escapedQuotes(searchString) + "**\"";
}

bool ImageVisionCommand::isReplaceableWith(const Command& otherCmd) const
{
    const auto* other = dynamic_cast<const ImageVisionCommand*>(&otherCmd);
    return other && other->allItems == allItems;
}

std::shared_ptr<CommandRowEditorView> ImageVisionCommand::commandRowEditorView()
{
    return std::make_shared<BoundCommandRow>(std::vector<BoundCommandRow::Binding>{
        BoundCommandRow::choice(
            "Image", {"includes", "is"}, 0, [this] { return std::int64_t{allItems}; },
            [this](std::int64_t index) { allItems = index == 1; }),
        BoundCommandRow::textField(
            "Search terms (comma-separated)", "", 200, 0, [this] { return searchString; },
            [this](std::string text) { searchString = std::move(text); }),
        BoundCommandRow::includeOrExclude(notTag),
    });
}

std::shared_ptr<Command> ImageVisionFactory::create(const std::string& commandName, const CommandArgs& args,
                                                    const CommandFlags&) const
{
    const auto* things = firstSentenceComponent(args);
    if (!things)
        return nullptr;
    return std::make_shared<ImageVisionCommand>(commandName.find("ImageVisionAllItems") != std::string::npos,
                                                things->textLowered, false);
}

} // namespace tarnivo
