/*
 * Builds the inspector's pages once and refills them from the model's state. A model change runs
 * modelChanged(), which picks the page and, for a single or found item, builds its details widget
 * from scratch. What must outlive such a rebuild, like showMore, showPeek and the preview's path,
 * therefore sits in the view; the buttons for the first two flip the flag and call modelChanged()
 * again. The single item's preview is apart from its details: it loads when the resting request
 * answers, so a quick move through a list needn't read each file passed.
 */
#include "inspector/ui/InspectorView.h"

#include "core/ui/Images.h"
#include "inspector/ui/FilePeekView.h"
#include "platform/desktop/ui/Workspace.h"
#include "platform/types/TypeRegistry.h"

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace tarnivo {

namespace {

// Gives back its argument, so a label can be made and set bold in one expression. font() is only
// read here: the changed copy has to be set on the label again.
QLabel* bold(QLabel* label)
{
    auto font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

QLabel* heading(const QString& text)
{
    return bold(new QLabel(text));
}

QLabel* secondary(const QString& text)
{
    auto* label = new QLabel(text);
    // Named by its palette role, not by a fixed colour, so the text follows a change of theme.
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

QLabel* selectable(const QString& text)
{
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// Selectable text that breaks anywhere (a digest has no place to break), as tall as its lines: a
// label would keep it on one line, wider than the column.
class WrappingText final : public QTextEdit {
  public:
    explicit WrappingText(const QString& text)
    {
        setPlainText(text);
        setReadOnly(true);
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        setFrameShape(QFrame::NoFrame);
        setWordWrapMode(QTextOption::WrapAnywhere);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        viewport()->setAutoFillBackground(false);
        // The document's own margin would set the digest in from the label above it and add to the
        // height.
        document()->setDocumentMargin(0);
        // The height follows the layout: when a narrower column wraps the text to more lines, the
        // document reports its new size and the widget is fixed to it. With both scroll bars off,
        // a line that doesn't fit couldn't be reached, so the height is rounded up: 31.2 becomes
        // 32.
        connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
                [this](const QSizeF& size) { setFixedHeight(int(std::ceil(size.height()))); });
    }
    // No width is asked for, so a long digest never widens the column; the height is the one last
    // fixed from the document.
    QSize sizeHint() const override { return {0, height()}; }
    QSize minimumSizeHint() const override { return sizeHint(); }
};

QFrame* divider()
{
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// A push button that only looks like a link, so clicks, keyboard use and accessibility work as for
// other buttons.
QPushButton* link(const QString& title)
{
    auto* button = new QPushButton(title);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet("QPushButton { color: palette(link); text-align: left; border: none; padding: 0; }");
    return button;
}

// The column's pages scroll; sideways only for what can't wrap.
QScrollArea* scrolling(QWidget* content)
{
    auto* area = new QScrollArea;
    // Lets the content follow the column's width; otherwise it would keep a size of its own and
    // its labels wouldn't wrap to the column.
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    // Reached with Tab, to scroll the column with the keys.
    area->setAccessibleName("Inspector");
    area->setWidget(content);
    return area;
}

void addInfoRow(QGridLayout* grid, const QString& label, const std::optional<std::string>& value)
{
    // A fact that is missing leaves no row, so callers can pass their optional values untested.
    if (!value)
        return;
    // A new QGridLayout already counts one row, so the first entry lands in row 1. Taking the next
    // row from the grid itself keeps the rows together when some facts are missing.
    const int row = grid->rowCount();
    grid->addWidget(secondary(label), row, 0, Qt::AlignLeft | Qt::AlignTop);
    // As wide as its cell: at a narrower width of its own the text wraps to more lines than the row's
    // height was reckoned for, and the last ones are cut.
    grid->addWidget(selectable(QString::fromStdString(*value)), row, 1, Qt::AlignTop);
}

QGridLayout* infoGrid()
{
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(6);
    // The values' column takes the spare width, so the labels' column stays as narrow as its
    // longest label.
    grid->setColumnStretch(1, 1);
    return grid;
}

QPixmap dot(const std::optional<LabelColor>& color, const QPalette& palette)
{
    QPixmap pixmap(10, 10);
    // A new pixmap's pixels are undefined; without this the corners around the circle could show
    // anything.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color ? QColor(color->red, color->green, color->blue, color->alpha)
                           : palette.color(QPalette::PlaceholderText));
    painter.drawEllipse(0, 0, 10, 10);
    return pixmap;
}

} // namespace

InspectorView::InspectorView(std::shared_ptr<InspectorViewModel> model, QWidget* parent,
                             FilePreviewView::Thumbnails thumbnails, Reveal reveal)
    : QWidget(parent), model(std::move(model)), reveal(reveal ? std::move(reveal) : [](const std::string& path) {
          Workspace::activateFileViewerSelecting({path});
      })
{
    setObjectName("inspector");
    setAccessibleName("Inspector");
    setMinimumWidth(280);
    setMaximumWidth(460);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    pages = new QStackedWidget(this);
    layout->addWidget(pages);

    emptyPage = new QWidget;
    pages->addWidget(emptyPage);

    multiplePage = new QWidget;
    auto* multiple = new QVBoxLayout(multiplePage);
    multiple->setSpacing(8);
    multiple->addStretch();
    auto* symbol = new QLabel;
    symbol->setPixmap(Images::loadSymbol("doc.on.doc").pixmap(48));
    multiple->addWidget(symbol, 0, Qt::AlignHCenter);
    multipleCount = heading("");
    multiple->addWidget(multipleCount, 0, Qt::AlignHCenter);
    multipleSize = secondary("");
    multiple->addWidget(multipleSize, 0, Qt::AlignHCenter);
    multiple->addStretch();
    pages->addWidget(multiplePage);

    auto* single = new QWidget;
    singleLayout = new QVBoxLayout(single);
    singleLayout->setSpacing(12);
    // The pages of this stack are the placeholder at index 0, the hex peek and the preview.
    previewArea = new QStackedWidget;
    previewArea->setFixedHeight(240);
    // Shown until the selection has rested on an item. showSingle() returns to it by its index, so
    // it has to be added first.
    auto* placeholder = new QFrame;
    placeholder->setAutoFillBackground(true);
    placeholder->setBackgroundRole(QPalette::AlternateBase);
    previewArea->addWidget(placeholder);
    peek_ = new FilePeekView;
    previewArea->addWidget(peek_);
    // The thumbnail source is copied here and moved into the found item's preview below, so this
    // use must come first.
    preview_ = new FilePreviewView(nullptr, thumbnails);
    previewArea->addWidget(preview_);
    singleLayout->addWidget(previewArea);
    // The stretch keeps the details at the top. replaceDetails() inserts at index 1, between the
    // preview and this stretch, and so relies on the order of these two.
    singleLayout->addStretch();
    singlePage = scrolling(single);
    pages->addWidget(singlePage);

    auto* found = new QWidget;
    foundLayout = new QVBoxLayout(found);
    foundLayout->setSpacing(12);
    foundPreview = new FilePreviewView(nullptr, std::move(thumbnails));
    foundPreview->setFixedHeight(240);
    foundLayout->addWidget(foundPreview);
    foundLayout->addStretch();
    foundPage = scrolling(found);
    pages->addWidget(foundPage);

    // Inside the constructor `model` is the parameter, which was moved from above, hence
    // `this->model`.
    observer = this->model->changes.add([this] { modelChanged(); });
    // Shows the state the model already has, without waiting for its next change.
    modelChanged();
}

InspectorView::~InspectorView()
{
    // The callback holds a bare `this` and the model is shared, so the model may live on after the
    // view; a change told then would reach a destroyed object.
    model->changes.remove(observer);
}

void InspectorView::modelChanged()
{
    const auto& state = model->state();
    if (const auto* item = std::get_if<InspectorViewModel::Item>(&state)) {
        // Whether we come from another state is read off the current page, so it must be asked
        // before showSingle() switches to its own.
        showSingle(*item, pages->currentWidget() != singlePage);
        return;
    }
    previewRest.reset();
    previewURL_.reset();
    if (const auto* info = std::get_if<InspectorViewModel::FoundItemInfo>(&state))
        showFound(*info);
    else if (const auto* multiple = std::get_if<InspectorViewModel::Multiple>(&state))
        showMultiple(*multiple);
    else
        pages->setCurrentWidget(emptyPage);
    // This preview belongs to the single item's page. It is emptied for the other states, so it
    // doesn't hold on to a file whose page was left.
    preview_->show(std::nullopt);
}

void InspectorView::showSingle(const InspectorViewModel::Item& item, bool fromAnotherState)
{
    // From one single item to the next the choices stay, and so does the old preview until the new
    // one is ready. After an empty, multiple or found state all starts afresh, with the
    // placeholder in view.
    if (fromAnotherState) {
        showMore = false;
        showPeek = false;
        previewURL_.reset();
        previewArea->setCurrentIndex(0);
    }
    // The selection may have moved on by the time this is answered, so the item is read from the
    // model again instead of being captured by reference. If A was asked for and B is selected by
    // then, the answer for A is dropped.
    previewRest.ask(item.url, [this](const std::string& url) {
        const auto* shown = std::get_if<InspectorViewModel::Item>(&model->state());
        if (!shown || shown->url != url)
            return;
        previewURL_ = url;
        showPreviewArea(*shown);
    });
    replaceDetails(singleLayout, singleContent, singleDetails(item));
    pages->setCurrentWidget(singlePage);
}

void InspectorView::showPreviewArea(const InspectorViewModel::Item& item)
{
    // Nothing has rested yet, for example when the hex button is clicked right after a selection:
    // the placeholder stays until the request is answered.
    if (!previewURL_)
        return;
    // For a folder the hex choice is passed over but not cleared, so the next file selected shows
    // its bytes again.
    if (item.isFile && showPeek) {
        peek_->show(*previewURL_);
        previewArea->setCurrentWidget(peek_);
        return;
    }
    // show() reads a file again even when it is the one shown, so coming back from hex to the same
    // path must not call it.
    if (preview_->path() != previewURL_)
        preview_->show(previewURL_);
    previewArea->setCurrentWidget(preview_);
}

void InspectorView::replaceDetails(QVBoxLayout* layout, QWidget*& current, QWidget* next)
{
    // The old details may hold the button whose click brought us here.
    if (current) {
        current->hide();
        // The widget is deleted once control is back in the event loop. Until then it still sits
        // in the layout, and hiding it first keeps it from taking up room beside its successor.
        current->deleteLater();
    }
    current = next;
    // `current` refers to the view's own member, so the next call finds this widget there to
    // remove. At index 1 it pushes an old one, if still present, down to 2.
    layout->insertWidget(1, next);
}

QWidget* InspectorView::singleDetails(const InspectorViewModel::Item& item)
{
    auto* details = new QWidget;
    auto* column = new QVBoxLayout(details);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto* header = new QHBoxLayout;
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    auto* name = bold(selectable(QString::fromStdString(item.name)));
    name->setObjectName("inspectorName");
    names->addWidget(name);
    // With a size it reads like "Folder - 12 MB"; without one the kind stands alone, with no
    // dangling dash.
    const std::string subtitle = item.sizeText.empty() ? item.kind : item.kind + " - " + item.sizeText;
    auto* sub = secondary(QString::fromStdString(subtitle));
    sub->setObjectName("inspectorSubtitle");
    names->addWidget(sub);
    header->addLayout(names, 1);
    if (item.isFile) {
        auto* toggle = new QToolButton;
        toggle->setObjectName("peekToggle");
        toggle->setAutoRaise(true);
        // Icon and help name what a click will bring, not what is shown now: over the preview they
        // offer hex.
        toggle->setIcon(Images::loadSymbol(showPeek ? "doc" : "number"));
        const QString help = showPeek ? "Show preview" : "Show hex";
        toggle->setToolTip(help);
        toggle->setAccessibleName(help);
        // The first call rebuilds the details and so gives the button its other icon. The second
        // swaps preview and hex at once for the path that has already rested, without waiting for
        // another request to be answered.
        connect(toggle, &QToolButton::clicked, this, [this] {
            showPeek = !showPeek;
            modelChanged();
            if (const auto* shown = std::get_if<InspectorViewModel::Item>(&model->state()))
                showPreviewArea(*shown);
        });
        header->addWidget(toggle, 0, Qt::AlignTop);
    }
    column->addLayout(header);

    column->addWidget(divider());
    column->addWidget(heading("Information"));
    auto* grid = infoGrid();
    addInfoRow(grid, "Created", item.created);
    addInfoRow(grid, "Modified", item.modified);
    addInfoRow(grid, "Last opened", item.lastOpened);
    addInfoRow(grid, "Dimensions", item.dimensions);
    if (showMore) {
        addInfoRow(grid, "Where", item.path);
        addInfoRow(grid, "Size", item.byteCountText);
        if (item.typeIdentifier)
            addInfoRow(grid, "Type", TypeRegistry::shared().mimeTypeText(*item.typeIdentifier));
    }
    auto* more = link(showMore ? "Show Less" : "Show More");
    connect(more, &QPushButton::clicked, this, [this] {
        showMore = !showMore;
        modelChanged();
    });
    // rowCount() is one past the last row, so the link comes below the facts, across both columns.
    grid->addWidget(more, grid->rowCount(), 0, 1, 2, Qt::AlignLeft);
    column->addLayout(grid);

    if (!item.tags.empty()) {
        column->addWidget(divider());
        column->addWidget(heading("Tags"));
        for (const auto& tag : item.tags) {
            auto* row = new QHBoxLayout;
            row->setSpacing(6);
            auto* colour = new QLabel;
            colour->setPixmap(dot(tag.color, palette()));
            row->addWidget(colour);
            row->addWidget(new QLabel(QString::fromStdString(tag.name)), 1);
            column->addLayout(row);
        }
    }
    if (item.isFile) {
        column->addWidget(divider());
        column->addWidget(heading("Hashes"));
        column->addWidget(hashesSection());
    }
    return details;
}

// Draws the state the model's hashes are in: a link to start, a busy bar, the failure's message or
// the finished rows. It keeps nothing itself, as the section is made anew with the details around
// it.
QWidget* InspectorView::hashesSection()
{
    auto* section = new QWidget;
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    const auto& state = model->hashState();
    if (std::holds_alternative<InspectorViewModel::Idle>(state)) {
        auto* show = link("Show Hashes");
        connect(show, &QPushButton::clicked, this, [this] { model->computeHashes(); });
        column->addWidget(show);
    } else if (std::holds_alternative<InspectorViewModel::Computing>(state)) {
        auto* row = new QHBoxLayout;
        row->setSpacing(6);
        auto* spinner = new QProgressBar;
        // An empty range makes Qt draw a busy bar without a percentage.
        spinner->setRange(0, 0);
        spinner->setMaximumSize(40, 12);
        spinner->setTextVisible(false);
        row->addWidget(spinner);
        row->addWidget(secondary("Calculating\u2026"), 1);
        column->addLayout(row);
    } else if (const auto* failed = std::get_if<InspectorViewModel::Failed>(&state)) {
        auto* message = secondary(QString::fromStdString(failed->message));
        message->setWordWrap(true);
        column->addWidget(message);
    } else {
        auto font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setPointSizeF(font.pointSizeF() * 0.85);
        // std::get throws when the variant holds something else, so a further hash state needs a
        // branch of its own above this one.
        for (const auto& row : std::get<std::vector<InspectorViewModel::HashRow>>(state)) {
            auto* line = new QHBoxLayout;
            line->addWidget(secondary(QString::fromStdString(row.label)), 1);
            auto* copy = new QToolButton;
            copy->setAutoRaise(true);
            copy->setIcon(Images::loadSymbol("doc.on.doc"));
            const QString help = QString::fromStdString("Copy " + row.label);
            copy->setToolTip(help);
            copy->setAccessibleName(help);
            // The value is copied into the handler: the row belongs to the model's state, which
            // may have been replaced by the time of the click.
            connect(copy, &QToolButton::clicked, this, [value = QString::fromStdString(row.value)] {
                QGuiApplication::clipboard()->clear();
                QGuiApplication::clipboard()->setText(value);
            });
            line->addWidget(copy);
            column->addLayout(line);
            auto* value = new WrappingText(QString::fromStdString(row.value));
            value->setFont(font);
            value->setObjectName("hash" + QString::fromStdString(row.label));
            value->setAccessibleName(QString::fromStdString(row.label));
            column->addWidget(value);
        }
    }
    return section;
}

void InspectorView::showFound(const InspectorViewModel::FoundItemInfo& info)
{
    // Several items found in one file share its container. Moving between them changes the details
    // alone, as show() would read the file again.
    if (foundPreview->path() != info.containerURL)
        foundPreview->show(info.containerURL);
    auto* details = new QWidget;
    auto* column = new QVBoxLayout(details);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    auto* icon = new QLabel;
    icon->setPixmap(Images::loadSymbol(info.symbolName).pixmap(28));
    header->addWidget(icon, 0, Qt::AlignTop);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    // A summary's title is the matched text itself, so the header gets a fixed name and the text a
    // section of its own below.
    auto* title = bold(selectable(QString::fromStdString(info.isSummary ? "Text Match" : info.title)));
    names->addWidget(title);
    names->addWidget(secondary(QString::fromStdString(info.category + " in " + info.containerName)));
    header->addLayout(names, 1);
    column->addLayout(header);
    if (info.isSummary) {
        column->addWidget(divider());
        column->addWidget(selectable(QString::fromStdString(info.title)));
    }
    column->addWidget(divider());
    auto* grid = infoGrid();
    addInfoRow(grid, "Kind", info.category);
    addInfoRow(grid, "Size", info.sizeText);
    addInfoRow(grid, "Modified", info.modifiedText);
    // addInfoRow() leaves out a missing value but not an empty string, so an empty location has to
    // be caught here.
    if (!info.location.empty())
        addInfoRow(grid, "Location", info.location);
    addInfoRow(grid, "Inside", info.containerURL);
    addInfoRow(grid, "CRC-32", info.crcText);
    column->addLayout(grid);
    auto* revealButton = link("Reveal Container in File Manager");
    connect(revealButton, &QPushButton::clicked, this, [this, container = info.containerURL] { reveal(container); });
    column->addWidget(revealButton);
    replaceDetails(foundLayout, foundContent, details);
    pages->setCurrentWidget(foundPage);
}

// This page's labels are made once and only rewritten, so there are no details to replace.
void InspectorView::showMultiple(const InspectorViewModel::Multiple& multiple)
{
    multipleCount->setText(QString::number(multiple.count) + " items selected");
    multipleSize->setText(QString::fromStdString(multiple.totalSize));
    pages->setCurrentWidget(multiplePage);
}

} // namespace tarnivo
