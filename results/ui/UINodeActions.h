#pragma once

#include "results/UINode.h"

#include <string>
#include <vector>

namespace tarnivo::UINodeActions {

// A found mail message opens nothing; any other row opens its file with its default application.
// Whether the row's file was handed to the desktop.
bool openAction(const UINode& node);
// Shows the file selected in the file manager.
void showInFinderAction(const UINode& node);
// Opens the folder that holds the file; that folder.
std::string openParentInFinderAction(const UINode& node);
// The file manager's properties window; a failure shows an error alert that says why in the user's terms.
void getInfoAction(const UINode& node);

// The rows' paths, or only their names, one a line, as plain text on the clipboard.
void copyPathOfMultipleItems(const std::vector<UINode::Ptr>& nodes, bool justNames);
// The rows' file URLs on the clipboard (text/uri-list).
void copyURLsOfMultipleItems(const std::vector<UINode::Ptr>& nodes);

} // namespace tarnivo::UINodeActions
