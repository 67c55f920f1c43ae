// A stand-in for the extraction service in the client's tests. It answers as the real service does,
// except for files named "*.stall": their call first tells the test it has begun (writing a byte
// into "<file>.signal", a FIFO the test reads), then "stops-*.stall" waits for the cancel of its
// file and answers nothing, and any other "*.stall" never ends. Started as the client starts the
// service: --socket 3 --notify 4,5,...
#include <fcntl.h>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "content/ScrivletCommunications.h"
#include "content/ScrivletProcess.h"
#include "content/WordsInFileProtocol.h"
#include "platform/ipc/FrameSocket.h"

using namespace tarnivo;

namespace {

void stall(const std::filesystem::path& file, ScrivletCommunications& comms)
{
    const int signal = ::open((file.string() + ".signal").c_str(), O_WRONLY);
    if (signal >= 0) {
        (void)!::write(signal, "1", 1);
        ::close(signal);
    }
    if (!file.filename().string().starts_with("stops-"))
        for (;;)
            ::pause();
    while (!ScrivletProcess::isCancelled(comms.didCancel(), file))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<int> notify;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--notify") {
            std::stringstream list(argv[i + 1]);
            for (std::string item; std::getline(list, item, ',');)
                notify.push_back(std::stoi(item));
        }
    if (!ScrivletCommunications::adoptInherited(notify))
        return 2;
    auto& comms = ScrivletCommunications::shared();
    ScrivletProcess service(comms);
    FrameSocket socket(3);
    using Method = WordsInFileProtocol::Method;
    for (;;) {
        FrameSocket::Frame frame;
        if (socket.receive(frame) != FrameSocket::Status::ok || frame.method == std::uint32_t(Method::quit))
            return 0;
        FrameSocket::Frame reply{frame.callId, frame.method, {}};
        const auto request = WordsInFileProtocol::decodeRequest(frame.payload);
        if (frame.method == std::uint32_t(Method::currentMemoryFootprint)) {
            reply.payload = WordsInFileProtocol::encodeFootprint(0);
        } else if (request && request->url.extension() == ".stall") {
            stall(request->url, comms);
            reply.payload = "{}";
        } else if (request && frame.method == std::uint32_t(Method::scrivlet)) {
            reply.payload = service.scrivlet(*request);
        } else if (request && frame.method == std::uint32_t(Method::wordsInFile)) {
            reply.payload = WordsInFileProtocol::encode(service.wordsInFile(*request));
        }
        if (socket.send(reply) != FrameSocket::Status::ok)
            return 0;
    }
}
