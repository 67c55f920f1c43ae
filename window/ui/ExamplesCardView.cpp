/*
 * Shows example queries and tips in turn on two stacked faces that fade into each other. The model
 * runs only while the card is visible and hands each new item to showItem, which fills the
 * incoming face and starts both fades. A face holds a label for styled queries and a paper note
 * for tips, one of them visible at a time. The note measures its text to fix its own size and
 * paints itself from the same measures.
 */
#include "window/ui/ExamplesCardView.h"

#include "query/QueryContainer.h"
#include "query/QueryStyling.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QVBoxLayout>

namespace tarnivo {

namespace {

const QColor paperTop = QColor::fromRgbF(1.0, 0.98, 0.62);
const QColor paperBottom = QColor::fromRgbF(0.99, 0.92, 0.40);
const QColor ink = QColor::fromRgbF(0.16, 0.14, 0.06);

// The query text as rich text coloured the way the query field colours it.
QString styled(const std::string& text)
{
    const QueryContainer query(text);
    const QString shown = QString::fromStdString(text);
    // One colour per UTF-16 unit, the unit QString indexes by; the runs below are asked for in the
    // same unit, or characters outside ASCII would shift the colours.
    std::vector<std::optional<QColor>> colours(shown.size());
    for (const auto& run : QueryStyling::styleQueryString(query, true, TextUnit::utf16Units)) {
        std::optional<QColor> colour;
        if (run.color)
            colour = QColor::fromRgbF(run.color->red, run.color->green, run.color->blue);
        // Clipped to the text's end. Where runs overlap the later one wins, and a run without a
        // colour clears the units it covers.
        for (int i = run.range.location; i < run.range.location + run.range.length && i < shown.size(); ++i)
            colours[i] = colour;
    }
    QString html;
    for (int i = 0; i < shown.size();) {
        int end = i;
        // Neighbours of equal colour are joined into one piece: "abcd" with the first three
        // coloured gives one span and a plain "d".
        while (end < shown.size() && colours[end] == colours[i])
            ++end;
        // Escaped only after cutting, because "<" grows to "&lt;" and would move the positions the
        // colours refer to.
        const auto piece = shown.mid(i, end - i).toHtmlEscaped();
        html += colours[i] ? QString("<span style=\"color:%1\">%2</span>").arg(colours[i]->name(), piece) : piece;
        i = end;
    }
    return html;
}

// A handwriting font when one of the two is installed, else the plain font in medium weight.
QFont noteFont(int size, bool bold)
{
    for (const char* family : {"Marker Felt", "Noteworthy"}) {
        QFont font(family, size);
        // Qt silently substitutes a font that is missing, so the family actually resolved tells
        // whether this one is installed.
        if (QFontInfo(font).family() == family) {
            font.setBold(bold);
            return font;
        }
    }
    QFont font;
    font.setPointSize(size);
    font.setWeight(bold ? QFont::Bold : QFont::Medium);
    return font;
}

} // namespace

PostItNoteView::PostItNoteView(QWidget* parent) : QWidget(parent) {}

void PostItNoteView::setTip(const std::string& tip)
{
    // The note must be replaced before the size is fixed, since sizeHint measures note_.
    note_ = TipNote::of(tip);
    setFixedSize(sizeHint());
    update();
}

QSize PostItNoteView::sizeHint() const
{
    // The note is 380 wide and at least 230 high, with room for its tilt and shadow.
    const QFontMetrics body(noteFont(24, false));
    const auto text = body.boundingRect(QRect(0, 0, 380 - 60, 10000), Qt::AlignHCenter | Qt::TextWordWrap,
                                        QString::fromStdString(note_.body));
    // Margins of 28 above and below, plus 38 for a headline and its gap. A body 200 high with a
    // headline gives 294, and the widget becomes 440 by 354; a body of 100 without one gives 156,
    // raised to 230. paintEvent uses the same insets, so change them in both places.
    const int height = std::max(230, 28 + (note_.head.empty() ? 0 : 30 + 8) + text.height() + 28);
    return {380 + 60, height + 60};
}

void PostItNoteView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int height = sizeHint().height() - 60;
    const QRectF paper(-190, -height / 2.0, 380, height);
    // The origin moves to the widget's centre, so the note tilts about its own middle and all
    // coordinates below are relative to it.
    painter.translate(width() / 2.0, this->height() / 2.0);
    painter.rotate(note_.noteAngle);

    // The note's shadow, then the paper with its faint border.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 40));
    painter.drawRoundedRect(paper.translated(0, 8), 3, 3);
    QLinearGradient gradient(paper.topLeft(), paper.bottomLeft());
    gradient.setColorAt(0, paperTop);
    gradient.setColorAt(1, paperBottom);
    painter.setBrush(gradient);
    painter.setPen(QPen(QColor(0, 0, 0, 15), 1));
    // Inset by half a unit so that the border, 1 wide, lies wholly inside the paper.
    painter.drawRoundedRect(paper.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);

    painter.setPen(ink);
    QRectF text = paper.adjusted(30, 28, -30, -28);
    if (!note_.head.empty()) {
        painter.setFont(noteFont(22, true));
        painter.drawText(QRectF(text.left(), text.top(), text.width(), 30), Qt::AlignCenter,
                         QString::fromStdString(note_.head));
        text.setTop(text.top() + 30 + 8);
    }
    painter.setFont(noteFont(24, false));
    painter.drawText(text, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, QString::fromStdString(note_.body));

    // The tape over the top edge.
    painter.save();
    // Puts the origin at the tape's centre, 3 below the paper's top edge: the tape, 26 high, then
    // reaches from 10 above the edge to 16 below it. Its angle adds to the note's tilt, and save
    // and restore keep it from later drawing.
    painter.translate(0, paper.top() - 10 + 13);
    painter.rotate(note_.tapeAngle);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 89));
    painter.drawRect(QRectF(-45, -13, 90, 26));
    painter.restore();
}

ExamplesCardView::ExamplesCardView(const DefaultsStore& defaults, QWidget* parent)
    : QWidget(parent), model_(ExamplesViewModel::make(defaults))
{
    setObjectName("examplesCard");
    for (Face* face : {&front, &back}) {
        // The holders are in no layout, so they can lie on top of each other; resizeEvent gives
        // them their size.
        face->holder = new QWidget(this);
        auto* layout = new QVBoxLayout(face->holder);
        face->example = new QLabel(face->holder);
        face->example->setAlignment(Qt::AlignCenter);
        face->example->setWordWrap(true);
        face->example->setTextFormat(Qt::RichText);
        QFont big = face->example->font();
        big.setPointSize(36);
        face->example->setFont(big);
        face->tip = new PostItNoteView(face->holder);
        face->tip->hide();
        layout->addWidget(face->example, 1);
        layout->addWidget(face->tip, 0, Qt::AlignCenter);
        auto* effect = new QGraphicsOpacityEffect(face->holder);
        // The holder takes ownership of the effect. The casts elsewhere in this class rely on it
        // being an opacity effect.
        face->holder->setGraphicsEffect(effect);
    }
    static_cast<QGraphicsOpacityEffect*>(back.holder->graphicsEffect())->setOpacity(0);
    model_->onChange = [this](const ExamplesViewModel::Item& item) { showItem(item); };
}

// The model's callback captures this widget, so the model is stopped before the members go.
ExamplesCardView::~ExamplesCardView() { model_->stop(); }

QWidget* ExamplesCardView::shownFace() const
{
    const Face& face = faces_.showFront ? front : back;
    // Asked relative to the holder, because isVisible() would be false for both widgets while the
    // card itself is hidden.
    return face.tip->isVisibleTo(face.holder) ? static_cast<QWidget*>(face.tip) : face.example;
}

void ExamplesCardView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    model_->start();
}

void ExamplesCardView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    model_->stop();
}

void ExamplesCardView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    front.holder->setGeometry(rect());
    back.holder->setGeometry(rect());
}

void ExamplesCardView::fill(Face& face, const ExamplesViewModel::Item& item)
{
    const bool tip = item.kind == ExamplesViewModel::Item::Kind::tip;
    // Exactly one of the two is made visible, which shownFace relies on.
    face.tip->setVisible(tip);
    face.example->setVisible(!tip);
    if (tip)
        face.tip->setTip(item.text);
    else
        face.example->setText(styled(item.text));
}

void ExamplesCardView::showItem(const ExamplesViewModel::Item& item)
{
    // Must come first: showFront, read after this call, decides which face is filled and which
    // fades in.
    faces_.show(item);
    fill(faces_.showFront ? front : back, item);
    for (Face* face : {&front, &back}) {
        auto* effect = static_cast<QGraphicsOpacityEffect*>(face->holder->graphicsEffect());
        auto* fade = new QPropertyAnimation(effect, "opacity", face->holder);
        fade->setDuration(static_cast<int>(ExamplesCardFaces::fadeSeconds * 1000));
        fade->setEasingCurve(QEasingCurve::InOutQuad);
        // With showFront set the front goes to 1 and the back to 0; otherwise the reverse. No
        // start value is given, so a fade sets out from the opacity the face has at that moment.
        fade->setEndValue((face == &front) == faces_.showFront ? 1.0 : 0.0);
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    }
}

} // namespace tarnivo
