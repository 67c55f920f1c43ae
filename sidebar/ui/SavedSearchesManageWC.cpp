/*
 * Shows the saved searches in a two-column table where a name can be edited in place and a row
 * deleted after a question. Row n of the table stands for `items[n]`, and rebuildTable() replaces
 * both together. Edits and deletions go to `searches` and are saved there; a DidChange
 * notification leads back to rebuildTable(). The `rebuilding` flag keeps the table's own refill
 * from being taken for a user's rename.
 */
#include "sidebar/ui/SavedSearchesManageWC.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/ui/Alert.h"
#include "core/ui/WindowFrame.h"
#include "sidebar/ui/SidebarIcons.h"

namespace tarnivo {

namespace {

// A QPointer turns null by itself when the window is destroyed, so closing needs no code to clear
// it.
QPointer<SavedSearchesManageWC>& kept()
{
    static QPointer<SavedSearchesManageWC> window;
    return window;
}

} // namespace

SavedSearchesManageWC* SavedSearchesManageWC::showSavedSearchesManageWindow(DefaultsStore& store)
{
    // `store` counts only when a window is created; an open one stays with the store it was given.
    if (!kept())
        kept() = new SavedSearchesManageWC(store);
    WindowFrame::bringForward(*kept());
    return kept();
}

SavedSearchesManageWC* SavedSearchesManageWC::shown()
{
    return kept();
}

SavedSearchesManageWC::SavedSearchesManageWC(DefaultsStore& store) : searches(store)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("Manage Searches");
    WindowFrame::closesWithCloseKey(*this);
    setObjectName("SavedSearchesDeleteWC");
    resize(520, 320);
    auto* layout = new QVBoxLayout(this);
    table = new QTableWidget(0, 2, this);
    table->setHorizontalHeaderLabels({"Name", "Query"});
    table->horizontalHeader()->setStretchLastSection(true);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->verticalHeader()->hide();
    layout->addWidget(table, 1);
    auto* buttons = new QHBoxLayout;
    deleteButton_ = new QPushButton("Delete", this);
    auto* close = new QPushButton("Close", this);
    buttons->addWidget(deleteButton_);
    buttons->addStretch(1);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(deleteButton_, &QPushButton::clicked, this, [this] { deleteAction(); });
    // `this->` is needed: a bare `close` would name the button above, not the method.
    connect(close, &QPushButton::clicked, this, [this] { this->close(); });
    connect(table, &QTableWidget::itemSelectionChanged, this, [this] { updateButtons(); });
    connect(table, &QTableWidget::cellChanged, this, [this](int row, int column) { onEnterInTextField(row, column); });
    // The store's notification reaches `searches` first (it was registered first), so the table
    // rebuilds from the new list.
    changeObserver = NotificationCenter::defaultCenter().addObserver(
        SavedSearches::DidChange, [this](const Notification&) { rebuildTable(); },
        NotificationCenter::Delivery::mainQueue);
    rebuildTable();
}

SavedSearchesManageWC::~SavedSearchesManageWC()
{
    // The callback holds `this`, so it must be gone before the window is.
    NotificationCenter::defaultCenter().removeObserver(changeObserver);
}

// Taking the focus from the editor makes the delegate commit its text, which reaches
// onEnterInTextField() through cellChanged while the window still exists.
void SavedSearchesManageWC::closeEvent(QCloseEvent* event)
{
    // A rename in progress ends first.
    if (QWidget* editor = table->indexWidget(table->currentIndex()); editor && editor->hasFocus())
        table->setFocus();
    QWidget::closeEvent(event);
}

void SavedSearchesManageWC::rebuildTable()
{
    // setItem() emits cellChanged just as typing does; without the flag each filled row would be
    // added and saved again.
    rebuilding = true;
    items = searches.items();
    table->clearContents();
    table->setRowCount(int(items.size()));
    for (int row = 0; row < int(items.size()); ++row) {
        const auto& item = items[std::size_t(row)];
        auto* name = new QTableWidgetItem(symbolIcon(item.image()), QString::fromStdString(item.displayName));
        auto* query = new QTableWidgetItem(QString::fromStdString(item.queryString));
        // The query is shown but not editable, so column 0 is the one a user can change.
        query->setFlags(query->flags() & ~Qt::ItemIsEditable);
        table->setItem(row, 0, name);
        table->setItem(row, 1, query);
    }
    rebuilding = false;
    updateButtons();
}

void SavedSearchesManageWC::updateButtons()
{
    deleteButton_->setEnabled(!table->selectionModel()->selectedRows().isEmpty());
}

void SavedSearchesManageWC::onEnterInTextField(int row, int column)
{
    if (rebuilding || row < 0 || row >= int(items.size()))
        return;
    if (column == 0) {
        // The new name goes into a copy; `items` changes only in rebuildTable().
        auto item = items[std::size_t(row)];
        item.displayName = table->item(row, 0)->text().toStdString();
        searches.add(item);
        searches.save();
    }
}

void SavedSearchesManageWC::deleteAction()
{
    const auto selected = table->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return;
    // A copy, since the question runs an event loop in which a rebuild may replace `items`.
    const auto item = items.at(std::size_t(selected.front().row()));
    if (!askDelete(item.displayName))
        return;
    searches.deleteItem(item);
    searches.save();
}

bool SavedSearchesManageWC::askDelete(const std::string& name)
{
    auto alert = Alert::alert("Are you sure you want to delete the search \u201c" + name + "\u201d?", "Delete", "Cancel",
                              std::nullopt, "This item will be deleted immediately. You can\u2019t undo this action.");
    alert->setIcon(QMessageBox::Critical);
    // Delete is the first button; any other outcome counts as no.
    return Alert::runModal(*alert) == Alert::Response::first;
}

} // namespace tarnivo
