#pragma once

#include "platform/vision/ImageClassifier.h"
#include "query/Command.h"
#include "query/CommandFactory.h"

#include <memory>
#include <string>

namespace tarnivo {

class DefaultsStore;
class ImageVisionClassifications;

// Keeps the items whose picture shows one ("image includes") or all ("image is") of the comma-separated
// things it lists, as the image classifier recognises them; or, excluding, those that do not.
class ImageVisionCommand final : public CommandBase {
  public:
    // The user's own ONNX classifier and its label file (one label a line), beside the built-in detectors.
    static constexpr const char* modelKey = "imageClassifierModel";
    static constexpr const char* labelsKey = "imageClassifierLabels";

    ImageVisionCommand(bool allItems, std::string searchString, bool notTag);

    // Bound to the editor row.
    bool allItems;
    std::string searchString;
    bool notTag;

    // The classifier of the settings in `store`: the built-in detectors and the user's model, whichever
    // load; null when neither does. Made again when the settings change.
    static std::shared_ptr<ImageClassifier> classifier(const DefaultsStore& store);
    // The file's classification by `classifier`, worked out on the recognition pool; empty when the file
    // is no picture, or when `shouldStop` turns true first.
    static ImageClassification searchWordsForFile(const ImageClassifier& classifier, const std::string& path,
                                                  const std::function<bool()>& shouldStop = {});
    // The verdict on a classification, before `notTag` turns it around.
    bool matches(const ImageClassification& classification) const;

    std::string commandToString() const override;
    std::string commandExample() const override;
    CommandApplyResult commandImpApply(SearchResult& to, SearchDataSourceDelegate* feedback,
                                       const QueryContainer& forQuery) override;
    bool isReplaceableWith(const Command& otherCmd) const override;
    std::shared_ptr<Command> copy() const override
    {
        return std::make_shared<ImageVisionCommand>(allItems, searchString, notTag);
    }
    std::shared_ptr<CommandRowEditorView> commandRowEditorView() override;
    std::optional<AvailableHelpFileNames> helpFileName() const override
    {
        return AvailableHelpFileNames::imageRecognition;
    }
    std::string debugDescription() const override { return {}; }

  private:
    // The classifications of the search this copy judges for, shared with its other copies.
    std::shared_ptr<ImageVisionClassifications> classifications;
    const SearchDataSourceDelegate* classificationsOf = nullptr;
};

class ImageVisionFactory final : public CommandFactory {
  public:
    std::vector<std::string> commandNames() const override { return {"ImageVision", "ImageVisionAllItems"}; }
    // Needs the listed things as first value.
    std::shared_ptr<Command> create(const std::string& commandName, const CommandArgs& args,
                                    const CommandFlags& flags) const override;
};

} // namespace tarnivo
