#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include <QWidget>

class QComboBox;

namespace tarnivo {

// A small utility window: a pop-up of accessories and, below it, the chosen one. An accessory's view is
// made the first time it is chosen and kept for the run, so coming back to it shows it as it was left.
// One window for the run; closing it only hides it. Main thread.
class AccessoriesWindow final : public QWidget {
  public:
    using Factory = std::function<QWidget*()>;
    struct Accessory {
        std::string identifier;
        QString title;
        Factory make;
    };
    // The accessories the pop-up offers, in its order ("none": an empty view).
    static const std::vector<Accessory>& accessories();

    // Makes the window the first time (showing "none"), brings it forward and gives it the focus.
    static AccessoriesWindow* show();
    // show(), then picks the accessory (the application menu's accessory items).
    static AccessoriesWindow* show(const std::string& identifier);
    static AccessoriesWindow* shared();
    // Deletes the window (tests start afresh).
    static void closeShared();

    // Selects the accessory's item in the pop-up and shows its view; an identifier that neither knows
    // empties the container and leaves the pop-up as it was.
    void pick(const std::string& identifier);

    QComboBox* popup() const { return popup_; }
    QWidget* container() const { return container_; }
    // The view shown, or null.
    QWidget* shownAccessory() const;

  private:
    AccessoriesWindow();

    QComboBox* popup_;
    QWidget* container_;
    std::map<std::string, QWidget*> made;
};

} // namespace tarnivo
