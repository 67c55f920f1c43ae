#pragma once

#include "window/ExamplesViewModel.h"

#include <QWidget>

#include <memory>

class QLabel;

namespace tarnivo {

// A tip as a paper note with a strip of tape, slightly tilted.
class PostItNoteView final : public QWidget {
  public:
    explicit PostItNoteView(QWidget* parent = nullptr);
    void setTip(const std::string& tip);
    const TipNote& note() const { return note_; }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    TipNote note_;
};

// The results area of a window without results: example queries, highlighted like the query field, and
// tips, one after another, each fading in over the last. The rotation runs while the card is shown.
class ExamplesCardView final : public QWidget {
  public:
    ExamplesCardView(const DefaultsStore& defaults, QWidget* parent = nullptr);
    ~ExamplesCardView() override;

    const std::shared_ptr<ExamplesViewModel>& model() const { return model_; }
    const ExamplesCardFaces& faces() const { return faces_; }
    // The face on show: an example's label or a tip's note.
    QWidget* shownFace() const;

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    struct Face {
        QWidget* holder = nullptr;
        QLabel* example = nullptr;
        PostItNoteView* tip = nullptr;
    };
    void showItem(const ExamplesViewModel::Item& item);
    void fill(Face& face, const ExamplesViewModel::Item& item);
    void place(Face& face);

    std::shared_ptr<ExamplesViewModel> model_;
    ExamplesCardFaces faces_;
    Face front;
    Face back;
};

} // namespace tarnivo
