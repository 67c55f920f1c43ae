#include "content/WordDocumentReader.h"

#include "core/StringUtils.h"
#include "platform/ipc/ChildProcess.h"

#include <algorithm>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tarnivo {

namespace {

struct MemoryFile {
    int fd = ::memfd_create("word-text", MFD_CLOEXEC);
    ~MemoryFile()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// A prlimit option that sets `resource` to `wanted`, or to its hard limit when that is lower (a limit
// can be lowered, never raised).
std::string limitOption(const char* option, decltype(RLIMIT_AS) resource, std::uint64_t wanted)
{
    rlimit current{};
    if (::getrlimit(resource, &current) == 0 && current.rlim_max != RLIM_INFINITY)
        wanted = std::min<std::uint64_t>(wanted, current.rlim_max);
    return std::string(option) + "=" + std::to_string(wanted);
}

} // namespace

bool WordDocumentReader::isCompoundFile(std::string_view opening)
{
    return opening.substr(0, openingSize) == std::string_view("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", openingSize);
}

std::optional<std::string> WordDocumentReader::plainText(int document)
{
    const MemoryFile text;
    if (text.fd < 0 || ::access(std::string(limiter).c_str(), X_OK) != 0 ||
        ::access(std::string(program).c_str(), X_OK) != 0)
        return std::nullopt;
    // The limits hold from the first instruction: prlimit sets them on itself, then becomes catdoc. An
    // output beyond maxTextSize fails the write (and so the reading) instead of filling memory.
    auto spawned = ChildProcess::spawn(std::string(limiter),
                                       {limitOption("--as", RLIMIT_AS, memoryLimit),
                                        limitOption("--fsize", RLIMIT_FSIZE, maxTextSize),
                                        limitOption("--cpu", RLIMIT_CPU, std::uint64_t(timeLimit.count())),
                                        "--core=0", "--", std::string(program), "-d", "utf-8", "-w", "--", "/dev/fd/3"},
                                       {document}, text.fd);
    if (!spawned)
        return std::nullopt;
    ChildProcess child = std::move(spawned).value();
    const auto status = child.finish(timeLimit);
    if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0)
        return std::nullopt;
    struct stat st {};
    if (::fstat(text.fd, &st) != 0 || std::uint64_t(st.st_size) > maxTextSize)
        return std::nullopt;
    std::string bytes(std::size_t(st.st_size), '\0');
    if (!bytes.empty() && ::pread(text.fd, bytes.data(), bytes.size(), 0) != ssize_t(bytes.size()))
        return std::nullopt;
    return validUTF8(bytes);
}

} // namespace tarnivo
