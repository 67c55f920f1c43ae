// The real extraction service on generated hostile documents: a DOCX whose document part inflates
// to 200 MB from a few hundred kilobytes, and a small ODT whose content holds an entity reference.
// Prints, per document, how long the call took, whether it was answered, and the service's peak
// resident memory (VmHWM of its /proc status, read before the client ends it).
#include "bench/PeakMemory.h"
#include "content/client/ScrivletXPC.h"
#include "core/MainQueue.h"
#include "core/RunLoop.h"
#include "tests/content/ContentFixtures.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <unistd.h>

namespace tarnivo {
namespace {

std::string bombDocx()
{
    return test::docxWithParagraphs("<w:p><w:r><w:t>" + std::string(200'000'000, 'a') + "</w:t></w:r></w:p>");
}

std::string entityOdt()
{
    return test::zipWith({{"mimetype", "application/vnd.oasis.opendocument.text"},
                  {"content.xml",
                   "<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY e \"x\">]><office:document-content "
                   "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                   "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body><office:text>"
                   "<text:p>a&e;b</text:p></office:text></office:body></office:document-content>"}},
                         true);
}

void BM_ServiceOnHostileDocuments(benchmark::State& state)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "tarnivo-hostilebench-XXXXXX").string();
    const std::filesystem::path root = ::mkdtemp(pattern.data());
    const std::vector<std::pair<std::string, std::string>> documents{{"bomb.docx", bombDocx()},
                                                                     {"entity.odt", entityOdt()}};
    for (const auto& [name, bytes] : documents)
        std::ofstream(root / name, std::ios::binary) << bytes;
    auto loop = std::make_shared<RunLoop>();
    MainQueue::bind(loop);
    for (auto _ : state) {
        for (const auto& [name, bytes] : documents) {
            // A fresh service per document, never recycled, so its peak is this document's.
            ScrivletXPC::Options options;
            options.memoryCeiling = UINT64_MAX;
            options.silentCallLimit = std::chrono::seconds(60);
            ScrivletXPC client(options);
            client.startup();
            const auto start = std::chrono::steady_clock::now();
            const auto answer = client.scrivlet(root / name, false, Scrivlet::noLimit, false);
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            const auto pid = client.servicePid();
            const double peak = pid ? bench::peakMiB(*pid) : -1;
            const auto text = answer.result ? answer.result->allText(false) : std::nullopt;
            std::printf("%s (%zu bytes): %s in %.3f s, service peak RSS %.1f MiB\n", name.c_str(), bytes.size(),
                        answer.error ? answer.error->message.c_str()
                        : text       ? (std::to_string(text->size()) + " bytes of text").c_str()
                                     : "no text",
                        seconds, peak);
            loop->runUntilIdle();
        }
    }
    loop->runUntilIdle();
    MainQueue::unbind();
    std::filesystem::remove_all(root);
}

BENCHMARK(BM_ServiceOnHostileDocuments)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
} // namespace tarnivo
