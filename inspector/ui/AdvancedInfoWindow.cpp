/*
 * Shows a file's type, extended attribute names and, after a click, its digests, in one window per
 * path. A static list owns the windows: show() finds or adds an entry, and didClose() takes it
 * out. The constructor fills in the quick facts at once, while digests are computed on the
 * window's own queue and come back through the main queue. A shared stop flag ends a running read
 * when the window is destroyed, and a weak pointer drops an answer that arrives after that.
 */
#include "inspector/ui/AdvancedInfoWindow.h"

#include "core/MainQueue.h"
#include "core/StringUtils.h"
#include "core/ui/ErrorAlert.h"
#include "core/ui/WindowFrame.h"
#include "inspector/FileDigests.h"
#include "platform/fs/FSUtilities.h"
#include "platform/types/TypeRegistry.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QFormLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <cerrno>
#include <filesystem>

namespace tarnivo {

namespace {

using Digest::Algorithm;
// Matched by index with digestLabels: entry 4 is sha256 here and "SHA-256:" there. The results are
// put into the fields by the same index, so a new algorithm needs the same place in both arrays.
constexpr Algorithm digestOrder[] = {Algorithm::md4,    Algorithm::md5,    Algorithm::sha1,  Algorithm::sha224,
                                     Algorithm::sha256, Algorithm::sha384, Algorithm::sha512};
constexpr const char* digestLabels[] = {"MD4:", "MD5:", "SHA-1:", "SHA-224:", "SHA-256:", "SHA-384:", "SHA-512:"};

// A Linux user knows a type by its MIME type; a type without one shows its identifier.
QLabel* field(const QString& placeholder)
{
    // Made without a parent; the window becomes its parent, and so its owner, once the form joins
    // the window's layout.
    auto* label = new QLabel(placeholder);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setWordWrap(true);
    return label;
}

} // namespace

std::vector<std::unique_ptr<AdvancedInfoWindow>>& AdvancedInfoWindow::list()
{
    static std::vector<std::unique_ptr<AdvancedInfoWindow>> windows;
    return windows;
}

const std::vector<std::unique_ptr<AdvancedInfoWindow>>& AdvancedInfoWindow::all()
{
    return list();
}

AdvancedInfoWindow* AdvancedInfoWindow::show(const std::string& path)
{
    auto& windows = list();
    auto found = std::find_if(windows.begin(), windows.end(), [&](const auto& w) { return w->target == path; });
    AdvancedInfoWindow* shown = found != windows.end() ? found->get() : nullptr;
    if (!shown) {
        // Registered each time the list goes from empty to one window, so possibly more than once;
        // clearing an empty list does nothing.
        if (windows.empty())
            atQuit([] { list().clear(); });
        // The constructor is private, so std::make_unique could not call it.
        windows.push_back(std::unique_ptr<AdvancedInfoWindow>(new AdvancedInfoWindow(path)));
        shown = windows.back().get();
    }
    WindowFrame::bringForward(*shown->window());
    return shown;
}

AdvancedInfoWindow::AdvancedInfoWindow(std::string path) : target(std::move(path))
{
    // Held here until own() takes it at the end. The member pointers to labels, button and spinner
    // do not own: Qt deletes those widgets with the window.
    auto window = std::make_unique<QWidget>();
    window->setObjectName("advancedInfo");
    const QString name = QFileInfo(QString::fromStdString(target)).fileName();
    // fileName() is empty for a path that ends in a slash, such as "/"; the title is then the
    // whole path.
    window->setWindowTitle(name.isEmpty() ? QString::fromStdString(target) : name);
    window->setWindowFilePath(QString::fromStdString(target));
    window->resize(560, 360);
    WindowFrame::closesWithCloseKey(*window);
    auto* column = new QVBoxLayout(window.get());
    auto* form = new QFormLayout;
    type = field("Unknown");
    form->addRow("Type:", type);
    attributes = field("None");
    form->addRow("Extended attributes:", attributes);
    readTime = field("");
    form->addRow("Read time:", readTime);
    auto font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    for (const char* label : digestLabels) {
        auto* digest = field("");
        digest->setFont(font);
        // Drops the colon: "SHA-1:" is announced as "SHA-1".
        digest->setAccessibleName(QString(label).chopped(1));
        digests.push_back(digest);
        form->addRow(label, digest);
    }
    column->addLayout(form);
    spinner = new QProgressBar;
    // An equal minimum and maximum make the bar a busy indicator without a percentage.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->hide();
    column->addWidget(spinner);
    calculate = new QPushButton("Calculate");
    column->addWidget(calculate, 0, Qt::AlignRight);
    column->addStretch();
    QObject::connect(calculate, &QPushButton::clicked, this, [this] { calculateHashesAction(); });

    // Read errors leave the layout's texts; a folder gets no digests.
    if (auto identifier = TypeRegistry::shared().typeIdentifierOfFile(target))
        type->setText(QString::fromStdString(TypeRegistry::shared().mimeTypeText(*identifier)));
    std::string names;
    for (const auto& attribute : FSUtilities::listExtendedAttributes(target))
        names += (names.empty() ? "" : ", ") + attribute;
    if (!names.empty())
        attributes->setText(QString::fromStdString(names));
    // With an error code the test does not throw: a path that cannot be examined counts as no
    // folder and keeps the button.
    std::error_code error;
    if (std::filesystem::is_directory(target, error))
        calculate->hide();
    own(std::move(window));
}

AdvancedInfoWindow::~AdvancedInfoWindow()
{
    *stopping = true;
    queue.cancelAllOperations();
}

bool AdvancedInfoWindow::isCalculating() const
{
    // isHidden() tells whether the spinner itself was hidden, so the answer holds even while the
    // window is not on screen.
    return !spinner->isHidden();
}

void AdvancedInfoWindow::calculateHashesAction()
{
    calculate->hide();
    spinner->show();
    // The work gets copies of the path and the shared flag instead of using the window, which may
    // be gone before the read ends.
    queue.addOperation([weak = QPointer<AdvancedInfoWindow>(this), path = target, stop = stopping] {
        auto result = digestFile(path, {std::begin(digestOrder), std::end(digestOrder)}, *stop);
        MainQueue::post([weak, result = std::move(result)]() mutable {
            // Tested on the main thread, where the window is also destroyed, so it cannot vanish
            // between this test and the calls below.
            if (!weak)
                return;
            if (!result) {
                // A window closed meanwhile stopped the read: nothing to tell.
                if (result.error().code != ECANCELED)
                    GuruMeditation::showErrorAlert(result.error());
                weak->ended();
                return;
            }
            auto digests = std::move(result).value();
            weak->calculated(digests.readSeconds, std::move(digests.hex));
        });
    });
}

void AdvancedInfoWindow::calculated(double readSeconds, std::vector<std::string> hex)
{
    // Two decimals in the user's locale: 1.234 reads "1.23 seconds." in English.
    readTime->setText(QLocale().toString(readSeconds, 'f', 2) + " seconds.");
    for (std::size_t i = 0; i < hex.size() && i < digests.size(); ++i)
        digests[i]->setText(QString::fromStdString(hex[i]));
    ended();
}

// Ends a calculation, good or failed. The callback comes last, so it already sees isCalculating()
// as false.
void AdvancedInfoWindow::ended()
{
    spinner->hide();
    if (calculationEnded)
        calculationEnded();
}

void AdvancedInfoWindow::didClose()
{
    auto& windows = list();
    const auto mine = std::find_if(windows.begin(), windows.end(), [this](const auto& w) { return w.get() == this; });
    // Not in the list, so there is nothing to release; a second call ends here.
    if (mine == windows.end())
        return;
    // This call runs in our own slot: the window goes on a later turn.
    mine->release()->deleteLater();
    // The entry was emptied by release(), so erasing it does not delete this object in the middle
    // of its own call.
    windows.erase(mine);
}

} // namespace tarnivo
