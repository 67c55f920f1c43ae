/*
 * Keeps one window whose rows follow the registry's items. An item's change observer calls
 * refresh() on its row and on that row's details, which read the item anew, while the registry's
 * items observer calls reloadRows() to add and drop rows. A click on a row's button goes back
 * through the item's cancel(). The pointer to the open window is set by show() and cleared on
 * close, and each observer is removed in the destructor of the widget that added it.
 */
#include "core/ui/ActivityWindowModern.h"

#include <cstdio>

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/NotificationCenter.h"
#include "core/ui/ElidedLabel.h"
#include "core/ui/WindowFrame.h"


namespace tarnivo {

namespace {

// Null while no window is open. It does not own: the window deletes itself after closing, possibly
// later than closeEvent(), so both closeEvent() and the destructor clear it, and only when it
// still points at that window.
ActivityWindowModern* current = nullptr;

// The desktop icon that stands for an item's image.
QIcon imageIcon(ActivityItem::Image image)
{
    switch (image) {
    case ActivityItem::Image::cache:
        return QIcon::fromTheme("drive-harddisk");
    case ActivityItem::Image::search:
        return QIcon::fromTheme("edit-find");
    case ActivityItem::Image::document:
        return QIcon::fromTheme("edit-copy");
    case ActivityItem::Image::trash:
        return QIcon::fromTheme("user-trash");
    case ActivityItem::Image::clipboard:
        break;
    }
    // Reached for the clipboard image. Without a default label, a compiler that checks switches
    // can point out an image added to the enum.
    return QIcon::fromTheme("edit-paste");
}

QPixmap pausePixmap(const QWidget& widget)
{
    return QIcon::fromTheme("media-playback-pause", widget.style()->standardIcon(QStyle::SP_MediaPause))
        .pixmap(14, 14);
}

QString percentText(double value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f%%", value);
    return buffer;
}

// Adding the widgets to the row's layout also makes them children of the row, so hiding the
// returned widget hides them together. The stretch takes the width they leave.
QWidget* line(std::initializer_list<QWidget*> widgets, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    for (auto* widget : widgets)
        layout->addWidget(widget);
    layout->addStretch();
    return row;
}

} // namespace

ActivityProgressDetails::ActivityProgressDetails(std::shared_ptr<ActivityItem> item, bool reservesItemSpace,
                                                 QWidget* parent)
    : QWidget(parent), item(std::move(item)), reservesItemSpace(reservesItemSpace),
      countBar(new QProgressBar(this)), rightText(new QLabel(this)), noteIcon(new QLabel(this)),
      note(new ElidedLabel(this, Qt::ElideMiddle)), currentItemIcon(new QLabel(this)),
      currentItem(new ElidedLabel(this, Qt::ElideMiddle)), percentageBar(new QProgressBar(this)),
      percentage(new QLabel(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    countBar->setTextVisible(false);
    percentageBar->setTextVisible(false);
    // In tenths of a percent: refresh() sets 425 for 42.5.
    percentageBar->setRange(0, 1000);
    rightText->setAlignment(Qt::AlignRight);
    for (QLabel* label : {rightText, note, currentItem, percentage})
        label->setForegroundRole(QPalette::PlaceholderText);
    noteIcon->setPixmap(pausePixmap(*this));
    currentItemIcon->setPixmap(pausePixmap(*this));
    noteLine = line({noteIcon, note}, this);
    auto* percentageLine = new QWidget(this);
    auto* percentageLayout = new QHBoxLayout(percentageLine);
    percentageLayout->setContentsMargins(0, 0, 0, 0);
    // This makes the line the bar's parent, which refresh() relies on to hide bar and figure
    // together.
    percentageLayout->addWidget(percentageBar, 1);
    percentageLayout->addWidget(percentage);
    currentItemBlock = new QWidget(this);
    auto* blockLayout = new QVBoxLayout(currentItemBlock);
    blockLayout->setContentsMargins(0, 1, 0, 0);
    blockLayout->setSpacing(1);
    blockLayout->addWidget(line({currentItemIcon, currentItem}, currentItemBlock));
    blockLayout->addWidget(percentageLine);
    layout->addWidget(countBar);
    layout->addWidget(rightText);
    layout->addWidget(noteLine);
    layout->addWidget(currentItemBlock);
    // The parameter was moved from, so the member is meant here. The refresh() after it gives the
    // first content without waiting for a change.
    observer = this->item->addChangeObserver([this] { refresh(); });
    refresh();
}

ActivityProgressDetails::~ActivityProgressDetails()
{
    // The item is shared and may outlive this widget; an observer left behind would call refresh()
    // on a destroyed object.
    item->removeChangeObserver(observer);
}

void ActivityProgressDetails::refresh()
{
    const auto completed = item->completedUnitCount();
    const auto total = item->totalUnitCount();
    countBar->setVisible(completed && total && *total > 0);
    // isVisible() would be false until the window itself is shown, as in the constructor's
    // refresh(); this leaves the state of the widgets above out of the question.
    if (countBar->isVisibleTo(this)) {
        // Kept within the bar's int range; the ratio is what shows.
        const double ratio =
            std::clamp(static_cast<double>(*completed) / static_cast<double>(*total), 0.0, 1.0);
        // 30 of 120 units give 0.25 and so 250; 150 of 100 are cut to 1.0 and fill the bar.
        countBar->setRange(0, 1000);
        countBar->setValue(static_cast<int>(ratio * 1000));
    }
    const std::string right = item->rightText();
    rightText->setText(QString::fromStdString(right));
    rightText->setVisible(!right.empty());

    const auto& statusNote = item->statusNote();
    noteLine->setVisible(statusNote && !reservesItemSpace);
    // The member is typed QLabel but made as an ElidedLabel; a plain setText() would be
    // overwritten at the next resize and leave the tooltip stale.
    static_cast<ElidedLabel*>(note)->setFullText(QString::fromStdString(statusNote.value_or("")));

    const auto& target = item->currentItemTarget();
    const auto percent = item->currentItemPercentage();
    QString currentText;
    if (target)
        currentText =
            "Current Item: " +
            QString::fromStdString(item->currentItemSubtitle().value_or(target->filename().string()));
    // The lines stay in place whatever the item reports: a status note wins over the target, the
    // target over a blank, and a missing percentage shows as 0.0%.
    if (reservesItemSpace) {
        currentItemBlock->setVisible(true);
        currentItemIcon->setVisible(bool(statusNote));
        if (statusNote)
            currentText = QString::fromStdString(*statusNote);
        else if (!target)
            currentText = " ";
        percentageBar->setValue(static_cast<int>(percent.value_or(0) * 10));
        percentage->setText(percentText(percent.value_or(0)));
    } else {
        // Here the block goes away without a target, even when a percentage is known.
        currentItemBlock->setVisible(bool(target));
        currentItemIcon->setVisible(false);
        percentageBar->parentWidget()->setVisible(bool(percent));
        percentageBar->setValue(static_cast<int>(percent.value_or(0) * 10));
        percentage->setText(percentText(percent.value_or(0)));
    }
    static_cast<ElidedLabel*>(currentItem)->setFullText(currentText);
}

ActivityRow::ActivityRow(std::shared_ptr<ActivityItem> item, QWidget* parent)
    : QWidget(parent), item_(std::move(item)), title(new ElidedLabel(this, Qt::ElideMiddle)),
      cancelButton(new QToolButton(this))
{
    auto* icon = new QLabel(this);
    icon->setPixmap(imageIcon(item_->image).pixmap(16, 16));
    icon->setForegroundRole(QPalette::PlaceholderText);
    cancelButton->setText("✕");
    cancelButton->setObjectName("activityCancelButton");
    cancelButton->setAccessibleName("activityCancelButton");
    cancelButton->setAutoRaise(true);
    QObject::connect(cancelButton, &QToolButton::clicked, [this] { item_->cancel(); });
    auto* header = new QHBoxLayout();
    header->setSpacing(5);
    header->addWidget(icon);
    header->addWidget(title, 1);
    header->addWidget(cancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(5, 7, 5, 7);
    layout->addLayout(header);
    // The details observe the item on their own, so the row's refresh() need not touch them.
    layout->addWidget(new ActivityProgressDetails(item_, false, this));
    observer = item_->addChangeObserver([this] { refresh(); });
    refresh();
}

ActivityRow::~ActivityRow()
{
    item_->removeChangeObserver(observer);
}

void ActivityRow::refresh()
{
    static_cast<ElidedLabel*>(title)->setFullText(QString::fromStdString(item_->displayTitle()));
    cancelButton->setVisible(item_->canCancel() && !item_->hasCanceled());
}

// The registry must already be owned by a shared_ptr; the window shares it, so it is still there
// when the destructor removes the observer. The store is held by reference and must outlive the
// window.
ActivityWindowModern::ActivityWindowModern(ActivityController& registry, DefaultsStore& store)
    : registry(registry.shared_from_this()), store(store), list(new QVBoxLayout())
{
    setWindowTitle("Activity");
    WindowFrame::closesWithCloseKey(*this);
    setAttribute(Qt::WA_DeleteOnClose);
    auto* content = new QWidget();
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->addLayout(list);
    contentLayout->addStretch();
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);
    scroll->setMinimumSize(380, 80);
    scroll->setMaximumSize(1000, 1000);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
    WindowFrame::restore(*this, store, frameAutosaveName);
    observer = this->registry->addItemsObserver([this] { reloadRows(); });
    // Whether a cancel reaches an owner is not a published property: the registry's update tells.
    statusObserver = NotificationCenter::defaultCenter().addObserver(
        ActivityController::StatusChangedNotification, [this](const Notification&) {
            for (ActivityRow* row : rows())
                row->refresh();
        });
    reloadRows();
}

ActivityWindowModern::~ActivityWindowModern()
{
    registry->removeItemsObserver(observer);
    NotificationCenter::defaultCenter().removeObserver(statusObserver);
    // A new window may have been opened between the close and this deferred deletion; its pointer
    // must stay.
    if (current == this)
        current = nullptr;
}

ActivityWindowModern* ActivityWindowModern::instance()
{
    return current;
}

bool ActivityWindowModern::show(bool orderFrontIfAlreadyOpen, ActivityController& registry,
                                DefaultsStore& store)
{
    registry.setWindowClosedManually(false);
    if (current) {
        // Read before bringForward(), which may change it. An open window keeps the registry and
        // store it was made with.
        const bool wasVisible = current->isVisible();
        if (orderFrontIfAlreadyOpen)
            WindowFrame::bringForward(*current);
        return !wasVisible;
    }
    current = new ActivityWindowModern(registry, store);
    // A frame saved on a screen that has gone, or one placed past the edge, comes back on screen.
    WindowFrame::bringForward(*current);
    return true;
}

std::vector<ActivityRow*> ActivityWindowModern::rows() const
{
    std::vector<ActivityRow*> rows;
    for (int i = 0; i < list->count(); ++i)
        if (auto* row = dynamic_cast<ActivityRow*>(list->itemAt(i)->widget()))
            rows.push_back(row);
    return rows;
}

void ActivityWindowModern::reloadRows()
{
    // Rows of items still registered stay, so a row keeps its state while others come and go.
    std::vector<ActivityRow*> kept;
    for (ActivityRow* row : rows()) {
        // Every row leaves the layout, and the kept ones are added back below in the registry's
        // order. With rows A, B, C and items A, C, D, B is deleted, A and C return and D gets a
        // new row.
        list->removeWidget(row);
        const auto& items = registry->items();
        if (std::find(items.begin(), items.end(), row->item()) != items.end())
            kept.push_back(row);
        else
            delete row;
    }
    for (const auto& item : registry->items()) {
        auto found =
            std::find_if(kept.begin(), kept.end(), [&](ActivityRow* row) { return row->item() == item; });
        // A new row needs no parent here: the layout makes it a child of the scrolled content.
        list->addWidget(found != kept.end() ? *found : new ActivityRow(item));
    }
}

void ActivityWindowModern::closeEvent(QCloseEvent* event)
{
    // Saved while the window still has its geometry. Clearing the pointer next, before the
    // deferred deletion, lets a show() in between make a new window.
    WindowFrame::save(*this, store, frameAutosaveName);
    if (current == this)
        current = nullptr;
    registry->setWindowClosedManually(true);
    QWidget::closeEvent(event);
}

bool ActivityWindowShow(bool orderFrontIfAlreadyOpen)
{
    return ActivityWindowModern::show(orderFrontIfAlreadyOpen);
}

void ActivityWindowClose()
{
    if (auto* window = ActivityWindowModern::instance())
        window->close();
}

void installActivityWindowHooks(ActivityController& registry)
{
    // The registry is captured by reference, so the hook must not run after it is gone. The close
    // hook acts on whichever window is open.
    registry.setWindowHooks(
        {[&registry](bool orderFront) { return ActivityWindowModern::show(orderFront, registry); },
         [] { ActivityWindowClose(); }});
}

} // namespace tarnivo
