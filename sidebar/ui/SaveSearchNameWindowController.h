#pragma once

#include <functional>
#include <string>

#include <QDialog>

#include "core/DefaultsStore.h"

class QLineEdit;

namespace tarnivo {

// The sheet that asks for a new saved search's name; a name that a saved search has already (exactly)
// is refused with an alert and the sheet stays. Main thread.
class SaveSearchNameWindowController final : public QDialog {
  public:
    // Shows the sheet on `rootWindow` with the name ("Untitled" when empty); `handler` gets the name when
    // the user confirms it, and nothing is called on cancel.
    static SaveSearchNameWindowController* askForSearchNameWhenSaving(QWidget* rootWindow, const std::string& initialName,
                                                                      std::function<void(const std::string&)> handler,
                                                                      DefaultsStore& store = DefaultsStore::standard());

    QLineEdit* nameTextField() const { return field; }
    void okAction();
    void cancelAction() { reject(); }

  private:
    SaveSearchNameWindowController(QWidget* rootWindow, DefaultsStore& store);

    QLineEdit* field = nullptr;
    DefaultsStore& store;
};

} // namespace tarnivo
