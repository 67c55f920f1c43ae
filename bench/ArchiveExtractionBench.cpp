// A zip member taken out into a file, as previews and drags do: one member of about 1 MB that
// inflates to 1 GiB. Prints how long it took and the process's peak resident memory during the
// extraction alone (VmHWM, reset just before it).
#include "bench/PeakMemory.h"
#include "content/CRC32.h"
#include "content/search/ContentSearchers.h"
#include "tests/content/ContentFixtures.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <malloc.h>
#include <unistd.h>

namespace tarnivo {
namespace {

constexpr std::uint32_t memberSize = 1u << 30;

// 1 GiB of zeros, deflated a step at a time so that the whole never exists in memory.
test::ZipMember zeroMember()
{
    test::ZipMember member{"zeros.bin", {}, 0, memberSize, false};
    const std::vector<std::uint8_t> step(1 << 20, 0);
    std::vector<std::uint8_t> out(1 << 16);
    z_stream s{};
    deflateInit2(&s, 9, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    for (std::uint32_t given = 0; given <= memberSize; given += step.size()) {
        const bool last = given == memberSize;
        s.next_in = const_cast<Bytef*>(step.data());
        s.avail_in = last ? 0 : static_cast<uInt>(step.size());
        if (!last)
            member.crc = CRC32::checksum(step, member.crc);
        do {
            s.next_out = out.data();
            s.avail_out = static_cast<uInt>(out.size());
            deflate(&s, last ? Z_FINISH : Z_NO_FLUSH);
            member.data.append(out.begin(), out.end() - s.avail_out);
        } while (s.avail_out == 0);
    }
    deflateEnd(&s);
    return member;
}

void BM_ZipMemberIntoAFile(benchmark::State& state)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "tarnivo-extractbench-XXXXXX").string();
    const std::filesystem::path root = ::mkdtemp(pattern.data());
    const auto zip = root / "bomb.zip";
    test::writeFile(zip, test::zipOf({zeroMember()}));
    ::malloc_trim(0);
    for (auto _ : state) {
        const auto out = root / "zeros.bin";
        const double before = bench::peakMiB(::getpid());
        std::ofstream("/proc/self/clear_refs") << "5"; // the peak from here on
        const auto start = std::chrono::steady_clock::now();
        const auto error = ZipMembers::extract(zip, "zeros.bin", out);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%ju-byte archive, member of %u bytes: %s in %.2f s, peak RSS %.1f MiB during it (%.1f MiB before it)\n",
                    std::uintmax_t(std::filesystem::file_size(zip)), memberSize, error ? "failed" : "written",
                    seconds, bench::peakMiB(::getpid()), before);
        std::filesystem::remove(out);
    }
    std::filesystem::remove_all(root);
}

BENCHMARK(BM_ZipMemberIntoAFile)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
} // namespace tarnivo
