#include "window/ui/QueryTextFieldsVC.h"

#include <QApplication>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputMethod>
#include <QStyle>

namespace tarnivo {

namespace {

QString toQString(const std::string& text)
{
    return QString::fromStdString(text);
}

// The size the typed text and the text under it share, so that they line up.
QFont queryFont()
{
    QFont font = QApplication::font();
    font.setPointSizeF(19);
    return font;
}

} // namespace

std::optional<std::string> QueryTextFieldsVC::getCurrentInputSourceID()
{
    const QLocale locale = QGuiApplication::inputMethod()->locale();
    if (locale.language() == QLocale::C)
        return std::nullopt;
    return locale.name().toStdString();
}

QueryTextFieldsVC::QueryTextFieldsVC(QueryField::Environment environment, QWidget* parent)
    : QWidget(parent), border_(new QueryTextFieldBorder(this)),
      searchInputBelowText_(new AutoCompleteSuggestionTextField(border_)),
      searchInput_(new QueryTextFieldWithBlobs(border_)), stopStartButton_(new PointerButton(searchInput_)),
      modeButton_(new BlobButton(this))
{
    for (QLineEdit* edit : {static_cast<QLineEdit*>(searchInputBelowText_), static_cast<QLineEdit*>(searchInput_)}) {
        edit->setFont(queryFont());
        edit->setFrame(false);
    }
    // The input is see-through, so the completion under it shows beyond the typed text.
    QPalette clear = searchInput_->palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    searchInput_->setPalette(clear);
    searchInputBelowText_->setPalette([&] {
        QPalette p = searchInputBelowText_->palette();
        p.setColor(QPalette::Base, Qt::transparent);
        return p;
    }());
    auto* stack = new QGridLayout(border_);
    stack->setContentsMargins(6, 3, 6, 3);
    stack->addWidget(searchInputBelowText_, 0, 0);
    stack->addWidget(searchInput_, 0, 0);
    searchInput_->raise();

    // The button lies in the input, whose pointer is the I-beam; over the button it is the arrow.
    stopStartButton_->setFlat(true);
    // Reached with Tab (a click leaves the focus in the input); Return and Space press it.
    stopStartButton_->setFocusPolicy(Qt::TabFocus);
    stopStartButton_->setAutoDefault(true);
    stopStartButton_->setFixedSize(22, 22);
    auto* inInput = new QHBoxLayout(searchInput_);
    // The input keeps its own size; the layout only places the button.
    inInput->setSizeConstraint(QLayout::SetNoConstraint);
    inInput->setContentsMargins(0, 0, 2, 0);
    inInput->addStretch(1);
    inInput->addWidget(stopStartButton_, 0, Qt::AlignVCenter);
    modeButton_->setFocusPolicy(Qt::TabFocus);
    modeButton_->setAutoDefault(true);
    showMode(EasySearchMode::name);
    searchInput_->setAccessibleName(QStringLiteral("Search field"));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(border_, 1);
    row->addWidget(modeButton_);

    environment.inputLocale = &QueryTextFieldsVC::getCurrentInputSourceID;
    field_ = QueryField::create(std::move(environment));

    searchInput_->queryUndoManagerProvider = field_;
    searchInput_->onCommand = [this](QueryFieldCommand command) { return field_->doCommandBy(command); };
    connect(searchInput_, &QLineEdit::textEdited, this, [this] { field_->controlTextDidChange(); });
    connect(stopStartButton_, &QPushButton::clicked, this, [this] { field_->startStopAction(); });
    connect(modeButton_, &QPushButton::clicked, this, &QueryTextFieldsVC::switchModeAction);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { focusChanged(now); });
    connect(QGuiApplication::inputMethod(), &QInputMethod::localeChanged, this,
            [this] { field_->inputSourceChanged(); });
    field_->setView(this);
}

QueryTextFieldsVC::~QueryTextFieldsVC()
{
    field_->setView(nullptr);
}

void QueryTextFieldsVC::switchModeAction()
{
    showMode(nextEasySearchMode(modeButton_->property("tag").toLongLong()));
}

void QueryTextFieldsVC::showMode(EasySearchMode mode)
{
    modeButton_->setProperty("tag", qlonglong(static_cast<std::int64_t>(mode)));
    const QString title = QString::fromUtf8(easySearchModeTitle(mode));
    modeButton_->setText(title);
    // The title alone ("name") does not say that pressing it switches the search mode.
    modeButton_->setAccessibleName(QStringLiteral("Search mode: ") + title);
}

void QueryTextFieldsVC::focusChanged(QWidget* now)
{
    // Focus leaving the application keeps the mark; focus on another control clears it.
    if (now == searchInput_)
        searchInput_->isFirstResponder = true;
    else if (now)
        searchInput_->isFirstResponder = false;
    border_->update();
    // A flat button shows no focus: the button Tab reached stands out as a button.
    stopStartButton_->setFlat(now != stopStartButton_);
}

std::string QueryTextFieldsVC::text() const
{
    return searchInput_->text().toStdString();
}

void QueryTextFieldsVC::setText(const std::string& text)
{
    searchInput_->setText(toQString(text));
}

TextRange QueryTextFieldsVC::selectedRange() const
{
    if (searchInput_->hasSelectedText())
        return {searchInput_->selectionStart(), searchInput_->selectionLength()};
    return {searchInput_->cursorPosition(), 0};
}

void QueryTextFieldsVC::focus(std::optional<TextRange> selection)
{
    searchInput_->setFocus(Qt::OtherFocusReason);
    if (selection)
        searchInput_->setSelection(selection->location, selection->length);
}

bool QueryTextFieldsVC::isScrolledSideways() const
{
    // A line edit scrolls only a text that does not fit, and then a tail would not show anyway.
    const int room = searchInput_->contentsRect().width() - searchInput_->textMargins().left() -
                     searchInput_->textMargins().right() - 4;
    return searchInput_->fontMetrics().horizontalAdvance(searchInput_->text()) > room;
}

void QueryTextFieldsVC::setTextStyle(const std::vector<QueryTextStyleRun>& runs)
{
    // The text is coloured again when the composed text arrives.
    if (searchInput_->isComposing())
        return;
    std::vector<LineEditColor> colors;
    for (const auto& run : runs)
        if (run.color)
            colors.push_back({run.range, QColor::fromRgbF(static_cast<float>(run.color->red),
                                                          static_cast<float>(run.color->green),
                                                          static_cast<float>(run.color->blue))});
    setLineEditColors(*searchInput_, colors);
}

void QueryTextFieldsVC::showBelowText(const QueryFieldBelowText& below)
{
    searchInputBelowText_->showBelow(below);
}

void QueryTextFieldsVC::reserveButtonRoom(bool shown)
{
    const int room = shown ? stopStartButton_->width() + 2 : 0;
    for (QLineEdit* edit : {static_cast<QLineEdit*>(searchInputBelowText_), static_cast<QLineEdit*>(searchInput_)}) {
        QMargins margins = edit->textMargins();
        margins.setRight(room);
        edit->setTextMargins(margins);
    }
}

void QueryTextFieldsVC::showButton(QueryFieldButton button)
{
    switch (button) {
    case QueryFieldButton::hidden:
        stopStartButton_->hide();
        reserveButtonRoom(false);
        return;
    case QueryFieldButton::stop:
        stopStartButton_->setText({});
        stopStartButton_->setIcon(QIcon::fromTheme(QStringLiteral("process-stop"),
                                                   style()->standardIcon(QStyle::SP_BrowserStop)));
        stopStartButton_->setAccessibleName(QStringLiteral("Stop"));
        break;
    case QueryFieldButton::returnSymbol:
        stopStartButton_->setIcon({});
        stopStartButton_->setText(QStringLiteral("\u23CE"));
        stopStartButton_->setAccessibleName(QStringLiteral("Search"));
        break;
    }
    stopStartButton_->show();
    reserveButtonRoom(true);
}

} // namespace tarnivo
