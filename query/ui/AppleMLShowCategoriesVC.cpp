#include "query/ui/AppleMLShowCategoriesVC.h"

#include "core/DefaultsStore.h"
#include "query/ImageVisionCommand.h"

#include <QLineEdit>
#include <QPointer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tarnivo {

namespace {

QPointer<AppleMLShowCategoriesVC>& openWindow()
{
    static QPointer<AppleMLShowCategoriesVC> window;
    return window;
}

} // namespace

AppleMLShowCategoriesVC::AppleMLShowCategoriesVC()
    : content(ImageVisionCommand::classifier(DefaultsStore::standard()).get())
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("Image Recognition Categories");
    setObjectName("AppleMLShowCategoriesVC_1");
    resize(480, 640);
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
    connect(filter, &QLineEdit::textChanged, this, [this](const QString& text) {
        content.searchText = text.toStdString();
        refill();
    });
    refill();
}

void AppleMLShowCategoriesVC::refill()
{
    list->clear();
    for (const auto& row : content.indexContentFiltered())
        list->addTopLevelItem(new QTreeWidgetItem(QStringList{QString::fromStdString(row.string)}));
}

AppleMLShowCategoriesVC* AppleMLShowCategoriesVC::shown()
{
    return openWindow().data();
}

void AppleMLShowCategoriesVC::show()
{
    if (!openWindow())
        openWindow() = new AppleMLShowCategoriesVC();
    openWindow()->QWidget::show();
    openWindow()->raise();
    openWindow()->activateWindow();
}

} // namespace tarnivo
