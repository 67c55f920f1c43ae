#pragma once

#include "window/SearchArgumentsViewModel.h"

#include <QColor>
#include <QSize>
#include <QToolButton>

#include <memory>

class QMenu;
class QPainter;

namespace tarnivo {

// The face of the Add Criteria button: its title and a chevron in a rounded frame, filled while the
// pointer is over it.
class AddCriteriaButtonLabel {
  public:
    enum class ColorScheme { light, dark };
    static constexpr QSize size{123, 27};
    static constexpr int spaceBelow = 11;

    ColorScheme colorScheme = ColorScheme::light;
    bool isHovering = false;

    bool hovering() const { return isHovering; }
    // The frame's colour, and the fill's while hovering.
    QColor chrome() const;
    // Draws the face into its rectangle at the top left of `area`.
    void paint(QPainter& painter, const QRect& area, const QPalette& palette, const QFont& font) const;
};

// The Add Criteria button whose menu offers the catalog's criteria through a SearchArgumentsViewModel,
// built anew each time it opens so that the check marks follow the query. Main thread.
class SearchArgumentsMenu final : public QToolButton {
  public:
    explicit SearchArgumentsMenu(std::shared_ptr<SearchArgumentsViewModel> model, QWidget* parent = nullptr);
    ~SearchArgumentsMenu() override;

    const std::shared_ptr<SearchArgumentsViewModel>& model() const { return model_; }
    QMenu* criteriaMenu() const { return menu_; }
    const AddCriteriaButtonLabel& label() const { return label_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    void rebuild();
    void items(QMenu* menu, const std::vector<SearchCriterion>& list);
    void row(QMenu* menu, const SearchCriterion& criterion);
    void tagsMenu(QMenu* menu);

    std::shared_ptr<SearchArgumentsViewModel> model_;
    QMenu* menu_;
    AddCriteriaButtonLabel label_;
    ChangeObservers::ID observer = 0;
};

} // namespace tarnivo
