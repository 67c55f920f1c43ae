/*
 * Checks writeAll on a real pipe while signals interrupt the writer, and on two descriptors that
 * refuse the write. In the first test a second thread writes while the test thread drains the pipe
 * and sends the signals; the second test compares the returned errno values.
 */
#include "core/WriteAll.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace tarnivo {
namespace {

void ignoreSignal(int) {}

TEST(WriteAll, EveryByteArrivesInOrderThoughSignalsInterruptTheWrites)
{
    // Without SA_RESTART a signal makes a blocked write return early: short, or EINTR before any byte.
    struct sigaction action = {}, previous = {};
    action.sa_handler = ignoreSignal;
    sigemptyset(&action.sa_mask);
    ASSERT_EQ(::sigaction(SIGUSR1, &action, &previous), 0);

    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    std::string bytes(4 << 20, '\0');
    // i * 7 repeats every 256 bytes, so i / 4096 shifts the pattern from block to block. Without
    // it a lost or swapped block of 4096 bytes would go unnoticed.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7 + i / 4096);
    int result = -1;
    std::thread writer([&] {
        result = writeAll(ends[1], bytes);
        ::close(ends[1]);
    });
    std::string received;
    char chunk[16384];
    // read gives 0 once the pipe is empty and the writer has closed its end, which ends the loop.
    for (ssize_t n; (n = ::read(ends[0], chunk, sizeof chunk)) > 0;) {
        received.append(chunk, std::size_t(n));
        if (received.size() < bytes.size())
            ::pthread_kill(writer.native_handle(), SIGUSR1);
    }
    writer.join();
    ::close(ends[0]);
    ::sigaction(SIGUSR1, &previous, nullptr);

    EXPECT_EQ(result, 0);
    EXPECT_TRUE(received == bytes) << received.size() << " of " << bytes.size() << " bytes";
}

TEST(WriteAll, AFailedWriteGivesItsErrorNumber)
{
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    if (full < 0)
        GTEST_SKIP() << "no /dev/full";
    EXPECT_EQ(writeAll(full, "text"), ENOSPC);
    ::close(full);
    const int readOnly = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(readOnly, 0);
    EXPECT_EQ(writeAll(readOnly, "text"), EBADF);
    ::close(readOnly);
}

} // namespace
} // namespace tarnivo
