#pragma once

#include "core/DefaultsStore.h"
#include "results/ResultsCollectionLayout.h"
#include "results/UINode.h"
#include "results/VisibleCheckQueue.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace tarnivo {

class DAZDateFormatter;

// What the icon grid decides without widgets: its layout, the rows it reports as on screen, the resize
// anchor, the keys and the selection look.
class ResultsCollectionModel {
  public:
    explicit ResultsCollectionModel(const DefaultsStore& defaults = DefaultsStore::standard()) : layout(defaults) {}

    ResultsCollectionLayout layout;

    // What the on-screen check reports to the row model.
    struct VisibleReport {
        std::vector<UINode::Ptr> nodes, upcoming;
        double thumbnailPointSize = 128, thumbnailScale = 2;
        UINodeModelVisualState hint = UINodeModelVisualState::icons;
    };
    // `visible`: the items whose views intersect the visible area, in any order. The page above is
    // upcoming when the first visible item moved up, else the page below.
    VisibleReport visibleItemsCheck(std::vector<std::size_t> visible, const std::vector<UINode::Ptr>& displayList,
                                    std::optional<double> windowScale, bool gridShown,
                                    const DefaultsStore& defaults = DefaultsStore::standard());

    // The item to keep in place through an icon-size change: the first selected item in ascending
    // order that is visible, else the first visible one.
    static std::optional<std::size_t> resizeAnchor(std::vector<std::size_t> selected, std::vector<std::size_t> visible);
    struct Anchor {
        std::size_t item;
        double fraction; // the item's vertical centre, as a fraction of the visible height from its top
    };
    std::optional<Anchor> captureResizeAnchor(const GridRect& visibleBounds, const std::vector<std::size_t>& selected) const;
    // The scroll position that puts the anchor back at its fraction, clamped to the scrollable range.
    std::optional<double> restoredScrollY(const Anchor& anchor, double visibleHeight, double topInset,
                                          double bottomInset, double documentHeight) const;

    // Keys the grid handles itself; arrows come as `arrow`, other keys as their first character.
    enum class Arrow { none, up, down, left, right };
    enum class KeyAction { ignore, toggleQuickLook, doubleClickAction, focusQueryField, select, standard };
    struct Key {
        KeyAction action = KeyAction::ignore;
        std::size_t item = 0; // for select
    };
    static Key keyDown(std::optional<char32_t> character, Arrow arrow, bool anySelected, std::size_t itemCount);
    // Return without a selection opens the one row shown, and only then.
    static UINode::Ptr nodeOpenedByReturn(const std::vector<UINode::Ptr>& displayList);

    // The selected look of an item's name: none, or the key window's and another window's.
    enum class SelectionStyle { none, emphasized, unemphasized };
    static SelectionStyle selectionStyle(bool isSelected, bool windowIsKey);
    // The pill behind a selected name: the text's width plus 12, centred, or the label's bounds.
    static GridRect namePill(const GridRect& label, double textWidth);
    // The highlight behind a selected icon: the image fitted into `rect`, grown by 8 points.
    static GridRect imageHighlightRect(double imageWidth, double imageHeight, const GridRect& rect);

    // The item's lines under its name.
    static std::string lineOne(const UINode& node);
    static std::string stringLineTwo(const UINode& node, const DAZDateFormatter& dates);
    static std::string stringLineThree(const UINode& node, const DAZDateFormatter& dates);
    // The preview, else the large icon, else the folder image for folders and packages and the
    // document image for the rest.
    static ImageRef itemImage(const UINode& node, const ImageRef& folderImage, const ImageRef& documentImage);

  private:
    std::optional<std::size_t> previousFirstVisibleItem;
};

} // namespace tarnivo
