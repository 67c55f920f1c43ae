#pragma once

#include "core/Uuid.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tarnivo {

class ImageClassifier;

// One row of the image categories list.
struct StringID {
    Uuid id = Uuid::random();
    std::string string;
    bool operator==(const StringID&) const = default;
};

// The model of the image categories window: every label the image command can match, as it matches
// them ("_" read as a space), and the rows a filter text leaves. No Qt.
class AppleMLShowCategoriesVCContent {
  public:
    static constexpr const char* unavailableRow = "Unexpectedly, Image Recognition is unavailable. Are you running in a VM?";

    // The classifier's labels sorted by their identifiers; nothing without a classifier.
    static std::optional<std::vector<StringID>> indexData(const ImageClassifier* classifier);

    explicit AppleMLShowCategoriesVCContent(const ImageClassifier* classifier);

    const std::vector<StringID>& rows() const { return indexData_; }
    // The rows holding the lowered filter text, in list order; all of them for an empty filter.
    std::vector<StringID> indexContentFiltered() const;

    std::string searchText;
    std::optional<Uuid> selection;

  private:
    const std::vector<StringID> indexData_;
};

} // namespace tarnivo
