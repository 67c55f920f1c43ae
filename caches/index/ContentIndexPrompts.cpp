#include "caches/index/ContentIndexPrompts.h"

#include "core/Locked.h"

namespace tarnivo {

namespace {

// Until the application sets its own: nothing is shown and nothing is chosen.
class NoPrompts final : public ContentIndexPrompts {
  public:
    AlertAnswer runAlert(const Alert&) override { return {}; }
    std::optional<std::optional<std::filesystem::path>> chooseFolder(const std::optional<std::filesystem::path>&,
                                                                     const std::string&) override
    {
        return std::nullopt;
    }
    std::optional<std::filesystem::path> chooseNewFile(const std::string&, const std::string&) override
    {
        return std::nullopt;
    }
    void openCacheSettings() override {}
};

// Created at first use, so it is ready however early a caller asks.
Locked<std::shared_ptr<ContentIndexPrompts>>& current()
{
    static Locked<std::shared_ptr<ContentIndexPrompts>> prompts{std::make_shared<NoPrompts>()};
    return prompts;
}

} // namespace

std::shared_ptr<ContentIndexPrompts> ContentIndexPrompts::shared()
{
    return current().value();
}

void ContentIndexPrompts::setShared(std::shared_ptr<ContentIndexPrompts> prompts)
{
    // Null brings the silent prompts back, so shared() never answers null. A caller still holding
    // the former object keeps it alive through its own pointer.
    current().access([&](auto& held) { held = prompts ? std::move(prompts) : std::make_shared<NoPrompts>(); });
}

} // namespace tarnivo
