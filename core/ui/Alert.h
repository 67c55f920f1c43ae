#pragma once

#include <memory>
#include <optional>
#include <string>

class QMessageBox;

namespace tarnivo::Alert {

// Which button ended an alert, in the order the buttons were given.
enum class Response { first, second, third };

// A new alert, not yet shown: the message, the informative text (empty when absent) and the buttons
// in this order: the default button; the alternate button when given; the other button only when the
// alternate button was given too. Escape ends it with the alternate button when there is one.
std::unique_ptr<QMessageBox> alert(const std::string& messageText, const std::string& defaultButton,
                                   const std::optional<std::string>& alternateButton = std::nullopt,
                                   const std::optional<std::string>& otherButton = std::nullopt,
                                   const std::optional<std::string>& informativeText = std::nullopt);

// Runs an alert made by alert() modally and answers the button that ended it.
Response runModal(QMessageBox& alert);

} // namespace tarnivo::Alert
