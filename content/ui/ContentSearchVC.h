#pragma once

#include "content/search/ContentSearchCommand.h"

#include <QDialog>
#include <QWidget>

#include <functional>
#include <memory>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace tarnivo {

class ContentSearchVC;

// Edits one "content" command in place: the words a document must and must not contain and the five
// switches. In the Text Search panel it shows the panel's buttons; elsewhere (a row editor) it has
// none and is outlined.
class TextContentView : public QWidget {
    Q_OBJECT

  public:
    TextContentView(ContentSearchVC* windowController, std::shared_ptr<ContentSearchCommand> command,
                    std::function<void()> didChange = [] {}, QWidget* parent = nullptr);

    QLineEdit* containsField() const { return contains; }
    QLineEdit* excludesField() const { return excludes; }
    QPushButton* removeButton() const { return remove; }
    QPushButton* cancelButton() const { return cancel; }
    QPushButton* okButton() const { return ok; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void changed();

    ContentSearchVC* windowController;
    std::shared_ptr<ContentSearchCommand> command;
    std::function<void()> didChange;
    QLineEdit* contains = nullptr;
    QLineEdit* excludes = nullptr;
    QPushButton* remove = nullptr;
    QPushButton* cancel = nullptr;
    QPushButton* ok = nullptr;
};

// The modal "Text Search" panel. OK and Remove hand the command to the handler (Remove with
// removeCommand set); Cancel hands nothing back.
class ContentSearchVC : public QDialog {
    Q_OBJECT

  public:
    using Handler = std::function<void(std::shared_ptr<ContentSearchCommand>)>;

    ContentSearchVC(QWidget* rootWindow, std::shared_ptr<ContentSearchCommand> command, Handler handler);
    // Builds the panel and runs it modally; returns once it has closed.
    static void present(QWidget* rootWindow, std::shared_ptr<ContentSearchCommand> command, Handler handler);

    TextContentView* contentView() const { return view; }

  private:
    friend class TextContentView;
    void finish(bool handBack);

    QWidget* rootWindow;
    std::shared_ptr<ContentSearchCommand> command;
    Handler handler;
    TextContentView* view = nullptr;
};

} // namespace tarnivo
