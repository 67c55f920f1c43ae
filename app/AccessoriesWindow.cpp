/*
 * Shows one accessory at a time under a pop-up, in a single window that a static pointer holds for
 * the whole program. Both a choice in the pop-up and a call from outside end in pick(), which
 * makes or finds the view and swaps it into the container. The container's layout holds at most
 * one view, and its only item tells which one is shown.
 */
#include "app/AccessoriesWindow.h"

#include "actions/ui/AudioPlayerView.h"
#include "core/ui/WindowFrame.h"

#include <QComboBox>
#include <QLabel>
#include <QVBoxLayout>

namespace tarnivo {

namespace {

// Null until the first show() and again after closeShared(). Closing the window does not delete
// it, so the pointer stays valid.
AccessoriesWindow* instance = nullptr;

} // namespace

const std::vector<AccessoriesWindow::Accessory>& AccessoriesWindow::accessories()
{
    // Each factory returns a new view without a parent; pick() gives it one.
    static const std::vector<Accessory> table{
        {"none", "None",
         [] {
             auto* hint = new QLabel("Choose an accessory from the pop-up menu above.");
             hint->setObjectName("noAccessory");
             hint->setAlignment(Qt::AlignCenter);
             hint->setWordWrap(true);
             hint->setForegroundRole(QPalette::PlaceholderText);
             return hint;
         }},
        {"audioPlayer", "Audio Player", [] { return new AudioPlayerView; }},
    };
    return table;
}

AccessoriesWindow* AccessoriesWindow::show()
{
    if (!instance) {
        instance = new AccessoriesWindow;
        instance->pick("none");
    }
    WindowFrame::bringForward(*instance);
    return instance;
}

AccessoriesWindow* AccessoriesWindow::show(const std::string& identifier)
{
    auto* window = show();
    window->pick(identifier);
    return window;
}

AccessoriesWindow* AccessoriesWindow::shared()
{
    return instance;
}

void AccessoriesWindow::closeShared()
{
    delete instance;
    instance = nullptr;
}

AccessoriesWindow::AccessoriesWindow()
    : QWidget(nullptr, Qt::Tool), popup_(new QComboBox(this)), container_(new QWidget(this))
{
    setWindowTitle("Accessories");
    WindowFrame::closesWithCloseKey(*this);
    popup_->setAccessibleName("Accessory");
    for (const auto& accessory : accessories())
        popup_->addItem(accessory.title, QString::fromStdString(accessory.identifier));
    // `activated` fires only for the user's choice, so the setCurrentIndex() in pick() does not
    // call pick() again.
    connect(popup_, &QComboBox::activated, this,
            [this](int index) { pick(popup_->itemData(index).toString().toStdString()); });
    container_->setLayout(new QVBoxLayout);
    container_->layout()->setContentsMargins(0, 0, 0, 0);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(popup_, 0, Qt::AlignHCenter);
    layout->addWidget(container_, 1);
    resize(420, 320);
}

void AccessoriesWindow::pick(const std::string& identifier)
{
    if (const int index = popup_->findData(QString::fromStdString(identifier)); index >= 0)
        popup_->setCurrentIndex(index);
    // Stays null for an unknown identifier, which is looked up with find() so that no empty entry
    // lands in `made`.
    QWidget* view = nullptr;
    if (auto it = made.find(identifier); it != made.end()) {
        view = it->second;
    } else {
        for (const auto& accessory : accessories())
            if (accessory.identifier == identifier)
                view = made[identifier] = accessory.make();
    }
    // A view taken out stays alive for the run: it is only hidden, still a child of the container.
    if (QWidget* shown = shownAccessory()) {
        // Picking the view already shown passes here too: it is taken out, then added and shown
        // again below.
        container_->layout()->removeWidget(shown);
        shown->hide();
    }
    if (view) {
        // The container becomes the owner, so the views are deleted with the window. A hidden or
        // newly parented view needs the explicit show().
        view->setParent(container_);
        container_->layout()->addWidget(view);
        view->show();
    }
}

QWidget* AccessoriesWindow::shownAccessory() const
{
    auto* item = container_->layout()->itemAt(0);
    return item ? item->widget() : nullptr;
}

} // namespace tarnivo
