/*
 * Shows a filterable list of image categories in a single window that deletes itself when closed.
 * A static guarded pointer tracks the open window: show() fills it and closeEvent clears it.
 * Typing in the filter changes the content's search text and rebuilds the list. Moves and resizes
 * schedule a delayed save of the frame, and closing saves it at once.
 */
#include "query/ui/AppleMLShowCategoriesVC.h"

#include "core/DefaultsStore.h"
#include "core/GCDAdditions.h"
#include "core/ui/ErrorAlert.h"
#include "core/ui/WindowFrame.h"
#include "query/ImageVisionCommand.h"

#include <QCloseEvent>

#include <QLineEdit>
#include <QPointer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tarnivo {

namespace {

// QPointer turns null when the widget is destroyed, so a window deleted by some other route than
// closeEvent does not leave a dangling pointer here.
QPointer<AppleMLShowCategoriesVC>& openWindow()
{
    static QPointer<AppleMLShowCategoriesVC> window;
    return window;
}

// Reports a missing classifier in an alert, then still returns null, so the window is opened
// either way.
std::shared_ptr<ImageClassifier> listingClassifier()
{
    auto classifier = AppleMLShowCategoriesVC::makeClassifier();
    if (!classifier)
        GuruMeditation::showErrorAlert(
            {"ImageRecognition", 0,
             "Image Recognition cannot list its categories: neither OpenCV's object "
             "detectors nor the chosen classifier model could be loaded."});
    return classifier;
}

} // namespace

// Called each time a window is constructed, so a replacement takes effect from the next new window
// and leaves an open one as it is.
std::function<std::shared_ptr<ImageClassifier>()> AppleMLShowCategoriesVC::makeClassifier = [] {
    return ImageVisionCommand::classifier(DefaultsStore::standard());
};

AppleMLShowCategoriesVC::AppleMLShowCategoriesVC() : content(listingClassifier().get())
{
    // The window is created with new and has no parent, so closing it is what frees it.
    setAttribute(Qt::WA_DeleteOnClose);
    // Titled, closable and resizable (so it may be maximised), without a minimize button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMaximizeButtonHint);
    setWindowTitle("Image Recognition Categories");
    WindowFrame::closesWithCloseKey(*this);
    setObjectName("AppleMLShowCategoriesVC_1");
    resize(480, 640);
    // In the middle of the screen the first time, then where the user left it.
    WindowFrame::centre(*this);
    WindowFrame::restore(*this, DefaultsStore::standard(), frameAutosaveName);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 2);
    filter = new QLineEdit(this);
    filter->setPlaceholderText("Filter");
    filter->setAccessibleName("Filter");
    list = new QTreeWidget(this);
    list->setHeaderLabels({"Name"});
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(filter);
    layout->addWidget(list);
    // Passing `this` as context ends the connection with the window, so the lambda cannot run on a
    // destroyed one.
    connect(filter, &QLineEdit::textChanged, this, [this](const QString& text) {
        content.searchText = text.toStdString();
        refill();
    });
    // Needed for the first fill, since textChanged fires only once the filter text changes.
    refill();
}

// Rebuilds the list from scratch: clear() deletes the old items, and the tree takes ownership of
// the new ones. Any selection is lost with them.
void AppleMLShowCategoriesVC::refill()
{
    list->clear();
    for (const auto& row : content.indexContentFiltered())
        list->addTopLevelItem(new QTreeWidgetItem(QStringList{QString::fromStdString(row.string)}));
}

void AppleMLShowCategoriesVC::closeEvent(QCloseEvent* event)
{
    // Saved now because a delayed save still pending may find the window already gone and then
    // does nothing.
    saveFrame();
    // The next show() opens a new window, also before this one is deleted.
    if (openWindow() == this)
        openWindow() = nullptr;
    QWidget::closeEvent(event);
}

void AppleMLShowCategoriesVC::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    saveFrameSoon();
}

void AppleMLShowCategoriesVC::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    saveFrameSoon();
}

// Does nothing while the window is hidden, so the sizing and placing done in the constructor do
// not schedule a save.
void AppleMLShowCategoriesVC::saveFrameSoon()
{
    // Kept as it changes, so that a window still open at quit is remembered too; one write after a drag
    // or resize has settled.
    if (!isVisible())
        return;
    // Each call cancels the pending one under the same key, so the save runs half a second after
    // the last change. The guarded pointer covers a window closed and deleted within that time.
    GCDAdditions::cancelPreviousThenPerform(frameAutosaveName, 0.5, [window = QPointer(this)] {
        if (window)
            window->saveFrame();
    });
}

void AppleMLShowCategoriesVC::saveFrame()
{
    WindowFrame::save(*this, DefaultsStore::standard(), frameAutosaveName);
}

AppleMLShowCategoriesVC* AppleMLShowCategoriesVC::shown()
{
    return openWindow().data();
}

void AppleMLShowCategoriesVC::show()
{
    // An open window is reused with its list and filter text as they are; a new one is built only
    // when the pointer is null.
    if (!openWindow())
        openWindow() = new AppleMLShowCategoriesVC();
    WindowFrame::bringForward(*openWindow());
}

} // namespace tarnivo
