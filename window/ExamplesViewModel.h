#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tarnivo {

class DefaultsStore;

// The examples card's rotation while a query window has no results: after a pause, example queries and
// tips one after another. Steps run on the main queue, timed on its clock; a model that has gone away
// takes no further step. Main thread only.
class ExamplesViewModel : public std::enable_shared_from_this<ExamplesViewModel> {
  public:
    struct Item {
        enum class Kind { example, tip };
        Kind kind = Kind::example;
        // An example's query text (styled by the card like the query field), or a tip's text.
        std::string text;
        bool operator==(const Item&) const = default;
    };
    using Shuffle = std::function<void(std::vector<std::string>&)>;

    static const std::vector<std::string>& examples();
    static const std::vector<std::string>& tips();
    static const std::string& cacheViewerTip();
    static constexpr double firstDelay = 10;
    static constexpr double exampleDelay = 5;
    static constexpr double tipDelay = 15;

    // shuffle orders the tips of each rotation; by default at random.
    static std::shared_ptr<ExamplesViewModel> make(const DefaultsStore& defaults, Shuffle shuffle = {});

    const Item& current() const { return current_; }
    // Called with every new item.
    std::function<void(const Item&)> onChange;
    const std::vector<std::string>& pool() const { return pool_; }

    // A new rotation; its first item comes after firstDelay.
    void start();
    // The pending step is dropped.
    void stop();

  private:
    ExamplesViewModel(const DefaultsStore& defaults, Shuffle shuffle);
    void schedule(double seconds);
    void tick();
    Item nextItem();

    const DefaultsStore& defaults;
    Shuffle shuffle;
    Item current_;
    std::vector<std::string> pool_;
    std::vector<std::string> activeTips;
    std::size_t nextIndex = 0;
    // A step whose generation is not the current one was dropped.
    std::uint64_t generation = 0;
};

// The card's two faces: the hidden face takes each new item and then becomes the visible one, in one fade.
struct ExamplesCardFaces {
    static constexpr double fadeSeconds = 1.0;
    ExamplesViewModel::Item front;
    ExamplesViewModel::Item back;
    bool showFront = true;
    void show(const ExamplesViewModel::Item& item);
};

// The tip note: "Tip:" as its head when the tip starts with it, the rest without leading spaces as body.
struct TipNote {
    std::string head;
    std::string body;
    // Degrees; a tip keeps its tilt while the program runs.
    double noteAngle = 0;
    double tapeAngle = 0;
    static TipNote of(const std::string& tip);
};

} // namespace tarnivo
