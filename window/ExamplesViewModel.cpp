#include "window/ExamplesViewModel.h"

#include "core/DefaultsStore.h"
#include "core/MainQueue.h"
#include "query/ExampleQueries.h"

#include <algorithm>
#include <random>

namespace tarnivo {

const std::vector<std::string>& ExamplesViewModel::examples()
{
    return exampleQueries();
}

const std::vector<std::string>& ExamplesViewModel::tips()
{
    static const std::vector<std::string> list = {
        "Tip: Type a / then a path to browse your disks,\nright from the search field. Use Alt-Left arrow to move "
        "up folders.",
        "Tip: Combine searches with AND, OR and NOT, \nand group them with ( ) for precise control.",
        "Tip: Put a minus before a word to leave it out,\nlike  holiday -work.",
        "Tip: Turn on Disk Caching in Settings -> Caching\nto speed up searching network drives and even search when "
        "disconnected.",
        "Tip: Add \"use OCR\" to a content search\nto find text inside scans and images.",
        "Tip: To watch searches and cache updates as they run \nchoose Window -> Activity.",
        "Tip: To preview a file's text with your content matches\nhighlighted choose Window -> Show Text Preview.",
        "Tip: Drag a zip or tar file into the results\nto browse its contents, no unzipping needed.",
    };
    return list;
}

const std::string& ExamplesViewModel::cacheViewerTip()
{
    static const std::string tip = "Tip: To explore what's stored in your disk caches\nchoose Window -> Cache Viewer.";
    return tip;
}

std::shared_ptr<ExamplesViewModel> ExamplesViewModel::make(const DefaultsStore& defaults, Shuffle shuffle)
{
    if (!shuffle)
        shuffle = [](std::vector<std::string>& list) { std::shuffle(list.begin(), list.end(), std::random_device()); };
    return std::shared_ptr<ExamplesViewModel>(new ExamplesViewModel(defaults, std::move(shuffle)));
}

ExamplesViewModel::ExamplesViewModel(const DefaultsStore& defaults, Shuffle shuffle)
    : defaults(defaults), shuffle(std::move(shuffle))
{
}

void ExamplesViewModel::start()
{
    stop();
    auto tipsNow = tips();
    if (defaults.boolValue("diskCatalogCaching") || defaults.boolValue("fileContentCaching"))
        tipsNow.push_back(cacheViewerTip());
    activeTips = tipsNow;
    shuffle(tipsNow);
    pool_ = std::move(tipsNow);
    pool_.insert(pool_.end(), examples().begin(), examples().end());
    nextIndex = 0;
    schedule(firstDelay);
}

void ExamplesViewModel::stop() { ++generation; }

void ExamplesViewModel::schedule(double seconds)
{
    MainQueue::postAfter(seconds, [weak = weak_from_this(), step = generation] {
        const auto model = weak.lock();
        if (model && model->generation == step)
            model->tick();
    });
}

void ExamplesViewModel::tick()
{
    if (pool_.empty())
        return;
    current_ = nextItem();
    schedule(current_.kind == Item::Kind::tip ? tipDelay : exampleDelay);
    if (onChange)
        onChange(current_);
}

ExamplesViewModel::Item ExamplesViewModel::nextItem()
{
    std::string text = pool_[nextIndex];
    nextIndex = (nextIndex + 1) % pool_.size();
    if (std::find(activeTips.begin(), activeTips.end(), text) != activeTips.end())
        return {Item::Kind::tip, text};
    static const std::string mark = "\xE2\x80\x9D";
    if (text.starts_with(mark))
        text.erase(0, mark.size());
    if (text.ends_with(mark))
        text.erase(text.size() - mark.size());
    return {Item::Kind::example, text};
}

void ExamplesCardFaces::show(const ExamplesViewModel::Item& item)
{
    (showFront ? back : front) = item;
    showFront = !showFront;
}

TipNote TipNote::of(const std::string& tip)
{
    TipNote note;
    if (tip.starts_with("Tip:")) {
        note.head = "Tip:";
        note.body = tip.substr(tip.find_first_not_of(' ', 4) == std::string::npos ? tip.size()
                                                                                  : tip.find_first_not_of(' ', 4));
    } else {
        note.body = tip;
    }
    const auto m = static_cast<double>(std::hash<std::string>()(tip) % 71);
    const double f = m / 70 - 0.5;
    note.noteAngle = 7 * f;
    note.tapeAngle = -4 - 7 * f;
    return note;
}

} // namespace tarnivo
