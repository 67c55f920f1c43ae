/*
 * Runs DesktopThumbnailGenerator against real files, a private set of XDG folders and small shell
 * scripts acting as thumbnailers. A request is answered from the shared thumbnail cache if an
 * entry there still describes the file; otherwise the picture is made and written back, or a
 * failure is recorded so that the work isn't repeated. The tests read the cache files directly to
 * check both sides of that exchange. The last two tests go further out, to the loader that
 * delivers the results as row images and to the reading of an image's pixel size.
 */
#include "inspector/ThumbnailLoader.h"
#include "inspector/ui/DesktopThumbnailGenerator.h"
#include "inspector/ui/ImagePixelSize.h"
#include "results/ui/QtIconSource.h"

#include "tests/core/UtilsTestSupport.h"
#include "tests/inspector_ui/InspectorUiTestSupport.h"

#include <QGuiApplication>
#include <QImageReader>
#include <QImageWriter>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <array>

#include <fstream>

namespace tarnivo {
namespace {

class DesktopThumbnailTest : public test::WidgetsTest {
  protected:
    std::string file(const std::string& name, const std::string& bytes)
    {
        const auto path = (files.path / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // The texts end up as text entries of the PNG, which is where a thumbnail names the file it
    // was made from.
    std::string picture(const std::string& name, int width, int height, QColor colour = Qt::blue,
                        const std::map<QString, QString>& texts = {}, const char* format = "png")
    {
        const auto path = (files.path / name).string();
        QImage image(width, height, QImage::Format_ARGB32);
        image.fill(colour);
        for (const auto& [key, value] : texts)
            image.setText(key, value);
        EXPECT_TRUE(QImageWriter(QString::fromStdString(path), format).write(image));
        return path;
    }
    // Whole seconds, as Thumb::MTime stores them; a file that can't be read gives 0.
    static std::int64_t mtime(const std::string& path)
    {
        struct stat s {};
        ::stat(path.c_str(), &s);
        return s.st_mtim.tv_sec;
    }
    // Empty when the file or the key is missing, so a comparison fails instead of crashing.
    static QString text(const std::string& png, const char* key)
    {
        return QImage(QString::fromStdString(png), "png").text(key);
    }
    // A thumbnailer for the type of `sample`, running a script of the test.
    Thumbnailers thumbnailer(const std::string& sample, const std::string& body)
    {
        // One fixed name: a second call replaces the script and its entry, so one test can go
        // through several scripts.
        const auto script = (files.path / "thumbnailer.sh").string();
        // The temporary stream closes at the end of the statement. The script has to be complete
        // and closed before it is run, as Linux refuses to execute a file still open for writing.
        std::ofstream(script) << "#!/bin/sh\n" << body << "\n";
        ::chmod(script.c_str(), 0700);
        std::filesystem::create_directories(xdg.dir("data") / "thumbnailers");
        // The script sees the input as $1, the output as $2 and the size as $3.
        std::ofstream(xdg.dir("data") / "thumbnailers" / "test.thumbnailer")
            << "[Thumbnailer Entry]\nExec=" << script << " %i %o %s\nMimeType=" << mimeTypeOfFile(sample) << ";\n";
        // Given the test's data folder alone, so thumbnailers installed on the machine don't take
        // part.
        return Thumbnailers({xdg.dir("data").string()});
    }
    // What the scripts appended to the file, or an empty string if none has run.
    std::string runs() const
    {
        std::ifstream in(files.path / "runs");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Comes before the cache, whose root is looked up in the environment this sets.
    test::ScopedXdg xdg;
    test::TempFolder files;
    ThumbnailFolder cache;
    std::atomic<bool> notCancelled{false};
};

TEST_F(DesktopThumbnailTest, ImagesAreMadeAndWrittenToTheSharedCache)
{
    const auto photo = picture("photo one.png", 600, 300);
    DesktopThumbnailGenerator generator;
    const auto image = generator.thumbnail(photo, 200, notCancelled);
    ASSERT_TRUE(image);
    // 600 x 300 fitted into 200 keeps its proportions: 200 x 100.
    EXPECT_EQ(image->size(), QSize(200, 100));

    const auto uri = fileURI(photo);
    ASSERT_EQ(cache.root(), (xdg.dir("cache") / "thumbnails").string());
    const auto written = cache.path(uri, ThumbnailFolder::sizes[1]); // 200 pixels: "large"
    struct stat s {};
    ASSERT_EQ(::stat(written.c_str(), &s), 0);
    // The mask leaves the permission bits and drops the file type. Thumbnails are private to their
    // user: 0600 for files, 0700 for folders.
    EXPECT_EQ(s.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat((cache.root() + "/large").c_str(), &s), 0);
    EXPECT_EQ(s.st_mode & 0777, 0700u);
    EXPECT_EQ(text(written, "Thumb::URI").toStdString(), uri);
    EXPECT_EQ(text(written, "Thumb::MTime").toStdString(), std::to_string(mtime(photo)));
    EXPECT_EQ(text(written, "Thumb::Mimetype").toStdString(), "image/png");
    // Stored at the full 256 of its size class although 200 was asked for, so it can serve other
    // requests of that class.
    EXPECT_EQ(QImage(QString::fromStdString(written)).size(), QSize(256, 128));
}

TEST_F(DesktopThumbnailTest, AnotherProgramsThumbnailServesWhileItDescribesTheFile)
{
    // The file itself is unreadable: only the cache can answer.
    const auto photo = file("photo.jpg", "not a jpeg at all");
    const auto uri = fileURI(photo);
    const auto theirs = cache.path(uri, ThumbnailFolder::sizes[1]);
    std::filesystem::create_directories(cache.root() + "/large");
    const std::map<QString, QString> valid{{"Thumb::URI", QString::fromStdString(uri)},
                                           {"Thumb::MTime", QString::number(mtime(photo))}};
    // Made under another name and then moved into place. A rename works only within one file
    // system, so both temporary folders must be on the same one.
    std::filesystem::rename(picture("made elsewhere.png", 256, 256, Qt::red, valid), theirs);

    DesktopThumbnailGenerator generator;
    auto image = generator.thumbnail(photo, 128, notCancelled); // a larger size serves a smaller request
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(128, 128));
    // Red can only come from the cached picture, as the file itself holds none.
    EXPECT_EQ(image->pixelColor(5, 5), QColor(Qt::red));

    struct Stale {
        const char* why;
        std::map<QString, QString> texts;
    };
    // The first two entries have one wrong text each, the last has neither; one mismatch is enough
    // to refuse the picture.
    for (const auto& c : std::vector<Stale>{
             {"older file", {{"Thumb::URI", QString::fromStdString(uri)}, {"Thumb::MTime", "12"}}},
             {"another file", {{"Thumb::URI", "file:///elsewhere.jpg"}, {"Thumb::MTime", QString::number(mtime(photo))}}},
             {"no texts", {}}}) {
        std::filesystem::rename(picture("stale.png", 256, 256, Qt::red, c.texts), theirs);
        // The case before may have recorded a failure, which would answer this one without a look
        // at the thumbnail.
        std::filesystem::remove_all(cache.root() + "/fail");
        EXPECT_FALSE(generator.thumbnail(photo, 128, notCancelled)) << c.why;
    }
}

TEST_F(DesktopThumbnailTest, FailuresAreRecordedAndNotTriedAgain)
{
    // The explicit length keeps the zero byte, at which a plain C string would end.
    const auto sample = file("sample.tnv", std::string("\x01\x02\x03\x04 binary\0\xff", 14));
    // Each run adds a line before it fails, so the file counts the attempts.
    DesktopThumbnailGenerator::Options options{.thumbnailers = thumbnailer(sample, "echo run >> " +
                                                                                   (files.path / "runs").string() +
                                                                                   "\nexit 1")};
    DesktopThumbnailGenerator generator(options);
    EXPECT_FALSE(generator.thumbnail(sample, 128, notCancelled));
    const auto failure = cache.failPath(fileURI(sample));
    EXPECT_EQ(text(failure, "Thumb::URI").toStdString(), fileURI(sample));
    // Answered by the failure record: the script must not run a second time.
    EXPECT_FALSE(generator.thumbnail(sample, 128, notCancelled));
    EXPECT_EQ(runs(), "run\n");

    // A changed file is tried again.
    std::ofstream(sample, std::ios::app) << "more";
    ::utimensat(AT_FDCWD, sample.c_str(), std::array<timespec, 2>{timespec{0, UTIME_NOW}, timespec{4242, 0}}.data(), 0);
    // A write within the same second could leave the whole-second modification time unchanged, so
    // it was set to 4242 and no longer matches the record.
    EXPECT_FALSE(generator.thumbnail(sample, 128, notCancelled));
    EXPECT_EQ(runs(), "run\nrun\n");
}

TEST_F(DesktopThumbnailTest, ThumbnailersMakeWhatQtCannotRead)
{
    const auto sample = file("sample.tnv", std::string("\x01\x02\x03\x04 binary\0\xff", 14));
    const auto made = picture("made.png", 400, 200, Qt::green);
    struct Case {
        const char* what;
        std::string script;
        bool makes;
        // Generous, so that a slow machine doesn't fail the other cases; the hanging one sets its
        // own short limit.
        std::chrono::milliseconds timeLimit = std::chrono::minutes(1);
    };
    // The first script also checks that it is asked for 256 pixels. In the hanging one, exec
    // replaces the shell, so sleep is the very process that gets killed.
    for (const auto& c : std::vector<Case>{
             {"writes its PNG", "test \"$3\" = 256 && cp '" + made + "' \"$2\"", true},
             {"crashes", "kill -SEGV $$", false},
             {"hangs", "exec sleep 600", false, std::chrono::milliseconds(300)}, // killed at its limit
             {"writes garbage", "printf garbage > \"$2\"", false},
         }) {
        // Removes the thumbnail or failure of the case before, since the sample is the same file
        // each time.
        std::filesystem::remove_all(cache.root());
        DesktopThumbnailGenerator generator(
            {.thumbnailers = thumbnailer(sample, c.script), .timeLimit = c.timeLimit});
        const auto image = generator.thumbnail(sample, 256, notCancelled);
        ASSERT_EQ(image.has_value(), c.makes) << c.what;
        if (image)
            EXPECT_EQ(image->size(), QSize(256, 128));
        // The made picture, 400 x 200, is stored as 256 x 128. A failed script leaves nothing
        // under the thumbnail's path, not even the garbage it wrote.
        EXPECT_EQ(std::filesystem::exists(cache.path(fileURI(sample), ThumbnailFolder::sizes[1])), c.makes) << c.what;
    }
}

TEST_F(DesktopThumbnailTest, PDFsAndDamagedFiles)
{
    // One empty page of 200 x 100 points, without a cross-reference table, so the reader has to
    // find the objects itself.
    const std::string pdf = "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
                            "2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
                            "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 100]>>endobj\n"
                            "trailer<</Root 1 0 R>>\n%%EOF\n";
    const auto page = file("page.pdf", pdf);
    DesktopThumbnailGenerator generator;
    const auto image = generator.thumbnail(page, 128, notCancelled);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(128, 64));
    // The page draws nothing, so its middle shows the paper: white, not transparent.
    EXPECT_EQ(image->pixelColor(64, 32), QColor(Qt::white));

    for (const auto& [name, bytes] : std::vector<std::pair<std::string, std::string>>{
             {"damaged.pdf", pdf.substr(0, 40)},
             {"damaged.png", "\x89PNG\r\n\x1a\n broken"},
             {"damaged.jpg", "\xff\xd8\xff\xe0 broken"},
             {"empty.png", ""}})
        EXPECT_FALSE(generator.thumbnail(file(name, bytes), 128, notCancelled)) << name;
    EXPECT_FALSE(generator.thumbnail((files.path / "missing.png").string(), 128, notCancelled));
    EXPECT_FALSE(generator.thumbnail(files.path.string(), 128, notCancelled)); // a folder
}

TEST_F(DesktopThumbnailTest, AnUnwritableCacheStillGivesThumbnails)
{
    // A regular file where the cache's root should be, so no folder can be created below it.
    // Neither storing a thumbnail nor recording a failure may then spoil the answer.
    const auto blocked = (files.path / "not a folder").string();
    std::ofstream(blocked) << "x";
    DesktopThumbnailGenerator generator({.folder = ThumbnailFolder(blocked)});
    EXPECT_TRUE(generator.thumbnail(picture("photo.png", 50, 50), 128, notCancelled));
    EXPECT_FALSE(generator.thumbnail(file("damaged.png", "\x89PNG broken"), 128, notCancelled));
}

TEST_F(DesktopThumbnailTest, TheLoaderDeliversRowImagesOnTheMainThread)
{
    test::ScopedRunLoop main;
    auto loader = ThumbnailLoader::make(std::make_shared<DesktopThumbnailGenerator>());
    std::vector<ImageRef> delivered;
    int failed = 0;
    for (const auto& path : {picture("a.png", 300, 300), file("b.png", "broken")})
        loader->load(path, mtime(path), 64, 2, [&](const ImageRef& i) { delivered.push_back(i); }, [&] { ++failed; });
    // The two answers may come in either order, so the wait counts them together. It also outlasts
    // both callbacks, which refer to local variables.
    ASSERT_TRUE(main.loop->runUntil([&] { return delivered.size() + failed == 2; }));
    ASSERT_EQ(delivered.size(), 1u);
    const auto* row = qtRowImage(delivered[0]);
    ASSERT_NE(row, nullptr);
    // 64 points at scale 2.
    EXPECT_EQ(row->icon.availableSizes().value(0), QSize(128, 128));
    EXPECT_EQ(failed, 1);
}

TEST_F(DesktopThumbnailTest, TheInspectorReadsAnImagesPixelSizeFromItsHeader)
{
    EXPECT_EQ(imagePixelSize(picture("wide.jpg", 640, 480, Qt::blue, {}, "jpeg")), "640 \u00d7 480");
    EXPECT_EQ(imagePixelSize(picture("named wrong.txt", 3, 2)), "3 \u00d7 2") << "by its contents";
    for (const auto& path : {file("notes.txt", "plain text"), file("damaged.png", "\x89PNG\r\n\x1a\n broken"),
                             file("empty.png", ""), (files.path / "missing.png").string()})
        EXPECT_FALSE(imagePixelSize(path)) << path;
}

} // namespace
} // namespace tarnivo
