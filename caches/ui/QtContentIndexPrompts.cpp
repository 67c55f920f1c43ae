/*
 * Puts a caller's alert and file choices to the user as modal Qt dialogs and turns the outcome
 * into plain values. Every dialog blocks until it is closed, so the callers get their answer as
 * the return value. Apart from the settings callback, the object keeps no state between calls.
 */
#include "caches/ui/QtContentIndexPrompts.h"

#include "core/ui/Alert.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace tarnivo {

ContentIndexPrompts::AlertAnswer QtContentIndexPrompts::runAlert(const Alert& alert)
{
    // With no button to show, no dialog opens and the caller gets a default-constructed answer.
    if (alert.buttons.empty())
        return {};
    // The first button is required, the second and third are passed only if present. With two
    // buttons, index 2 is out of range and gives none.
    auto optionalButton = [&](std::size_t at) {
        return at < alert.buttons.size() ? std::optional(alert.buttons[at]) : std::nullopt;
    };
    auto box = tarnivo::Alert::alert(alert.message, alert.buttons[0], optionalButton(1), optionalButton(2),
                                     alert.informativeText);
    // Escape and closing the window mean Cancel where the alert has one, else its default button.
    box->setEscapeButton(box->defaultButton());
    // The match is on the exact text "Cancel", and it overrides the default button set just above.
    for (QAbstractButton* button : box->buttons())
        if (button->text() == "Cancel")
            box->setEscapeButton(button);
    QCheckBox* suppression = nullptr;
    if (alert.showsSuppressionButton) {
        // The message box takes ownership of the checkbox, so it is read below while the box still
        // exists.
        suppression = new QCheckBox(QStringLiteral("Do not show this message again"));
        box->setCheckBox(suppression);
    }
    const auto response = tarnivo::Alert::runModal(*box);
    return {.button = static_cast<std::size_t>(response), .suppressionChecked = suppression && suppression->isChecked()};
}

// The two optional layers differ: an empty outer one means the panel was dismissed, an empty inner
// one that it was accepted without a selection.
std::optional<std::optional<std::filesystem::path>>
QtContentIndexPrompts::chooseFolder(const std::optional<std::filesystem::path>& startingAt, const std::string& prompt)
{
    QFileDialog panel;
    panel.setFileMode(QFileDialog::Directory);
    panel.setOption(QFileDialog::ShowDirsOnly);
    panel.setLabelText(QFileDialog::Accept, QString::fromStdString(prompt));
    if (startingAt)
        panel.setDirectory(QString::fromStdString(startingAt->string()));
    if (panel.exec() != QDialog::Accepted)
        return std::nullopt;
    const auto chosen = panel.selectedFiles();
    if (chosen.isEmpty())
        return std::optional<std::filesystem::path>();
    return std::optional<std::filesystem::path>(chosen.front().toStdString());
}

std::optional<std::filesystem::path> QtContentIndexPrompts::chooseNewFile(const std::string& name,
                                                                          const std::string& extension)
{
    QFileDialog panel;
    panel.setAcceptMode(QFileDialog::AcceptSave);
    panel.setNameFilter(QStringLiteral("Tarnivo cache (*.%1)").arg(QString::fromStdString(extension)));
    panel.setDefaultSuffix(QString::fromStdString(extension));
    // Name "Index" with extension "abc" proposes "Index.abc"; the default suffix covers a name
    // typed without one.
    panel.selectFile(QString::fromStdString(name + "." + extension));
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty())
        return std::nullopt;
    return std::filesystem::path(panel.selectedFiles().front().toStdString());
}

void QtContentIndexPrompts::openCacheSettings()
{
    if (showCacheSettings)
        showCacheSettings();
}

} // namespace tarnivo
