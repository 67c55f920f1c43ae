/*
 * Takes a RenameSession through its rows in a single dialog. The constructor fills the fields for
 * the first row, and each confirmed name either refills the same widgets for the next row or, when
 * the session is finished or the rename failed, closes the dialog. Closing also deletes it, and
 * the static pointer that show() and shown() share then turns null by itself.
 */
#include "actions/ui/RenameDialog.h"

#include "core/ui/Alert.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarnivo {

namespace {
QPointer<RenameDialog>& openDialog()
{
    static QPointer<RenameDialog> dialog;
    return dialog;
}
} // namespace

void RenameDialog::show(std::vector<UINode::Ptr> rows, std::shared_ptr<UINodeModel> model)
{
    if (auto* open = shown()) {
        open->raise();
        open->activateWindow();
        return;
    }
    auto* dialog = new RenameDialog(std::move(rows), std::move(model));
    // A session with nothing to rename is finished from the start; the dialog is then deleted
    // before it is remembered or opened.
    if (dialog->session.finished()) {
        delete dialog;
        return;
    }
    openDialog() = dialog;
    dialog->open();
}

RenameDialog* RenameDialog::shown()
{
    return openDialog().data();
}

RenameDialog::RenameDialog(std::vector<UINode::Ptr> rows, std::shared_ptr<UINodeModel> model)
    : session(std::move(rows), std::move(model))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::ApplicationModal);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setMaximumWidth(500);
    auto* column = new QVBoxLayout(this);
    auto* nameRow = new QHBoxLayout;
    auto* label = new QLabel("New Name:", this);
    field = new QLineEdit(this);
    field->setAccessibleName("New Name:");
    label->setBuddy(field);
    nameRow->addWidget(label);
    nameRow->addWidget(field, 1);
    column->addLayout(nameRow);
    auto* buttons = new QHBoxLayout;
    counter = new QLabel(this);
    counter->setStyleSheet("color: gray");
    buttons->addWidget(counter);
    buttons->addStretch(1);
    cancelButton = new QPushButton(this);
    cancelButton->setMinimumWidth(80);
    // Keeps Return on the Rename button even while Cancel has the focus.
    cancelButton->setAutoDefault(false);
    renameButton = new QPushButton("Rename", this);
    renameButton->setMinimumWidth(80);
    renameButton->setDefault(true);
    buttons->addWidget(cancelButton);
    buttons->addWidget(renameButton);
    column->addLayout(buttons);
    connect(cancelButton, &QPushButton::clicked, this, [this] {
        session.stop();
        close();
    });
    connect(renameButton, &QPushButton::clicked, this, [this] { renameCurrent(); });
    // Connected before askToRename() sets the first text, so that name already decides whether
    // Rename is enabled.
    connect(field, &QLineEdit::textChanged, this, [this](const QString& text) {
        renameButton->setEnabled(RenameSession::canConfirm(text.toStdString()));
    });
    askToRename();
}

RenameDialog::~RenameDialog() = default;

void RenameDialog::askToRename()
{
    const QString name = QString::fromStdString(session.currentName());
    setWindowTitle(QString::fromStdString(session.windowTitle()));
    field->setPlaceholderText(name);
    field->setText(name);
    // Wide enough for the whole name, within the dialog's greatest width.
    field->setMinimumWidth(std::clamp(field->fontMetrics().horizontalAdvance(name) + 24, 300, 380));
    adjustSize();
    // QLineEdit counts UTF-16 units, the session bytes.
    field->setSelection(0, QString::fromStdString(session.currentName().substr(0, session.editedPrefixLength())).size());
    field->setFocus();
    counter->setText(QString::fromStdString(session.counter()));
    counter->setVisible(!session.counter().empty());
    cancelButton->setText(QString::fromStdString(session.cancelTitle()));
}

void RenameDialog::renameCurrent()
{
    const std::string name = field->text().toStdString();
    // Checked again here, so the session never gets a name it would not allow, however this was
    // called.
    if (!RenameSession::canConfirm(name))
        return;
    if (const auto failure = session.rename(name)) {
        // The dialog closes before the alert, and the rows still waiting are given up. Its
        // deletion is deferred, so returning from the alert into this method is still valid.
        close();
        auto alert = Alert::alert(failure->message, "OK");
        Alert::runModal(*alert);
        return;
    }
    if (session.finished())
        close();
    else
        askToRename();
}

} // namespace tarnivo
