#include <future>

#include <gtest/gtest.h>

#include "content/ScrivletCommunications.h"
#include "content/ScrivletProcess.h"
#include "platform/ipc/NotifyDispatcher.h"

namespace tarnivo {
namespace {

using Comms = ScrivletCommunications;
using Message = Comms::PackedCancel::Message;

TEST(ScrivletCommunications, PackingAndThePathHash)
{
    EXPECT_EQ(Comms::hashFile(std::filesystem::path("/a")), 5861557u);
    EXPECT_EQ(Comms::hashFile(std::filesystem::path("")), 5381u);
    EXPECT_EQ(Comms::hashFile(std::nullopt), 0u);
    EXPECT_EQ(Comms::PackedProgress(50, std::filesystem::path("/a")).value(), 0x005970B5'42480000ull);
    EXPECT_EQ(Comms::PackedCancel(Message::cancelFile, std::filesystem::path("/a")).value(), 0x005970B5'00000001ull);
    EXPECT_EQ(Comms::PackedCancel(Message::none, std::filesystem::path("/a")).value(), 0u);
    EXPECT_EQ(Comms::PackedCancel(Message::cancelFile, std::nullopt).value(), 1u);
    const Comms::PackedProgress back(0x005970B5'42480000ull);
    EXPECT_EQ(back.percentage, 50);
    EXPECT_EQ(back.filePathHash, 5861557u);
    // Bits 8 to 31 never carry anything.
    EXPECT_EQ(Comms::PackedCancel(0x1'00FFFF02ull).message, 2);
    EXPECT_FALSE(Comms::isHash(std::nullopt, 0));
}

TEST(ScrivletCommunications, ProgressForTheRightFileAndAtMostFivePostsASecond)
{
    auto clock = std::make_shared<ManualClock>();
    Comms comms(NotifyChannel::create(Comms::names()), clock);
    std::atomic<int> posts{0};
    NotifyDispatcher dispatcher(comms.channel());
    dispatcher.registerForKey(Comms::ProgressName, [&](const std::string&) { ++posts; });
    dispatcher.sync();

    const std::filesystem::path a("/a"), b("/b");
    comms.setProgress(10, a); // posted: the first report
    clock->advance(0.1);
    comms.setProgress(20, a); // written, not posted
    clock->advance(0.2);
    comms.setProgress(30, a); // 0.3 s after the last post: posted
    clock->advance(0.2);
    comms.setProgress(40, a); // exactly 0.2 s: not posted
    dispatcher.sync();
    // Posts coalesce on the way; each handler call drained at least one.
    while (posts == 0)
        dispatcher.sync();
    EXPECT_LE(posts, 2);
    EXPECT_EQ(comms.getProgress(a)->percentage, 40);
    EXPECT_FALSE(comms.getProgress(b));
    EXPECT_FALSE(comms.getProgress(std::nullopt));
    dispatcher.unregister(Comms::ProgressName);
}

TEST(ScrivletProcess, CancelForOneFileNotAnotherAndForAll)
{
    // The word as the application writes it, read back through the channel as the service reads it.
    Comms comms(NotifyChannel::create(Comms::names()));
    const std::filesystem::path a("/a"), b("/b");
    struct Case {
        std::uint64_t word;
        std::optional<std::filesystem::path> reading;
        bool cancelled;
    };
    const auto forA = Comms::PackedCancel(Message::cancelFile, a).value();
    const Case cases[] = {
        {forA, a, true},   {forA, b, false},          {0, a, false},
        {2, b, true},      {0xFF, std::nullopt, true}, {1, std::nullopt, false},
    };
    int token = -1;
    ASSERT_EQ(comms.channel()->registerCheck(Comms::CancelName, token), 0u);
    for (const auto& c : cases) {
        comms.channel()->setState(token, c.word);
        EXPECT_EQ(ScrivletProcess::isCancelled(comms.didCancel(), c.reading), c.cancelled) << std::hex << c.word;
    }
    comms.setCancel(Message::cancelFile, a);
    EXPECT_TRUE(ScrivletProcess::isCancelled(comms.didCancel(), a));
    // Every service of the application shares the word: a new service and a call for another file
    // leave the cancel alone; a call for its file clears what an earlier reading left.
    ScrivletProcess service(comms);
    EXPECT_TRUE(ScrivletProcess::isCancelled(comms.didCancel(), a));
    for (const auto& [reading, kept] : {std::pair{b, true}, {a, false}}) {
        service.scrivlet(WordsInFileProtocol::Request{reading, std::nullopt, true, Scrivlet::noLimit, false});
        EXPECT_EQ(ScrivletProcess::isCancelled(comms.didCancel(), a), kept) << reading;
    }
}

TEST(ScrivletProcess, FootprintIsAnonymousMemoryPlusSwap)
{
    EXPECT_EQ(ScrivletProcess::footprintFromStatus("Name:\tx\nRssAnon:\t    1024 kB\nVmSwap:\t       2 kB\n"),
              1026u * 1024);
    EXPECT_EQ(ScrivletProcess::footprintFromStatus("Name:\tx\n"), 0u);
    EXPECT_GT(ScrivletProcess::currentProcessMemoryFootprintBytes(), 0u);
}

} // namespace
} // namespace tarnivo
