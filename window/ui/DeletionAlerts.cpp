#include "window/ui/DeletionAlerts.h"

#include "core/ui/Alert.h"
#include "core/ui/ErrorAlert.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>

namespace tarnivo::DeletionAlerts {

Deletor::Environment environment()
{
    return {
        .confirm =
            [](const Deletor::Confirmation& asked) {
                auto box = Alert::alert(asked.messageText, "Delete Immediately", "Cancel", std::nullopt,
                                        asked.informativeText);
                box->setIcon(QMessageBox::Critical);
                // Nothing deleted can come back: the button says so in red, Return cancels, and only a
                // click on it deletes (an alert closed by quitting does not).
                QAbstractButton* deleteButton = nullptr;
                for (auto* button : box->buttons()) {
                    if (button->text() == "Delete Immediately") {
                        deleteButton = button;
                        button->setStyleSheet("color: #c0392b;");
                    } else if (auto* cancel = qobject_cast<QPushButton*>(button)) {
                        box->setDefaultButton(cancel);
                    }
                }
                box->exec();
                return deleteButton && box->clickedButton() == deleteButton;
            },
        .showError = [](const Error& error) { GuruMeditation::showErrorAlert(error); },
    };
}

} // namespace tarnivo::DeletionAlerts
