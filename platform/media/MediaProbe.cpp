#include "platform/media/MediaProbe.h"

#include "platform/ipc/ChildProcess.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tarnivo {

namespace {

// More than any tags hold; a probe that writes more is not believed.
constexpr std::size_t factsLimit = 256 * 1024;

std::optional<std::string> stringAt(const nlohmann::json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return it->get<std::string>();
}

struct Descriptor {
    int fd;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

std::string MediaProbe::program()
{
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : (self.parent_path() / "tarnivo-media-probe").string();
}

std::optional<MediaFacts> MediaProbe::open(const std::string& path)
{
    const std::string probe = program();
    if (probe.empty())
        return std::nullopt;
    // The facts come back in a memory file the probe gets as descriptor 3.
    const Descriptor facts{::memfd_create("media-facts", MFD_CLOEXEC)};
    if (facts.fd < 0)
        return std::nullopt;
    auto spawned = ChildProcess::spawn(probe, {"--facts", path}, {facts.fd});
    if (!spawned)
        return std::nullopt;
    ChildProcess child = std::move(spawned).value();
    const auto status = child.finish(timeLimit);
    if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0)
        return std::nullopt;
    std::string text(factsLimit + 1, '\0');
    const ssize_t read = ::pread(facts.fd, text.data(), text.size(), 0);
    if (read < 0 || std::size_t(read) > factsLimit)
        return std::nullopt;
    text.resize(std::size_t(read));
    return parseFacts(text);
}

std::optional<MediaFacts> MediaProbe::parseFacts(const std::string& text)
{
    const auto object = nlohmann::json::parse(text, nullptr, false);
    if (!object.is_object())
        return std::nullopt;
    MediaFacts facts;
    facts.title = stringAt(object, "title");
    facts.album = stringAt(object, "album");
    if (const auto it = object.find("authors"); it != object.end() && it->is_array())
        for (const auto& author : *it)
            if (author.is_string())
                facts.authors.push_back(author.get<std::string>());
    if (const auto it = object.find("duration"); it != object.end() && it->is_number() && it->get<double>() >= 0)
        facts.durationSeconds = it->get<double>();
    return facts;
}

} // namespace tarnivo
