#include "window/ui/DeletionAlerts.h"

#include "core/ui/Alert.h"
#include "core/ui/ErrorAlert.h"

#include <QAbstractButton>
#include <QMessageBox>

namespace tarnivo::DeletionAlerts {

Deletor::Environment environment()
{
    return {
        .confirm =
            [](const Deletor::Confirmation& asked) {
                auto box = Alert::alert(asked.messageText, "Delete Immediately", "Cancel", std::nullopt,
                                        asked.informativeText);
                box->setIcon(QMessageBox::Critical);
                // Nothing deleted can come back: the button says so in red.
                if (auto buttons = box->buttons(); !buttons.isEmpty())
                    for (auto* button : buttons)
                        if (button->text() == "Delete Immediately")
                            button->setStyleSheet("color: #c0392b;");
                return Alert::runModal(*box) == Alert::Response::first;
            },
        .showError = [](const Error& error) { GuruMeditation::showErrorAlert(error); },
    };
}

} // namespace tarnivo::DeletionAlerts
