// The text-extraction service. Its parent (the application's extraction client) starts it with one
// end of a socketpair as descriptor 3 and the progress channel's descriptors after it:
//   scrivlet --socket 3 --notify 4,5,...
// It answers calls until quit or end of file; nobody but the parent holds the socket.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <string>
#include <sys/prctl.h>
#include <unistd.h>
#include <vector>

#include "content/ScrivletCommunications.h"
#include "content/ScrivletProcess.h"
#include "platform/ipc/FrameSocket.h"

namespace {

std::vector<int> descriptorList(const std::string& text)
{
    std::vector<int> list;
    std::size_t at = 0;
    while (at <= text.size()) {
        const std::size_t comma = std::min(text.find(',', at), text.size());
        list.push_back(std::stoi(text.substr(at, comma - at)));
        at = comma + 1;
    }
    return list;
}

} // namespace

int main(int argc, char** argv)
{
    const pid_t parent = getppid();
    // Never outlive the application.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent)
        return 0;
    std::signal(SIGPIPE, SIG_IGN);

    int socketDescriptor = -1;
    std::vector<int> notifyDescriptors;
    unsigned long long allowance = 0;
    try {
        for (int i = 1; i + 1 < argc; i += 2) {
            if (std::strcmp(argv[i], "--socket") == 0)
                socketDescriptor = std::stoi(argv[i + 1]);
            else if (std::strcmp(argv[i], "--notify") == 0)
                notifyDescriptors = descriptorList(argv[i + 1]);
            else if (std::strcmp(argv[i], "--address-space-allowance") == 0)
                allowance = std::stoull(argv[i + 1]);
        }
    } catch (const std::exception&) {
        socketDescriptor = -1;
    }
    if (socketDescriptor < 0) {
        std::fprintf(stderr, "usage: scrivlet --socket FD [--notify FD,FD,...] [--address-space-allowance BYTES]\n");
        return 2;
    }
    if (!notifyDescriptors.empty() && !tarnivo::ScrivletCommunications::adoptInherited(notifyDescriptors))
        std::fprintf(stderr, "scrivlet: the progress channel could not be adopted\n");
    if (allowance > 0) {
        // Every thread's own heap reserves 64 MiB of address space; two heaps keep that out of the allowance.
        mallopt(M_ARENA_MAX, 2);
        if (!tarnivo::ScrivletProcess::limitAddressSpace(allowance))
            std::fprintf(stderr, "scrivlet: the address space could not be limited\n");
    }

    tarnivo::FrameSocket socket(socketDescriptor);
    tarnivo::ScrivletProcess service;
    return service.serve(socket);
}
