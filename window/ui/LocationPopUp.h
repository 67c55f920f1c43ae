#pragma once

#include "window/LocationPopupController.h"

#include <QComboBox>

#include <memory>
#include <optional>
#include <vector>

class QAction;

namespace tarnivo {

// A query window's search-location pop-up button: draws the menu of its LocationPopupController and
// hands the user's picks and the items' shortcuts (Ctrl+0 ... Ctrl+9 for volumes, Ctrl+L for
// "Choose...") back to it. The window sets the delegate that searches, reads location() when it
// starts a search and calls dispose() when it closes.
class LocationPopUp final : public QComboBox {
    Q_OBJECT

  public:
    // Sets the controller up at once; without a chooser in `environment` the folder chooser opens over
    // this widget's window.
    explicit LocationPopUp(QWidget* parent = nullptr, LocationPopupController::Environment environment = {});
    ~LocationPopUp() override;

    const std::shared_ptr<LocationPopupController>& controller() const { return controller_; }
    void setDelegate(std::weak_ptr<LocationPopupDelegate> delegate) { controller_->delegate = std::move(delegate); }
    // The place of the selected item; none while it carries none.
    std::optional<SearchLocation> location() const { return controller_->locationFromPopupIndex(); }
    // The window closed: the menu is no longer rebuilt or drawn.
    void dispose();

  private:
    void render();
    void pickLater(int index);

    std::shared_ptr<LocationPopupController> controller_;
    std::optional<ChangeObservers::ID> observer;
    std::vector<QAction*> shortcuts;
};

} // namespace tarnivo
