/*
 * Runs curl and ffprobe as separate processes against the server over loopback, to check that
 * independent clients get the right status and bytes. Each test registers a local file under a URL
 * path, runs the client to its end and compares the files it wrote. A test is skipped if its tools
 * are not installed.
 */
#include <gtest/gtest.h>

#include "tests/network_media/HTTPServerTestSupport.h"

namespace tarnivo {
namespace {

struct RealClients : ::testing::Test, test::ServerFixture {
    // A fatal failure here makes GoogleTest skip the test body, so url() is not used without a
    // started server.
    void SetUp() override { ASSERT_TRUE(start()); }
    std::string url(const std::string& path) { return "http://127.0.0.1:" + std::to_string(port()) + path; }
};

TEST_F(RealClients, CurlGetsTheRightBytesAndStatusWithAndWithoutARange)
{
    if (!test::onPath("curl"))
        GTEST_SKIP() << "curl is not installed";
    delegate->files["/file/a"] = makeFile("a", 100'000);
    const std::string content = contentOf(delegate->files["/file/a"]);
    // Ranges include both ends, so 100-199 is 100 bytes, and 99000- runs to byte 99,999, which is
    // 1000 bytes. The suffix form -100 is not treated as a range and brings the whole file with
    // status 200.
    struct Case {
        std::vector<std::string> range;
        std::string statusLine;
        std::size_t first, length;
    } cases[] = {
        {{}, "HTTP/1.1 200 OK", 0, 100'000},
        {{"--range", "100-199"}, "HTTP/1.1 206 Partial Content", 100, 100},
        {{"--range", "99000-"}, "HTTP/1.1 206 Partial Content", 99'000, 1000},
        {{"--range", "-100"}, "HTTP/1.1 200 OK", 0, 100'000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statusLine + " " + std::to_string(c.first));
        const auto headers = folder.path / "headers", body = folder.path / "body";
        std::vector<std::string> arguments{"curl", "-s", "-S", "-D", headers.string(), "-o", body.string()};
        arguments.insert(arguments.end(), c.range.begin(), c.range.end());
        arguments.push_back(url("/file/a"));
        ASSERT_EQ(test::runToEnd(arguments), 0);
        EXPECT_TRUE(contentOf(headers).starts_with(c.statusLine + "\r\n"));
        // Compared inside EXPECT_TRUE, so a mismatch does not print up to 100,000 bytes of
        // content.
        EXPECT_TRUE(contentOf(body) == content.substr(c.first, c.length));
    }
}

TEST_F(RealClients, FfprobeReadsAServedVideosHeader)
{
    if (!test::onPath("ffmpeg") || !test::onPath("ffprobe"))
        GTEST_SKIP() << "ffmpeg is not installed";
    const auto video = folder.path / "video.mp4";
    ASSERT_EQ(test::runToEnd({"ffmpeg", "-v", "error", "-nostdin", "-f", "lavfi", "-i",
                        "testsrc=duration=2:size=64x48:rate=5", "-pix_fmt", "yuv420p", "-c:v", "mpeg4",
                        video.string()}),
              0);
    delegate->files["/file/video"] = video;
    const auto probe = folder.path / "probe";
    ASSERT_EQ(test::runToEnd({"ffprobe", "-v", "error", "-show_entries", "stream=codec_name,width,height", "-of",
                        "csv=p=0", "-o", probe.string(), url("/file/video")}),
              0);
    // csv=p=0 leaves out the section name, so the line holds just the codec, width and height of
    // the generated video.
    EXPECT_EQ(contentOf(probe), "mpeg4,64,48\n");
}

} // namespace
} // namespace tarnivo
