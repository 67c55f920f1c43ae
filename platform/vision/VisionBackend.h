#pragma once

#include "platform/vision/ImageClassifier.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace tarnivo {

// What the OpenCV module gives: the program loads it on the first image search, so that nothing of
// OpenCV (nor the readers its image decoding pulls in) is loaded at launch.
struct VisionBackend {
    // Null when none of the detectors in `folder` loads.
    std::shared_ptr<ImageClassifier> (*cascades)(const std::string& folder);
    // Null when the model cannot be read.
    std::shared_ptr<ImageClassifier> (*onnx)(const std::string& model, std::vector<std::string> labels,
                                             int inputSize, float minimumConfidence);
};

// The module's one entry point; `log` takes its log lines.
using VisionBackendFactory = const VisionBackend* (*)(void (*log)(const std::string& line));
constexpr const char* visionBackendFactoryName = "tarnivo_vision_backend";
constexpr const char* visionBackendFile = "libtarnivo_vision_opencv.so";

// The first of `candidates` that opens as the module, kept open for the rest of the run; null, with one
// log line, when none does. ImageClassifier opens it once, from the program's folder, else ../lib/tarnivo.
const VisionBackend* openVisionBackend(const std::vector<std::filesystem::path>& candidates);

} // namespace tarnivo
