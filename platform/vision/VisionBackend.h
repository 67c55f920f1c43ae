#pragma once

#include "platform/vision/ImageClassifier.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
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

// What the program lends the module: its log, and its one way of reading a picture file, which opens
// regular files alone, so that a FIFO or a device never blocks a classification.
struct VisionHost {
    void (*log)(const std::string& line);
    // The file's bytes; nothing (logged) when it is not a regular file that can be read.
    std::optional<std::vector<std::uint8_t>> (*readPicture)(const std::string& path);
};

// The module's one entry point.
using VisionBackendFactory = const VisionBackend* (*)(const VisionHost& host);
constexpr const char* visionBackendFactoryName = "tarnivo_vision_backend";
constexpr const char* visionBackendFile = "libtarnivo_vision_opencv.so";

// The first of `candidates` that opens as the module, kept open for the rest of the run; null, with one
// log line, when none does. ImageClassifier opens it once, from the program's folder, else ../lib/tarnivo.
const VisionBackend* openVisionBackend(const std::vector<std::filesystem::path>& candidates);

} // namespace tarnivo
