#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/ActivityController.h"
#include "core/Error.h"
#include "results/UINode.h"

namespace tarnivo {

class UINodeModel;

// Deletes result rows' items at once, not to the trash, after the user confirms: one by one on a
// queue of its own, shown as an Activity item that can cancel before the next item, each deleted
// row taken out of the window's rows. The first failure ends the run and is shown.
class Deletor {
  public:
    struct Confirmation {
        std::string messageText;
        std::string informativeText;
        bool operator==(const Confirmation&) const = default;
    };
    struct Environment {
        // The critical alert with "Delete Immediately" (destructive) and "Cancel", run modally:
        // true for the first. None deletes nothing.
        std::function<bool(const Confirmation&)> confirm;
        // The standard alert for a failed deletion, on the main thread.
        std::function<void(const Error&)> showError;
        // Deletes one item; platform/fs removeItem when absent.
        std::function<std::optional<Error>(const std::string& path)> remove;
        // The Activity window's registry.
        std::shared_ptr<ActivityController> activities = ActivityController::shared();
    };

    Deletor() : Deletor(Environment{}) {}
    explicit Deletor(Environment environment) : environment(std::move(environment)) {}

    // The alert's texts for the rows (at least one).
    static Confirmation confirmationFor(const std::vector<UINode::Ptr>& nodes);

    // Main thread. Returns once the alert is answered; the deleting goes on in the background.
    // Rows of found items and archive members are not files of their own and are left out.
    void deleteUI(std::vector<UINode::Ptr> nodes, std::shared_ptr<UINodeModel> model);

  private:
    Environment environment;
};

} // namespace tarnivo
