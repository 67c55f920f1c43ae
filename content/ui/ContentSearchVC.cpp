/*
 * Builds the text search panel: a modal dialog around a view with the word fields and switches.
 * The view writes edits straight into the shared command as they happen, and `changed` then
 * updates the OK button and calls `didChange`. With a window controller the view has buttons that
 * end in `finish`; without one it has none and draws a frame instead. Closing the panel thus
 * decides only whether the handler is called.
 */
#include "content/ui/ContentSearchVC.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarnivo {

namespace {

QHBoxLayout* fieldRow(const char* iconName, const QString& label, QLineEdit* field)
{
    auto* row = new QHBoxLayout;
    auto* icon = new QLabel;
    icon->setPixmap(QIcon::fromTheme(iconName).pixmap(16, 16));
    row->addWidget(icon);
    row->addWidget(new QLabel(label));
    row->addWidget(field, 1);
    return row;
}

} // namespace

TextContentView::TextContentView(ContentSearchVC* windowController, std::shared_ptr<ContentSearchCommand> command,
                                 std::function<void()> didChange, QWidget* parent)
    : QWidget(parent), windowController(windowController), command(std::move(command)),
      didChange(std::move(didChange))
{
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(12);

    // The constructor parameter of the same name has been moved from and hides the member, hence
    // `this->` throughout.
    contains = new QLineEdit(QString::fromStdString(this->command->wordsToSearchForString));
    excludes = new QLineEdit(QString::fromStdString(this->command->wordsToExcludeString));
    layout->addLayout(fieldRow("text-x-generic", "Document contains:", contains));
    layout->addLayout(fieldRow("text-x-generic-template", "Document does not contain:", excludes));
    // `textEdited` fires for the user's edits only, not when code sets the text.
    connect(contains, &QLineEdit::textEdited, this, [this](const QString& text) {
        this->command->wordsToSearchForString = text.toStdString();
        changed();
    });
    connect(excludes, &QLineEdit::textEdited, this, [this](const QString& text) {
        this->command->wordsToExcludeString = text.toStdString();
        changed();
    });

    auto* switches = new QHBoxLayout;
    switches->addStretch();
    // Ties each title to the member it toggles, so a further switch takes one more line here.
    const std::pair<const char*, bool ContentSearchCommand::*> boxes[] = {
        {"All Words", &ContentSearchCommand::allWords},
        {"Case Sensitive", &ContentSearchCommand::caseSensitive},
        {"Whole Words", &ContentSearchCommand::wholeWord},
        {"Binary Files", &ContentSearchCommand::searchBinaryFiles},
        {"Use OCR", &ContentSearchCommand::useOCR},
    };
    for (const auto& [title, field] : boxes) {
        auto* box = new QCheckBox(title);
        // Set before connecting, so that the initial state doesn't count as a change.
        box->setChecked((*this->command).*field);
        // Copies the member pointer into the lambda, as `boxes` is gone when the signal arrives.
        connect(box, &QCheckBox::toggled, this, [this, field = field](bool on) {
            (*this->command).*field = on;
            changed();
        });
        switches->addWidget(box);
    }
    layout->addLayout(switches);

    auto* hint = new QLabel("Use commas to separate individual words or groups of words.");
    hint->setForegroundRole(QPalette::PlaceholderText);
    hint->setContentsMargins(0, 5, 0, 0);
    layout->addWidget(hint, 0, Qt::AlignHCenter);

    if (windowController) {
        auto* buttons = new QHBoxLayout;
        buttons->setContentsMargins(10, 10, 10, 10);
        remove = new QPushButton("Remove");
        cancel = new QPushButton("Cancel");
        ok = new QPushButton("OK");
        for (auto* button : {remove, cancel, ok}) {
            button->setMinimumWidth(80);
            // Otherwise a focused button would take over as the default and Return would press it
            // instead of OK.
            button->setAutoDefault(false);
        }
        ok->setDefault(true);
        remove->setEnabled(this->command->wasExistingCommand);
        ok->setEnabled(!this->command->wordsToSearchForString.empty());
        buttons->addWidget(remove);
        buttons->addStretch();
        buttons->addWidget(cancel);
        buttons->addWidget(ok);
        layout->addLayout(buttons);
        connect(remove, &QPushButton::clicked, this, [this] {
            // Finishes like OK, so the handler gets the command and can tell a removal by this
            // flag.
            this->command->removeCommand = true;
            this->windowController->finish(true);
        });
        connect(cancel, &QPushButton::clicked, this, [this] { this->windowController->finish(false); });
        connect(ok, &QPushButton::clicked, this, [this] { this->windowController->finish(true); });
    }
    contains->setFocus();
}

void TextContentView::changed()
{
    if (ok)
        ok->setEnabled(!command->wordsToSearchForString.empty());
    didChange();
}

void TextContentView::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    if (windowController)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor outline = palette().color(QPalette::WindowText);
    outline.setAlphaF(0.1);
    painter.setPen(QPen(outline, 1));
    // A pen of width 1 is centred on the path: moved half a pixel inwards, the line stays within
    // the widget, from 0 to 100 when that is 100 wide.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

ContentSearchVC::ContentSearchVC(QWidget* rootWindow, std::shared_ptr<ContentSearchCommand> command, Handler handler)
    : QDialog(rootWindow, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), rootWindow(rootWindow),
      command(command), handler(std::move(handler))
{
    setWindowTitle("Text Search");
    setModal(true);
    resize(640, 380);
    auto* layout = new QVBoxLayout(this);
    // The member copied the pointer earlier, so moving the parameter leaves panel and view sharing
    // one command.
    view = new TextContentView(this, std::move(command));
    layout->addWidget(view);
    // Escape is the panel's Cancel.
    connect(this, &QDialog::rejected, this, [this] { this->handler = nullptr; });
}

// `exec` blocks until the panel closes, so the handler has run, if at all, before this returns.
void ContentSearchVC::present(QWidget* rootWindow, std::shared_ptr<ContentSearchCommand> command, Handler handler)
{
    ContentSearchVC panel(rootWindow, std::move(command), std::move(handler));
    panel.exec();
}

// The handler runs before the dialog closes and is cleared afterwards, so it is called at most
// once. `reject` emits `rejected`, whose slot clears it again without effect; Escape takes that
// way without passing here.
void ContentSearchVC::finish(bool handBack)
{
    if (handBack && handler)
        handler(command);
    handler = nullptr;
    if (handBack)
        accept();
    else
        reject();
}

} // namespace tarnivo
