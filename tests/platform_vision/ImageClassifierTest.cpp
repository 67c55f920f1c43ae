/*
 * Checks image classification through an ONNX model, through OpenCV cascades and through both
 * combined, and the loading of the module that backs them. Pictures are written into a temporary
 * folder and handed over by path, and the labels that come back are compared. Two failures are
 * kept apart: a maker that cannot build a classifier gives null, while `classify` on a built one
 * gives no value for a file it refuses. Cascade checks depend on detector files installed on the
 * machine and are left out where these are absent.
 */
#include "platform/vision/ImageClassifier.h"
#include "platform/vision/VisionBackend.h"
#include "tests/core/TempFolder.h"
#include "tests/platform_fs/FifoUnblocker.h"
#include "tests/platform_vision/PictureFiles.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

namespace tarnivo {
namespace {

TEST(ImageClassifier, OnnxModelScoresPicturesAndRefusesWhatItCannotRead)
{
    test::TempFolder folder;
    const auto at = [&](const char* name) { return (folder.path / name).string(); };
    const auto classifier = ImageClassifier::onnx(test::channelModel(), test::channelLabels());
    ASSERT_TRUE(classifier);
    EXPECT_EQ(classifier->knownLabels(), (std::vector<std::string>{"red", "green", "blue"}));

    struct Case {
        std::string file;
        std::vector<std::string> labels;
    };
    // A folder that exists, so that its case tests a path that can be found but is not a file.
    std::filesystem::create_directory(folder.path / "folder");
    // The cut picture has 64 x 48 x 3 = 9216 pixel bytes, of which 4000 are missing. Its header is
    // whole and still promises the full size, so only reading the pixels can show that it is
    // broken.
    const std::vector<Case> cases = {
        {test::writePicture(at("red.ppm"), 255, 0, 0), {"red"}},
        {test::writePicture(at("blue.ppm"), 0, 0, 255, 500, 20), {"blue"}}, // any size is scaled
        {test::writePicture(at("grey.ppm"), 128, 128, 128), {"blue", "green", "red"}}, // no probabilities: even
        {test::writePicture(at("cut.ppm"), 255, 0, 0, 64, 48, 4000), {}}, // truncated: not decoded
        {[&] { std::ofstream(at("notes.txt")) << "plain text"; return at("notes.txt"); }(), {}},
        {at("missing.png"), {}},
        {at("folder"), {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> labels;
        // `value_or` turns "not read" into "no labels", so the last four cases prove only that no
        // label comes out. The grey case expects blue, green, red although the model's labels are
        // listed as red, green, blue: results come in alphabetical order.
        for (const auto& [label, confidence] : classifier->classify(c.file).value_or(ImageClassification{})) {
            labels.push_back(label);
            // An even split over three labels gives about 0.33 each, which is why the grey picture
            // keeps all three above 0.2.
            EXPECT_GT(confidence, 0.2f);
        }
        EXPECT_EQ(labels, c.labels) << c.file;
    }

    // A line break alone names no label, so a good model must still be refused with this file.
    std::ofstream(at("empty.labels")) << "\n";
    std::ofstream(at("broken.onnx")) << "not a model";
    EXPECT_FALSE(ImageClassifier::onnx(test::channelModel(), at("empty.labels")));
    EXPECT_FALSE(ImageClassifier::onnx(at("broken.onnx"), test::channelLabels()));
    EXPECT_FALSE(ImageClassifier::onnx(at("none.onnx"), test::channelLabels()));
}

TEST(ImageClassifier, CascadesAndCombined)
{
    EXPECT_FALSE(ImageClassifier::cascades("/nonexistent"));
    // A list whose one member is null leaves nothing to ask, so no classifier is made.
    EXPECT_FALSE(ImageClassifier::combined({nullptr}));
    const auto cascades = ImageClassifier::cascades();
    if (!cascades)
        GTEST_SKIP() << "no object detectors in " << ImageClassifier::defaultCascadeFolder << " (opencv-data)";
    EXPECT_EQ(cascades->knownLabels(),
              (std::vector<std::string>{"face", "eye", "smile", "full_body", "cat_face", "licence_plate"}));
    test::TempFolder folder;
    // A plain picture shows none of the things; a large one is scaled down first.
    EXPECT_TRUE(cascades->classify(test::writePicture((folder.path / "wall.ppm").string(), 200, 190, 180, 2400, 1600))
                    ->empty());
    EXPECT_FALSE(cascades->classify((folder.path / "missing.jpg").string()));

    // `cascades` is known to be set here, because the test has skipped itself otherwise.
    const auto both = ImageClassifier::combined({cascades, ImageClassifier::onnx(test::channelModel(), test::channelLabels())});
    ASSERT_TRUE(both);
    // Six cascade labels and three model labels.
    EXPECT_EQ(both->knownLabels().size(), 9u);
    const auto red = both->classify(test::writePicture((folder.path / "red.ppm").string(), 255, 0, 0));
    ASSERT_TRUE(red);
    EXPECT_EQ(red->size(), 1u);
    EXPECT_TRUE(red->contains("red"));
}

TEST(ImageClassifier, OnlyRegularFilesAreRead)
{
    test::TempFolder folder;
    // The pipe is named like a picture, so a check of the extension alone would let it through.
    const auto fifo = (folder.path / "pipe.png").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const auto& classifier :
         {ImageClassifier::onnx(test::channelModel(), test::channelLabels()), ImageClassifier::cascades()}) {
        if (!classifier)
            continue; // no object detectors without opencv-data
        // Opening a pipe to read blocks until a writer comes, so a classifier that opened first
        // and checked later could hang. It is not enough that `classify` gives nothing: the pipe
        // must not have been opened at all.
        test::FifoUnblocker unblocker(fifo);
        EXPECT_FALSE(classifier->classify(fifo));
        EXPECT_FALSE(unblocker.readerOpenedIt());
    }
}

TEST(ImageClassifier, OpensTheOpenCvModuleFromTheFirstCandidateThatIsIt)
{
    test::TempFolder folder;
    const auto notes = folder.path / "notes.so";
    std::ofstream(notes) << "not a module";
    Dl_info c{};
    // `dladdr` finds the library file that holds `printf`. That gives a file which really loads,
    // without a fixed path that differs between systems.
    ASSERT_TRUE(dladdr(reinterpret_cast<void*>(&std::printf), &c));
    // Resolved from the running binary, not the working directory, so the build has to put the
    // module in the same folder as this test.
    const auto beside = std::filesystem::read_symlink("/proc/self/exe").parent_path() / visionBackendFile;

    struct Case {
        std::vector<std::filesystem::path> candidates;
        bool opens;
    };
    // The missing file and the text file come first, so the last case passes only if a candidate
    // that fails is passed over and the search goes on.
    const std::vector<Case> cases = {
        {{}, false},
        {{folder.path / "missing.so", notes, c.dli_fname}, false}, // a library, but not the module
        {{folder.path / "missing.so", notes, beside}, true},
    };
    for (const auto& k : cases) {
        const auto* backend = openVisionBackend(k.candidates);
        ASSERT_EQ(backend != nullptr, k.opens) << testing::PrintToString(k.candidates);
        if (backend) {
            // A pointer alone proves little, so the backend is also used: it must refuse a folder
            // that does not exist and load the model with labels given directly.
            EXPECT_FALSE(backend->cascades("/nonexistent"));
            EXPECT_TRUE(backend->onnx(test::channelModel(), {"red", "green", "blue"}, 224, 0.2f));
        }
    }
}

} // namespace
} // namespace tarnivo
