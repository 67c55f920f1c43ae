/*
 * Connects the program to the OpenCV module and builds classifiers from it. The first request for
 * a cascade or ONNX classifier opens the module and lends it a log function and a picture reader;
 * both requests give null when the module is not available. Combining classifiers needs no module,
 * as it only merges the results of the parts.
 */
#include "platform/vision/ImageClassifier.h"

#include "core/LogFunc.h"
#include "core/ProgramModules.h"
#include "platform/fs/FileBytes.h"
#include "platform/vision/VisionBackend.h"

#include <filesystem>
#include <fstream>

namespace tarnivo {

namespace {

void logFromBackend(const std::string& line)
{
    LogFunc(line);
}

std::optional<std::vector<std::uint8_t>> readPicture(const std::string& path)
{
    auto bytes = readFileBytes(path, ImageClassifier::largestPictureFile);
    if (!bytes) {
        LogFunc(bytes.error().message);
        return std::nullopt;
    }
    return std::move(bytes).value();
}

// Opened on the first use and kept for the rest of the run.
const VisionBackend* backend()
{
    // A failed opening is kept as well: the null stays, and the candidates are not searched again.
    static const VisionBackend* const opened = [] {
        return openVisionBackend(programModuleCandidates(visionBackendFile));
    }();
    return opened;
}

class CombinedClassifier final : public ImageClassifier {
  public:
    explicit CombinedClassifier(std::vector<std::shared_ptr<ImageClassifier>> parts) : parts(std::move(parts)) {}
    std::optional<ImageClassification> classify(const std::string& path) const override
    {
        ImageClassification all;
        for (const auto& part : parts) {
            auto found = part->classify(path);
            // The first part that finds no picture has said so: the others need not read the file again.
            if (!found)
                return std::nullopt;
            // merge moves over only labels that are not there yet, so the earlier part wins:
            // "face" at 1.0 from the first part stays 1.0 when a later one says 0.4.
            all.merge(*found);
        }
        return all;
    }
    std::vector<std::string> knownLabels() const override
    {
        std::vector<std::string> all;
        for (const auto& part : parts) {
            auto labels = part->knownLabels();
            all.insert(all.end(), labels.begin(), labels.end());
        }
        return all;
    }

  private:
    const std::vector<std::shared_ptr<ImageClassifier>> parts;
};

} // namespace

const VisionBackend* openVisionBackend(const std::vector<std::filesystem::path>& candidates)
{
    const auto factory = reinterpret_cast<VisionBackendFactory>(
        openModuleEntry(candidates, visionBackendFactoryName, "image recognition is not available"));
    // Static storage keeps the host valid after this call returns.
    static constexpr VisionHost host{logFromBackend, readPicture};
    return factory ? factory(host) : nullptr;
}

std::shared_ptr<ImageClassifier> ImageClassifier::cascades(const std::string& folder)
{
    const auto* opencv = backend();
    return opencv ? opencv->cascades(folder) : nullptr;
}

std::shared_ptr<ImageClassifier> ImageClassifier::onnx(const std::string& model, const std::string& labelFile,
                                                       int inputSize, float minimumConfidence)
{
    std::ifstream file(labelFile);
    std::vector<std::string> labels;
    for (std::string line; std::getline(file, line);) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        if (!line.empty())
            labels.push_back(line);
    }
    // A file that cannot be opened and one with only blank lines both leave the list empty, and
    // end here before the module is loaded.
    if (labels.empty()) {
        LogFunc("no labels in " + labelFile);
        return nullptr;
    }
    const auto* opencv = backend();
    return opencv ? opencv->onnx(model, std::move(labels), inputSize, minimumConfidence) : nullptr;
}

std::shared_ptr<ImageClassifier> ImageClassifier::combined(std::vector<std::shared_ptr<ImageClassifier>> classifiers)
{
    // The other factories return null for what is unavailable, so their results can be passed in
    // unchecked; CombinedClassifier dereferences each part without a test.
    std::erase(classifiers, nullptr);
    if (classifiers.empty())
        return nullptr;
    if (classifiers.size() == 1)
        return classifiers.front();
    return std::make_shared<CombinedClassifier>(std::move(classifiers));
}

} // namespace tarnivo
