/*
 * Builds a message box of up to three buttons and turns the one pressed into a Response. alert()
 * stores each button's answer on the button itself and runModal() reads it back, so the answer
 * does not depend on where the platform places the buttons.
 */
#include "core/ui/Alert.h"

#include <QMessageBox>
#include <QPushButton>

namespace tarnivo::Alert {

namespace {
constexpr const char* responseProperty = "tarnivoAlertResponse";
}

std::unique_ptr<QMessageBox> alert(const std::string& messageText, const std::string& defaultButton,
                                   const std::optional<std::string>& alternateButton,
                                   const std::optional<std::string>& otherButton,
                                   const std::optional<std::string>& informativeText)
{
    auto box = std::make_unique<QMessageBox>();
    box->setText(QString::fromStdString(messageText));
    box->setInformativeText(QString::fromStdString(informativeText.value_or("")));
    auto add = [&](const std::string& title, QMessageBox::ButtonRole role, Response response) {
        QPushButton* button = box->addButton(QString::fromStdString(title), role);
        // Stored as the enum's number: first is 0, second 1, third 2.
        button->setProperty(responseProperty, static_cast<int>(response));
        return button;
    };
    box->setDefaultButton(add(defaultButton, QMessageBox::AcceptRole, Response::first));
    if (alternateButton) {
        box->setEscapeButton(add(*alternateButton, QMessageBox::RejectRole, Response::second));
        if (otherButton)
            add(*otherButton, QMessageBox::ActionRole, Response::third);
    }
    return box;
}

Response runModal(QMessageBox& alert)
{
    alert.exec();
    // Closed without a button of its own (only possible with the single default button).
    QAbstractButton* clicked = alert.clickedButton();
    if (!clicked)
        return Response::first;
    // A button without the property yields 0, which is Response::first, so a box passed here
    // should come from alert().
    return static_cast<Response>(clicked->property(responseProperty).toInt());
}

} // namespace tarnivo::Alert
