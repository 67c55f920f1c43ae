/*
 * Implements the picture classifiers on OpenCV: Haar cascades that find objects, and an ONNX
 * network that scores a whole picture. The entry point stores the program's host functions and
 * returns a table of two factories, each of which tries its model files before handing out a
 * classifier. Both classifiers decode through the same reader and keep a mutex-guarded pool of
 * idle detectors or networks. A call takes one out, or loads one when the pool is empty, and works
 * on it without holding the lock.
 */
#include "platform/vision/VisionBackend.h"

#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <numeric>
#include <optional>

namespace tarnivo {

namespace {

// The program's log and file reading, handed over when the module is loaded.
VisionHost host{[](const std::string&) {},
                [](const std::string&) -> std::optional<std::vector<std::uint8_t>> { return std::nullopt; }};

void report(const std::string& line)
{
    host.log(line);
}

// A decoded picture, or an empty matrix with a log line when the file is none.
cv::Mat readPicture(const std::string& path, int flags)
{
    const auto bytes = host.readPicture(path);
    if (!bytes)
        return {}; // logged
    cv::Mat picture;
    try {
        // An empty file never reaches the decoder; its empty matrix is reported below like any
        // other undecodable file.
        if (!bytes->empty())
            picture = cv::imdecode(*bytes, flags);
    } catch (const cv::Exception& error) {
        report(path + " " + error.what());
        return {};
    }
    if (picture.empty())
        report(path + " is no picture that can be decoded");
    return picture;
}

// Cascade classifiers are not safe to share between threads: each classification borrows a set of its
// own, loaded once and kept for the next.
class CascadeSet {
  public:
    struct Detector {
        std::string label;
        cv::CascadeClassifier cascade;
        bool insideFace = false; // eyes and smiles are looked for in faces alone
        int minNeighbors = 3;
    };
    std::vector<Detector> detectors;
};

struct CascadeFile {
    const char* label;
    const char* file;
    bool insideFace;
    // How many overlapping hits detectMultiScale needs before it keeps a find: smiles, at 20, must
    // be confirmed far more strongly than full bodies, at 3.
    int minNeighbors;
};
constexpr CascadeFile cascadeFiles[] = {
    {"face", "haarcascade_frontalface_default.xml", false, 5},
    {"eye", "haarcascade_eye.xml", true, 5},
    {"smile", "haarcascade_smile.xml", true, 20},
    {"full_body", "haarcascade_fullbody.xml", false, 3},
    {"cat_face", "haarcascade_frontalcatface.xml", false, 5},
    {"licence_plate", "haarcascade_russian_plate_number.xml", false, 5},
};

class CascadeClassifiers final : public ImageClassifier {
  public:
    explicit CascadeClassifiers(std::string folder) : folder(std::move(folder)) {}

    // A cascade that does not load is left out of the set, so the set may lack detectors or be
    // empty; cascades() checks for the empty case.
    std::unique_ptr<CascadeSet> load() const
    {
        auto set = std::make_unique<CascadeSet>();
        for (const auto& file : cascadeFiles) {
            CascadeSet::Detector detector{file.label, {}, file.insideFace, file.minNeighbors};
            if (detector.cascade.load((std::filesystem::path(folder) / file.file).string()))
                set->detectors.push_back(std::move(detector));
        }
        return set;
    }
    std::unique_ptr<CascadeSet> borrow() const
    {
        {
            // The inner block releases the lock before load(), so reading cascade files does not
            // hold up other threads.
            std::lock_guard lock(mutex);
            if (!idle.empty()) {
                auto set = std::move(idle.back());
                idle.pop_back();
                return set;
            }
        }
        return load();
    }
    void giveBack(std::unique_ptr<CascadeSet> set) const
    {
        std::lock_guard lock(mutex);
        idle.push_back(std::move(set));
    }

    std::optional<ImageClassification> classify(const std::string& path) const override
    {
        cv::Mat grey = readPicture(path, cv::IMREAD_GRAYSCALE);
        if (grey.empty())
            return std::nullopt;
        const int side = std::max(grey.cols, grey.rows);
        // Both sides shrink by one factor, which keeps the proportions: 4000 x 3000 gives 1024 /
        // 4000 = 0.256 and becomes 1024 x 768. Smaller pictures are not enlarged.
        if (side > detectionSide)
            cv::resize(grey, grey, {}, double(detectionSide) / side, double(detectionSide) / side, cv::INTER_AREA);
        // Spreads the grey levels over the full range, so that dim or flat pictures offer the
        // detectors more contrast.
        cv::equalizeHist(grey, grey);
        auto set = borrow();
        ImageClassification found;
        std::vector<cv::Rect> faces;
        try {
            for (auto& detector : set->detectors) {
                if (detector.insideFace)
                    continue;
                std::vector<cv::Rect> objects;
                // The search window grows by 10% a step, and finds under 24 x 24 pixels are
                // ignored. That size counts after scaling: in the 4000-pixel example it is about
                // 94 pixels of the original.
                detector.cascade.detectMultiScale(grey, objects, 1.1, detector.minNeighbors, 0, {24, 24});
                // The cascades are used as a yes or no here, so a find is given full confidence.
                if (!objects.empty())
                    found[detector.label] = 1.0f;
                if (detector.label == "face")
                    faces = objects;
            }
            // The second pass needs the rectangles of the first. With no face found, or no face
            // cascade loaded, the loop over faces is empty and neither eyes nor smiles are
            // reported.
            for (auto& detector : set->detectors) {
                if (!detector.insideFace)
                    continue;
                for (const auto& face : faces) {
                    std::vector<cv::Rect> objects;
                    // grey(face) is a view of the same pixels, not a copy.
                    detector.cascade.detectMultiScale(grey(face), objects, 1.1, detector.minNeighbors);
                    if (!objects.empty()) {
                        found[detector.label] = 1.0f;
                        // One face showing the feature is enough for the label, so the remaining
                        // faces are skipped.
                        break;
                    }
                }
            }
        } catch (const cv::Exception& error) {
            report(path + " " + error.what());
        }
        // Reached after an exception too: labels found up to then are kept, and the set returns to
        // the pool.
        giveBack(std::move(set));
        return found;
    }
    std::vector<std::string> knownLabels() const override
    {
        // Checks which cascade files exist instead of borrowing a set, so asking for labels loads
        // nothing.
        std::vector<std::string> labels;
        for (const auto& file : cascadeFiles)
            if (std::filesystem::exists(std::filesystem::path(folder) / file.file))
                labels.push_back(file.label);
        return labels;
    }

    const std::string folder;

  private:
    mutable std::mutex mutex;
    mutable std::vector<std::unique_ptr<CascadeSet>> idle;
};

// A network is not safe to run on several threads at once: each run borrows a copy, read once.
class OnnxClassifier final : public ImageClassifier {
  public:
    OnnxClassifier(std::string model, std::vector<std::string> labels, int inputSize, float minimumConfidence)
        : model(std::move(model)), labels(std::move(labels)), inputSize(inputSize),
          minimumConfidence(minimumConfidence)
    {
    }
    // Hands the network over to the caller, who must push it onto idle under the lock for it to be
    // used again. Nothing is returned, after a log line, when the model cannot be read.
    std::optional<cv::dnn::Net> borrow() const
    {
        {
            std::lock_guard lock(mutex);
            if (!idle.empty()) {
                auto net = std::move(idle.back());
                idle.pop_back();
                return net;
            }
        }
        try {
            return cv::dnn::readNetFromONNX(model);
        } catch (const cv::Exception& error) {
            report(model + " " + error.what());
            return std::nullopt;
        }
    }

    std::optional<ImageClassification> classify(const std::string& path) const override
    {
        const cv::Mat picture = readPicture(path, cv::IMREAD_COLOR);
        if (picture.empty())
            return std::nullopt;
        auto net = borrow();
        // An empty result rather than nullopt: nullopt means that the picture could not be
        // decoded, and would make a combined classifier drop the labels of its other parts.
        if (!net)
            return ImageClassification{};
        ImageClassification found;
        try {
            // The factor 1/255 maps 0 to 255 onto 0 to 1, and the first flag swaps OpenCV's BGR
            // order to RGB. The second turns cropping off, so the whole picture is squeezed into
            // the square even if its proportions change.
            net->setInput(cv::dnn::blobFromImage(picture, 1.0 / 255, {inputSize, inputSize}, {}, true, false));
            // One channel and one row, whatever shape the model gives, so the scores can be copied
            // out as a flat list.
            const cv::Mat scores = net->forward().reshape(1, 1);
            std::vector<float> p(scores.begin<float>(), scores.end<float>());
            // Scores that are no probabilities become ones.
            const float sum = std::accumulate(p.begin(), p.end(), 0.0f);
            // Values within 0 to 1 that sum to 1, give or take 0.001, are taken as probabilities
            // already; a second softmax would flatten them.
            if (std::any_of(p.begin(), p.end(), [](float v) { return v < 0 || v > 1; }) || std::abs(sum - 1) > 1e-3f) {
                // Subtracting the top score keeps the exponents at or below 0, so exp cannot
                // overflow, and the ratios stay the same. Scores 2, 1, 0 become 1, 0.368, 0.135
                // with a total of 1.503, hence about 0.67, 0.24 and 0.09; a minimum of 0.2 keeps
                // the first two.
                const float top = *std::max_element(p.begin(), p.end());
                float total = 0;
                for (auto& v : p)
                    total += (v = std::exp(v - top));
                for (auto& v : p)
                    v /= total;
            }
            // Score i belongs to label i; when the counts differ, the surplus on either side is
            // ignored.
            for (std::size_t i = 0; i < p.size() && i < labels.size(); ++i)
                if (p[i] >= minimumConfidence)
                    found[labels[i]] = p[i];
        } catch (const cv::Exception& error) {
            // The network that threw is not put back into the pool, so later calls do not meet it
            // again.
            report(path + " " + error.what());
            return ImageClassification{};
        }
        std::lock_guard lock(mutex);
        idle.push_back(std::move(*net));
        return found;
    }
    std::vector<std::string> knownLabels() const override { return labels; }

  private:
    const std::string model;
    const std::vector<std::string> labels;
    const int inputSize;
    const float minimumConfidence;
    mutable std::mutex mutex;
    mutable std::vector<cv::dnn::Net> idle;
};

std::shared_ptr<ImageClassifier> cascades(const std::string& folder)
{
    auto classifiers = std::make_shared<CascadeClassifiers>(folder);
    // This load serves twice: it shows whether any detector works, and the set then becomes the
    // first one in the pool.
    auto first = classifiers->load();
    if (first->detectors.empty())
        return nullptr;
    classifiers->giveBack(std::move(first));
    return classifiers;
}

std::shared_ptr<ImageClassifier> onnx(const std::string& model, std::vector<std::string> labels, int inputSize,
                                      float minimumConfidence)
{
    auto classifier = std::make_shared<OnnxClassifier>(model, std::move(labels), inputSize, minimumConfidence);
    // Reading the model now reveals a bad file before any picture is classified.
    if (!classifier->borrow())
        return nullptr; // logged
    return classifier;
}

constexpr VisionBackend backend{cascades, onnx};

} // namespace

} // namespace tarnivo

// C linkage keeps the symbol name unmangled, so that it matches visionBackendFactoryName, and
// default visibility exports it from the module.
extern "C" __attribute__((visibility("default"))) const tarnivo::VisionBackend*
tarnivo_vision_backend(const tarnivo::VisionHost& given)
{
    // host is read without a lock, so it has to be set before the factories are handed out and
    // classifiers start to use it.
    tarnivo::host = given;
    return &tarnivo::backend;
}
