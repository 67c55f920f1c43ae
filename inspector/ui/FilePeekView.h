#pragma once

#include "core/OperationQueue.h"
#include "inspector/FilePeek.h"

#include <QScrollArea>

#include <memory>
#include <optional>
#include <string>

class QLabel;
class QStackedWidget;

namespace tarnivo {

// The inspector's hex peek of one file: a spinner until the first read of it is done, then the dump or
// a short message. The read runs off the main thread; a new file keeps the old content until its own
// answer comes, and an answer for a file left meanwhile is dropped. Main thread.
class FilePeekView final : public QScrollArea {
  public:
    explicit FilePeekView(QWidget* parent = nullptr);
    ~FilePeekView() override;

    // Reads the file again, also when it is the one shown.
    void show(const std::string& path);
    // What shows now: none while the first read runs.
    const std::optional<FilePeek::Content>& content() const { return content_; }
    std::string shownText() const;

  private:
    void showContent(FilePeek::Content content);

    std::optional<FilePeek::Content> content_;
    std::string path_;
    QStackedWidget* pages = nullptr;
    QLabel* dump = nullptr;
    QLabel* message = nullptr;
    std::shared_ptr<std::uint64_t> generation = std::make_shared<std::uint64_t>(0);
    OperationQueue queue{1, "FilePeek"};
};

} // namespace tarnivo
