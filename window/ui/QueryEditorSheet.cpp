/*
 * Builds a dialog that edits a query through a QueryViewModel: name fields on top, then one row
 * per command, then Cancel and OK. Widgets write the user's input into the model, and refresh()
 * rebuilds the rows from it; the criteria pop-up works on the same model through an adapter that
 * poses as a query field. Row edits queue refresh() instead of calling it, because the rebuild
 * discards the very widgets whose signals are running. OK asks the model for the finished text and
 * passes it to onOk.
 */
#include "window/ui/QueryEditorSheet.h"

#include "content/search/ContentSearchCommand.h"
#include "content/ui/ContentSearchVC.h"
#include "core/ui/Images.h"
#include "query/Command.h"
#include "window/QueryField.h"
#include "window/ui/SearchArgumentsPopUp.h"

#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarnivo {

namespace {

// The pop-up inside the editor edits the working query as if it were a window's query field.
class QueryTextFieldsAdapter final : public QueryTextFieldsInterface {
  public:
    // The model is held weakly: once the sheet has let go of it, reads give an empty text and
    // writes are dropped without calling `changed`.
    QueryTextFieldsAdapter(std::weak_ptr<QueryViewModel> model, std::function<void()> changed)
        : model(std::move(model)), changed(std::move(changed))
    {
    }
    // Delegate, selection, focus and search state belong to a window's query field; the sheet has
    // no use for them, so these calls do nothing.
    void setDelegate(std::weak_ptr<QueryFieldDelegate>) override {}
    std::string stringValue() const override
    {
        const auto m = model.lock();
        return m ? m->query().baseString() : std::string();
    }
    void setStringValue(const std::string& text, bool) override
    {
        if (const auto m = model.lock()) {
            m->setQueryText(text);
            changed();
        }
    }
    void setSelection(TextRange) override {}
    void makeFirstResponder() override {}
    void parentViewWillAppear() override {}
    void searchStopped() override {}
    void searchStarted() override {}
    void showQueryProblems() override {}

  private:
    std::weak_ptr<QueryViewModel> model;
    std::function<void()> changed;
};

QFrame* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

void sized(QWidget* widget, const RowControl& control)
{
    // A width of 0 or less sets no limit and leaves the size to the layout.
    if (control.width > 0)
        widget->setFixedWidth(static_cast<int>(control.width));
    if (control.minimumWidth > 0)
        widget->setMinimumWidth(static_cast<int>(control.minimumWidth));
}

// Shows `shown` while the mouse is over the watched widget.
class HoverShows final : public QObject {
  public:
    // makeRow() parents the filter to the row it watches and passes a widget inside that row, so
    // both end with the row and a plain pointer is enough.
    HoverShows(QWidget* shown, QObject* parent) : QObject(parent), shown(shown) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Enter)
            shown->show();
        else if (event->type() == QEvent::Leave)
            shown->hide();
        return false;
    }

  private:
    QWidget* shown;
};

// Drawn at 0.6 opacity, fully while the mouse is over its button.
QIcon fadedUntilHovered(const QIcon& icon)
{
    // 40 pixels are twice the 20 at which the row buttons show the icon, which leaves detail for
    // high-density screens.
    const QPixmap full = icon.pixmap(QSize(40, 40));
    QPixmap faded(full.size());
    faded.fill(Qt::transparent);
    QPainter painter(&faded);
    painter.setOpacity(0.6);
    painter.drawPixmap(0, 0, full);
    // Painting has to end before the pixmap is copied into the icon.
    painter.end();
    QIcon result;
    result.addPixmap(faded, QIcon::Normal);
    // A tool button with auto-raise asks for the Active pixmap while the mouse is over it, so the
    // buttons using this icon need setAutoRaise(true).
    result.addPixmap(full, QIcon::Active);
    return result;
}

} // namespace

QueryEditorSheet::QueryEditorSheet(const std::string& queryText, DefaultsStore& defaults,
                                   ShowHelpFile showHelp_, QWidget* parent)
    : QDialog(parent), model_(std::make_shared<QueryViewModel>(queryText)), showHelp(std::move(showHelp_))
{
    setObjectName("queryEditor");
    setWindowTitle("Edit Query");
    setWindowModality(Qt::WindowModal);
    setMinimumSize(740, 540);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(25, 10, 10, 10);
    stack->setSpacing(0);

    auto* top = new QHBoxLayout;
    top->addStretch(1);
    auto criteria = std::make_shared<SearchArgumentsPopupController>(SearchArgumentsContext::queryEditor, defaults);
    // The adapter calls this while the pop-up is still changing the query, so the rebuild waits
    // for the event loop; with the sheet as context, a pending call is dropped if the sheet is
    // destroyed first.
    fieldsAdapter = std::make_shared<QueryTextFieldsAdapter>(model_, [this] { QTimer::singleShot(0, this, [this] { refresh(); }); });
    criteria->setQueryTextFields(fieldsAdapter);
    popUp = new SearchArgumentsPopUp(std::move(criteria), this);
    popUp->showHelp = showHelp;
    popUp->setFocusPolicy(Qt::NoFocus);
    popUp->setFixedSize(150, 30);
    top->addWidget(popUp);
    top->addSpacing(8);
    stack->addLayout(top);
    stack->addSpacing(10);
    stack->addWidget(divider(this));
    stack->addSpacing(8 + 5);

    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(8);
    nameLabel = new QLabel(this);
    name = new QLineEdit(this);
    name->setObjectName("nameField");
    name->setMinimumWidth(200);
    name->setMaximumWidth(500);
    wildcards = new QToolButton(this);
    wildcards->setText("Insert Wildcard");
    wildcards->setFixedWidth(160);
    wildcards->setPopupMode(QToolButton::InstantPopup);
    auto* wildcardMenu = new QMenu(wildcards);
    wildcards->setMenu(wildcardMenu);
    // Filled anew on each opening, because which kinds are enabled depends on the name text at
    // that moment.
    connect(wildcardMenu, &QMenu::aboutToShow, this, [this, wildcardMenu] {
        wildcardMenu->clear();
        for (const auto kind : {MatchKind::contains, MatchKind::isExactly, MatchKind::startsWith, MatchKind::endsWith}) {
            auto* action = wildcardMenu->addAction(QString::fromUtf8(matchKindTitle(kind).data(),
                                                                     int(matchKindTitle(kind).size())));
            action->setEnabled(!matchKindDisabled(kind, model_->nameText));
            connect(action, &QAction::triggered, this, [this, kind] {
                // The choice changes the model; refresh() then carries its name text back into the
                // field.
                model_->chooseMatchKind(kind);
                refresh();
            });
        }
    });
    // textEdited reports typing but not setText(), so refresh() can write the field without coming
    // back here.
    connect(name, &QLineEdit::textEdited, this, [this](const QString& text) {
        model_->nameText = text.toStdString();
        model_->changedSearchText();
        nameLabel->setText(QString::fromStdString(model_->nameLabel()));
    });
    nameRow->addWidget(nameLabel);
    nameRow->addWidget(name);
    nameRow->addWidget(wildcards);
    nameRow->addStretch(1);
    stack->addLayout(nameRow);

    auto* minusRow = new QHBoxLayout;
    minusRow->setSpacing(8);
    minusRow->addWidget(new QLabel("Name does not contain:", this));
    exclude = new QLineEdit(QString::fromStdString(model_->excludeText), this);
    exclude->setObjectName("excludeField");
    exclude->setMinimumWidth(200);
    exclude->setMaximumWidth(500);
    connect(exclude, &QLineEdit::textEdited, this, [this](const QString& text) { model_->excludeText = text.toStdString(); });
    minusRow->addWidget(exclude);
    minusRow->addStretch(1);
    stack->addLayout(minusRow);
    stack->addSpacing(10);
    stack->addWidget(divider(this));
    stack->addSpacing(8);

    rowsLayout = new QVBoxLayout;
    rowsLayout->setSpacing(0);
    stack->addLayout(rowsLayout);
    problem = new QLabel(this);
    problem->setObjectName("problem");
    problem->setWordWrap(true);
    problem->hide();
    stack->addWidget(problem);
    stack->addStretch(1);
    stack->addSpacing(8);
    stack->addWidget(divider(this));
    stack->addSpacing(8);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(15);
    buttons->setContentsMargins(0, 0, 15, 0);
    buttons->addStretch(1);
    auto* cancel = new QPushButton("Cancel", this);
    auto* ok = new QPushButton("OK", this);
    cancel->setMinimumWidth(80);
    ok->setMinimumWidth(80);
    // As the default button it also answers Return pressed in a text field.
    ok->setDefault(true);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok, &QPushButton::clicked, this, [this] {
        // A row's field that gives up focus or takes Return emits editingFinished first, so its
        // value has reached the command's editor by now even though the rebuild is still queued.
        const auto text = model_->ok();
        if (onOk)
            onOk(text);
        accept();
    });
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    stack->addLayout(buttons);
    stack->addSpacing(4);

    // The name text has to be loaded before refresh() compares the field with it.
    showNameRow();
    refresh();
}

void QueryEditorSheet::showNameRow()
{
    model_->loadNameText();
    name->setText(QString::fromStdString(model_->nameText));
}

void QueryEditorSheet::refresh()
{
    // setText() moves the cursor to the end and clears the undo history, so a field that already
    // matches is left alone.
    if (name->text().toStdString() != model_->nameText)
        name->setText(QString::fromStdString(model_->nameText));
    nameLabel->setText(QString::fromStdString(model_->nameLabel()));
    // The old rows stay allocated until control returns to the event loop; clearing the list at
    // once means they are not discarded twice.
    for (auto* row : rows)
        row->deleteLater();
    rows.clear();
    if (emptyRows)
        emptyRows->deleteLater();
    emptyRows = nullptr;
    rowModels.clear();
    const auto commands = model_->commandRows();
    if (commands.empty()) {
        emptyRows = new QLabel(QString::fromUtf8(QueryViewModel::emptyRowsText.data(),
                                                 int(QueryViewModel::emptyRowsText.size())), this);
        emptyRows->setObjectName("emptyRows");
        emptyRows->setForegroundRole(QPalette::PlaceholderText);
        emptyRows->setContentsMargins(0, 4, 0, 0);
        rowsLayout->addWidget(emptyRows);
    }
    // The index built into a row is its position in this list; it holds because a removal rebuilds
    // all the rows.
    for (std::size_t i = 0; i < commands.size(); ++i) {
        auto* row = makeRow(i, commands[i]);
        rowsLayout->addWidget(row);
        rows.push_back(row);
    }
    problem->setVisible(model_->problem().has_value());
    problem->setText(QString::fromStdString(model_->problem().value_or("")));
}

// The handlers that call this capture the command as a shared pointer, so `edited` stays valid
// during the call.
void QueryEditorSheet::rowChanged(const Command* edited)
{
    model_->commandChanged(edited);
    // The editing widget goes with the rows: rebuild once its signal has returned.
    QTimer::singleShot(0, this, [this] { refresh(); });
}

QWidget* QueryEditorSheet::makeRow(std::size_t index, const std::shared_ptr<Command>& command)
{
    auto* row = new QWidget(this);
    row->setObjectName("commandRow");
    row->setFixedHeight(static_cast<int>(QueryViewModel::rowHeight(*command)));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    // A content search brings its own editor widget, which takes the spare width; other commands
    // describe theirs as controls, built below.
    if (auto content = std::dynamic_pointer_cast<ContentSearchCommand>(command)) {
        layout->addWidget(new TextContentView(
                              nullptr, content, [this, edited = command] { rowChanged(edited.get()); }, row),
                          1);
    } else {
        auto view = command->commandRowEditorView();
        // The handlers below capture a raw pointer into this view, so rowModels has to keep it
        // until refresh() replaces the rows.
        rowModels.push_back(view);
        if (auto* editable = dynamic_cast<CommandRow*>(view.get())) {
            const auto controls = editable->controls();
            // `c` identifies the control in value() and setValue(), so the handlers can carry it
            // in place of the control.
            for (std::size_t c = 0; c < controls.size(); ++c) {
                const auto& control = controls[c];
                // A label control shows its title as the widget itself; giving it a caption too
                // would print the title twice.
                if (!control.title.empty() && control.kind != RowControl::Kind::label)
                    layout->addWidget(new QLabel(QString::fromStdString(control.title), row));
                QWidget* widget = nullptr;
                const auto value = editable->value(c);
                // The kind decides which type the value must hold: a string for text and decimal,
                // a 64-bit integer for choice, number and date. std::get throws if the two do not
                // agree.
                switch (control.kind) {
                case RowControl::Kind::label: widget = new QLabel(QString::fromStdString(control.title), row); break;
                case RowControl::Kind::text:
                case RowControl::Kind::decimal: {
                    auto* field = new QLineEdit(QString::fromStdString(std::get<std::string>(value)), row);
                    field->setPlaceholderText(QString::fromStdString(control.placeholder));
                    connect(field, &QLineEdit::editingFinished, this,
                            [this, editable, c, field, edited = command] {
                                // editingFinished also fires when focus leaves an unchanged field;
                                // without this check, tabbing through would rebuild the rows each
                                // time.
                                if (std::get<std::string>(editable->value(c)) == field->text().toStdString())
                                    return;
                                editable->setValue(c, field->text().toStdString());
                                rowChanged(edited.get());
                            });
                    widget = field;
                    if (!control.insertMenu.empty()) {
                        auto* insert = new QToolButton(row);
                        insert->setText("Insert");
                        insert->setPopupMode(QToolButton::InstantPopup);
                        auto* menu = new QMenu(insert);
                        for (const auto& entry : control.insertMenu)
                            connect(menu->addAction(QString::fromStdString(entry.title)), &QAction::triggered,
                                    this, [this, editable, c, value = entry.value, edited = command] {
                                        // The entry's value goes to the command's editor, not to
                                        // the field; the rebuilt row shows the result.
                                        editable->setValue(c, value);
                                        rowChanged(edited.get());
                                    });
                        insert->setMenu(menu);
                        // With an insert menu two widgets are needed: the field is placed here and
                        // the button becomes `widget`, so the code after the switch adds it right
                        // behind.
                        sized(widget, control);
                        layout->addWidget(widget);
                        widget = insert;
                    }
                    break;
                }
                case RowControl::Kind::choice: {
                    auto* box = new QComboBox(row);
                    for (const auto& choice : control.choices)
                        box->addItem(QString::fromStdString(choice));
                    // A choice is stored as the index of its entry, so the order of `choices`
                    // matters.
                    box->setCurrentIndex(static_cast<int>(std::get<std::int64_t>(value)));
                    connect(box, &QComboBox::activated, this,
                            [this, editable, c, edited = command](int chosen) {
                                editable->setValue(c, std::int64_t(chosen));
                                rowChanged(edited.get());
                            });
                    widget = box;
                    break;
                }
                case RowControl::Kind::number: {
                    auto* spin = new QSpinBox(row);
                    // The range comes first because a spin box clamps what it is given: with its
                    // default of 0 to 99, a value of 500 would become 99.
                    spin->setRange(static_cast<int>(control.minimum), static_cast<int>(control.maximum));
                    spin->setValue(static_cast<int>(std::get<std::int64_t>(value)));
                    connect(spin, &QSpinBox::editingFinished, this,
                            [this, editable, c, spin, edited = command] {
                                if (std::get<std::int64_t>(editable->value(c)) == spin->value())
                                    return;
                                editable->setValue(c, std::int64_t(spin->value()));
                                rowChanged(edited.get());
                            });
                    widget = spin;
                    break;
                }
                case RowControl::Kind::date: {
                    auto* date = new QDateEdit(QDateTime::fromSecsSinceEpoch(std::get<std::int64_t>(value)).date(), row);
                    connect(
                        date, &QDateEdit::editingFinished, this, [this, editable, c, date, edited = command] {
                            // The start of the chosen local day is stored: in a UTC zone 90000
                            // shows as 2 January 1970 and goes back as 86400.
                            editable->setValue(c, std::int64_t(date->date().startOfDay().toSecsSinceEpoch()));
                            rowChanged(edited.get());
                        });
                    widget = date;
                    break;
                }
                }
                sized(widget, control);
                widget->setVisible(control.visible);
                layout->addWidget(widget);
            }
        } else if (const auto* plain = dynamic_cast<DefaultCommandRowEditorView*>(view.get())) {
            // A command without editable controls shows plain text; a view of neither type leaves
            // the row with its buttons alone.
            layout->addWidget(new QLabel(QString::fromStdString(plain->text), row));
        }
        layout->addStretch(1);
    }
    layout->addSpacing(20);
    // The row's buttons show only while the mouse is over the row; they keep their place meanwhile.
    auto* buttons = new QWidget(row);
    buttons->setObjectName("rowButtons");
    auto* buttonsLayout = new QHBoxLayout(buttons);
    buttonsLayout->setContentsMargins(0, 0, 0, 0);
    buttonsLayout->setSpacing(8);
    auto policy = buttons->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    buttons->setSizePolicy(policy);
    buttons->hide();
    row->setAttribute(Qt::WA_Hover);
    row->installEventFilter(new HoverShows(buttons, row));
    auto* remove = new QToolButton(buttons);
    remove->setObjectName("removeRow");
    remove->setIcon(fadedUntilHovered(Images::loadSymbol("minus.circle")));
    remove->setIconSize(QSize(20, 20));
    remove->setAutoRaise(true);
    remove->setToolTip("Remove");
    remove->setAccessibleName("Remove");
    // This button sits in a row that refresh() discards, so the rebuild waits until the click has
    // been handled.
    connect(remove, &QToolButton::clicked, this, [this, index] {
        model_->removeRow(index);
        QTimer::singleShot(0, this, [this] { refresh(); });
    });
    buttonsLayout->addWidget(remove);
    // A help button needs both a document named by the command and a handler; with either missing
    // the row has Remove alone.
    if (const auto document = command->helpFileName(); document && showHelp) {
        auto* help = new QToolButton(buttons);
        help->setObjectName("rowHelp");
        help->setIcon(fadedUntilHovered(Images::loadSymbol("questionmark.circle")));
        help->setIconSize(QSize(20, 20));
        help->setAutoRaise(true);
        help->setToolTip("Help");
        help->setAccessibleName("Help");
        connect(help, &QToolButton::clicked, this,
                [this, file = helpFileName(*document)] { showHelp(file); });
        buttonsLayout->addWidget(help);
    }
    layout->addWidget(buttons);
    return row;
}

} // namespace tarnivo
