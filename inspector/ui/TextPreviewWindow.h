#pragma once

#include "core/OperationQueue.h"
#include "inspector/RestingRequest.h"
#include "inspector/TextPreviewFind.h"
#include "inspector/ui/ViewWindow.h"
#include "results/UINode.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace tarnivo {

// The one Text Preview window: the text of the result selected last, with the search words marked and
// stepped through. A text file is read a piece at a time, the next piece once the view is scrolled near
// the end of what is shown, so a file of any size opens at once; other documents come whole from the
// text extraction. Reading and extracting run off the main thread; an answer for a file left meanwhile
// is dropped. Main thread.
class TextPreviewWindow final : public ViewWindow {
  public:
    struct Environment {
        // A document's whole text, or none when it has none; null: only text files are shown.
        std::function<std::optional<std::string>(const std::string& path, const std::atomic<bool>& stop)> extract;
        // Starts the extraction early, when the window opens.
        std::function<void()> startup;
    };
    static constexpr std::size_t chunkBytes = 1 << 20;
    static constexpr double restDelay = RestingRequest::selectionRest;

    // The window while it is open, else null.
    static TextPreviewWindow* shared();
    // Opens the window (empty at first, made with `environment`) or brings the open one forward.
    static TextPreviewWindow* show(const Environment& environment);
    ~TextPreviewWindow() override;

    // Shows the row's file (an archive member from its extracted copy) and finds the words in it, once
    // the selection has rested on it for `restDelay`.
    void showRow(const UINode::Ptr& row, std::vector<std::string> words);
    void showFile(const std::string& path, std::vector<std::string> words);
    // The search field's words are found again in the text shown.
    void searchFieldAction();
    void step(TextPreviewFind::Direction direction);

    const std::optional<std::string>& file() const { return file_; }
    // None until a text is in place, and after a file that has none.
    const std::optional<std::string>& textContent() const { return text_; }
    const TextPreviewFind& find() const { return find_; }
    bool isLoading() const { return loading; }
    QPlainTextEdit& textView() const { return *view; }
    QLineEdit& searchField() const { return *field; }
    QLabel& statusLabel() const { return *status; }
    // Reads the next piece of a text file, as scrolling near the end does.
    void loadMore();

  protected:
    void didClose() override;

  private:
    explicit TextPreviewWindow(Environment madeWith);
    void load(std::function<std::string()> resolve, std::vector<std::string> words);
    void chunkArrived(std::optional<std::string> text, std::uint64_t next, bool atEnd, bool fresh);
    void searchFor(const std::vector<std::string>& words);
    void highlight();
    // The counter, and unless told otherwise the current match selected and scrolled to.
    void showCurrent(bool select = true);

    const Environment environment;
    std::optional<std::string> file_;
    std::optional<std::string> text_;
    std::string cleaned; // what the view shows
    std::vector<std::string> words_;
    TextPreviewFind find_;
    std::uint64_t nextOffset = 0;
    bool more = false;
    bool loading = false;
    QPlainTextEdit* view = nullptr;
    QLineEdit* field = nullptr;
    QLabel* status = nullptr;
    std::shared_ptr<std::atomic<bool>> stop;
    std::shared_ptr<std::uint64_t> generation = std::make_shared<std::uint64_t>(0);
    RestingRequest rest{restDelay};
    OperationQueue reading{1, "TextPreview"};
};

} // namespace tarnivo
