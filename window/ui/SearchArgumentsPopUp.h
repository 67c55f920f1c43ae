#pragma once

#include "query/AvailableHelpFileNames.h"
#include "results/ui/SmallControls.h"
#include "window/SearchArgumentsPopupController.h"

#include <functional>
#include <memory>

class QMenu;

namespace tarnivo {

class ContentSearchCommand;

// A tag row's picture: a circle of the label's colour filling 12 by 12 points.
QIcon labelDot(const LabelColor& color);

// The "Add Criteria" button beside a query field and its menu, rebuilt each time it opens so that the
// check marks follow the query text. In a query window "Text Content..." opens the Text Search panel.
// A pull-down: the menu's first item, never shown, is the button's title.
class SearchArgumentsPopUp final : public PopUpButtonTracking {
    Q_OBJECT

  public:
    using PresentTextSearch = std::function<void(QWidget* parent, std::shared_ptr<ContentSearchCommand> command,
                                                 std::function<void(std::shared_ptr<ContentSearchCommand>)>)>;

    SearchArgumentsPopUp(std::shared_ptr<SearchArgumentsPopupController> controller, QWidget* parent = nullptr);

    const std::shared_ptr<SearchArgumentsPopupController>& controller() const { return controller_; }
    QMenu* criteriaMenu() const { return menu_; }
    // Opens the Text Search panel over the query's first content command, or a new one; what the panel
    // hands back is inserted, or removed when the user chose Remove.
    void textContentSearchAction();
    // What a configuration row does: the Text Search panel, the image categories window or the command
    // reference (nothing while no help window is given).
    void perform(ConfigAction action);
    // How the panel is shown; the modal panel unless a test replaces it.
    PresentTextSearch presentTextSearch;
    // Opens the help window; without it the menu offers no command reference.
    ShowHelpFile showHelp;

  private:
    static inline const QString title = QStringLiteral("Add Criteria");

    void addTitleItem();
    void rebuild();
    void addCriteria(QMenu* menu, const std::vector<SearchCriterion>& list);
    void addTags(QMenu* menu);

    std::shared_ptr<SearchArgumentsPopupController> controller_;
    QMenu* menu_;
};

} // namespace tarnivo
