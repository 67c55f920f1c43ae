/*
 * Builds the bar once and refills its pop-up from a model on each showModel call. The button and
 * the pop-up pass the user's choice to the closures of the model shown last.
 */
#include "window/ui/BrowsePlacardView.h"

#include "core/ui/Images.h"

#include <QComboBox>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QToolButton>

namespace tarnivo {

namespace {

constexpr int iconSide = 15;

} // namespace

BrowsePlacardView::BrowsePlacardView(QWidget* parent) : QWidget(parent)
{
    setObjectName("browsePlacard");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 0, 10, 10);
    row->setSpacing(0);
    row->addSpacing(4);
    close = new QToolButton(this);
    close->setIcon(Images::loadSymbol("xmark.circle.fill", "window-close"));
    close->setAutoRaise(true);
    close->setToolTip("Close and return to your results");
    close->setAccessibleName("Close browse");
    row->addWidget(close);
    picker_ = new QComboBox(this);
    picker_->setAccessibleName("Browse location");
    picker_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    picker_->setIconSize(QSize(iconSide, iconSide));
    row->addWidget(picker_);
    row->addStretch(1);
    // The model is looked up at the click, so a later showModel takes effect without reconnecting;
    // before the first one the click does nothing.
    connect(close, &QToolButton::clicked, this, [this] {
        if (model)
            model->onClose();
    });
    // The activated signal comes from the user's choice only, not from setCurrentIndex.
    connect(picker_, &QComboBox::activated, this, [this](int entry) {
        if (model)
            model->onSelectAncestor(picker_->itemData(entry).toULongLong());
    });
}

void BrowsePlacardView::showModel(const BrowsePlacardModel& shown)
{
    // Only the address is kept, so the caller must keep the model alive as long as the bar can be
    // used.
    model = &shown;
    const QSignalBlocker quiet(picker_);
    picker_->clear();
    const QIcon folder = QFileIconProvider().icon(QFileIconProvider::Folder);
    const auto& titles = shown.ancestorTitles;
    // The browsed level first, the outermost last; each entry carries its index.
    for (std::size_t i = titles.size(); i-- > 0;) {
        // Titles run from the outermost level inwards, and the rows are reversed. For "a.zip",
        // "docs", "img" the rows are "img", "docs", "a.zip" with data 2, 1, 0, so choosing the
        // last row reports level 0.
        const bool browsed = i + 1 == titles.size();
        const QIcon icon = browsed && shown.iconFile
                               ? QFileIconProvider().icon(QFileInfo(QString::fromStdString(*shown.iconFile)))
                               : folder;
        picker_->addItem(icon, QString::fromStdString(titles[i]), QVariant::fromValue<qulonglong>(i));
    }
    picker_->setCurrentIndex(titles.empty() ? -1 : 0);
    show();
}

} // namespace tarnivo
