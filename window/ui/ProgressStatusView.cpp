/*
 * Lays the status line out in one row and copies the model's state into it. The constructor builds
 * the widgets, registers refresh() as an observer of the shared model and calls it once; from then
 * on a change the model reports makes refresh() read the whole state again. Clicking the skip
 * button runs the callback given at construction.
 */
#include "window/ui/ProgressStatusView.h"

#include "core/ui/ElidedLabel.h"
#include "core/ui/Images.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QTimer>
#include <QToolButton>

namespace tarnivo {

// A small turning arc while it is visible.
class StatusSpinner final : public QWidget {
  public:
    explicit StatusSpinner(QWidget* parent) : QWidget(parent)
    {
        setFixedSize(16, 16);
        timer.setInterval(80);
        QObject::connect(&timer, &QTimer::timeout, this, [this] {
            // One step every 80 ms: 12 steps of 30 degrees make a full turn in 960 ms.
            angle = (angle + 30) % 360;
            update();
        });
    }

  protected:
    // Tying the timer to visibility means a hidden spinner causes no repaints.
    void showEvent(QShowEvent*) override { timer.start(); }
    void hideEvent(QHideEvent*) override { timer.stop(); }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(palette().color(QPalette::PlaceholderText), 2));
        // Qt counts arcs in sixteenths of a degree, anticlockwise for positive values; the negated
        // angle turns the 270-degree arc clockwise.
        painter.drawArc(rect().adjusted(2, 2, -2, -2), -angle * 16, 270 * 16);
    }

  private:
    QTimer timer;
    int angle = 0;
};

ProgressStatusView::ProgressStatusView(std::shared_ptr<ProgressViewModel> model, std::function<void()> skipCurrentFile,
                                       QWidget* parent)
    : QWidget(parent), model_(std::move(model))
{
    setFixedHeight(lineHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 8, 2);
    row->setSpacing(6);

    errorMark_ = new QLabel(this);
    errorMark_->setPixmap(Images::loadSymbol("exclamationmark.triangle.fill").pixmap(12, 12));
    row->addWidget(errorMark_);

    label = new ElidedLabel(this);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont font = label->font();
    font.setPointSize(13);
    label->setFont(font);
    QPalette secondary = label->palette();
    secondary.setColor(QPalette::WindowText, secondary.color(QPalette::PlaceholderText));
    label->setPalette(secondary);
    row->addWidget(label, 1);

    skipButton_ = new QToolButton(this);
    skipButton_->setAutoRaise(true);
    skipButton_->setIcon(Images::loadSymbol("xmark.circle.fill"));
    skipButton_->setIconSize(QSize(12, 12));
    skipButton_->setAccessibleName("Skip file");
    connect(skipButton_, &QToolButton::clicked, this, [skip = std::move(skipCurrentFile)] {
        if (skip)
            skip();
    });
    row->addWidget(skipButton_);

    spinner_ = new StatusSpinner(this);
    row->addWidget(spinner_);

    // The callback captures this view, and the shared model can outlive it, so the destructor has
    // to remove the observer.
    observer = model_->observers.add([this] { refresh(); });
    // The observer reports changes, so the state the model already has is shown by hand.
    refresh();
}

ProgressStatusView::~ProgressStatusView()
{
    model_->observers.remove(observer);
}

QString ProgressStatusView::text() const
{
    return label->fullText();
}

QWidget* ProgressStatusView::spinner() const
{
    return spinner_;
}

void ProgressStatusView::refresh()
{
    errorMark_->setVisible(model_->showsError());
    label->setFullText(QString::fromStdString(model_->text()));
    // An empty name means no file is being searched inside, which hides the skip button.
    const auto& inside = model_->searchingInsideFileName();
    skipButton_->setVisible(!inside.empty());
    skipButton_->setToolTip(QString::fromStdString("Skip searching inside \u201c" + inside +
                                                   "\u201d and continue with the next file"));
    spinner_->setVisible(model_->isSpinning());
}

} // namespace tarnivo
