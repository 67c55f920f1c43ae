#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tarnivo {

// What a picture shows: label identifier ("face", "cat_face") to confidence, 0 to 1.
using ImageClassification = std::map<std::string, float>;

// Recognises things in pictures. Any thread; one object may classify on several threads at once.
class ImageClassifier : public std::enable_shared_from_this<ImageClassifier> {
  public:
    virtual ~ImageClassifier() = default;
    // None (with one log line) when the file is no regular file holding a picture that can be decoded;
    // empty when the picture shows none of the labels.
    virtual std::optional<ImageClassification> classify(const std::string& path) const = 0;
    // Every identifier classify() may give.
    virtual std::vector<std::string> knownLabels() const = 0;

    // The object detectors of OpenCV's cascades in `folder`: faces, eyes, smiles, full bodies, cat faces
    // and licence plates; null when none of them loads.
    static std::shared_ptr<ImageClassifier> cascades(const std::string& folder = defaultCascadeFolder);
    // An ONNX classifier taking one RGB picture of `inputSize` squared (scaled to 0...1) and giving one
    // score per line of its label file; labels whose probability reaches `minimumConfidence` are kept.
    // Null when the model or its labels cannot be read.
    static std::shared_ptr<ImageClassifier> onnx(const std::string& model, const std::string& labels,
                                                 int inputSize = 224, float minimumConfidence = 0.2f);
    // The labels of each of `classifiers` together.
    static std::shared_ptr<ImageClassifier> combined(std::vector<std::shared_ptr<ImageClassifier>> classifiers);

    static constexpr const char* defaultCascadeFolder = "/usr/share/opencv4/haarcascades";
    // Pictures are scaled to at most this many pixels on their longer side before detection.
    static constexpr int detectionSide = 1024;
    // Picture files are read whole before they are decoded; larger ones are passed over.
    static constexpr std::uint64_t largestPictureFile = 256 * 1024 * 1024;
};

} // namespace tarnivo
