#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QString>
#include <QWidget>

class QListWidget;
class QTextBrowser;

namespace tarnivo {

// The help documents: a list of titles on the left, the chosen document on the right. One window at a
// time; it reads its folder when it opens. Main thread.
class HelpWindow : public QWidget {
  public:
    // The application's documents, built into the program.
    static constexpr const char* defaultFolder = ":/HelpFiles";
    // The notes of this release, one of the documents.
    static constexpr const char* releaseNotesFile = "Release Notes.3.md";

    // Opens the window on `fileName` (the first document when absent or not listed), or only brings an
    // open window forward.
    static HelpWindow* show(const std::optional<std::string>& fileName = std::nullopt,
                            const QString& folder = defaultFolder);
    static HelpWindow* shared();

    const std::vector<std::string>& files() const { return helpFiles; }
    QListWidget* list() const { return tableView; }
    QTextBrowser* text() const { return textView; }

    ~HelpWindow() override;

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    HelpWindow(const QString& folder, const std::optional<std::string>& fileName);
    void showSelectedHelpFile();

    QString folder;
    std::vector<std::string> helpFiles;
    QListWidget* tableView = nullptr;
    QTextBrowser* textView = nullptr;
};

} // namespace tarnivo
