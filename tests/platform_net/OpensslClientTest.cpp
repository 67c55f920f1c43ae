// A TLS client that none of us wrote, the openssl command, against the listener.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>

#include <fstream>

#include "tests/core/ProcessTestSupport.h"
#include "tests/core/TempFolder.h"
#include "tests/platform_net/TransportTestSupport.h"

using namespace tarnivo;
using namespace tarnivo::test;

namespace {

std::string hex(const std::string& bytes)
{
    static const char* digits = "0123456789abcdef";
    std::string text;
    // The bytes are read as unsigned so that values above 127 cannot give a negative index. 0x1f,
    // for example, splits into 1 and 15 and gives "1f".
    for (unsigned char b : bytes)
        text += {digits[b >> 4], digits[b & 15]};
    return text;
}

using OpensslClientTest = TransportFixture;

} // namespace

TEST_F(OpensslClientTest, OnlyTheKeyOverTLS12WithThePSKCipherCompletesTheHandshake)
{
    if (!onPath("openssl"))
        GTEST_SKIP() << "no openssl command";
    struct Case {
        const char* name;
        std::vector<std::string> options;
        bool succeeds;
    };
    // The openssl command takes its -psk value as hex digits, not raw bytes.
    std::string key = hex(parameters.key);
    std::string wrongKey = hex(std::string(32, '\x01'));
    // The first case is the one that must work. The others each depart from it in one respect, the
    // key, the identity or the protocol version, so a failure points at the check concerned.
    const Case cases[] = {
        {"the key",
         {"-tls1_2", "-psk_identity", "tarnivo", "-psk", key, "-cipher", "PSK-AES128-GCM-SHA256"},
         true},
        {"a wrong key",
         {"-tls1_2", "-psk_identity", "tarnivo", "-psk", wrongKey, "-cipher", "PSK-AES128-GCM-SHA256"},
         false},
        {"another identity",
         {"-tls1_2", "-psk_identity", "someone", "-psk", key, "-cipher", "PSK-AES128-GCM-SHA256"},
         false},
        {"TLS 1.3 only", {"-tls1_3", "-psk_identity", "tarnivo", "-psk", key}, false},
    };
    test::TempFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments{
            "setsid",     "openssl", "s_client", "-connect", "127.0.0.1:" + std::to_string(server->port()),
            "-no_ign_eof"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        auto output = folder.path / "out.txt";
        // All cases write to the same file. Truncating it keeps the cipher line of an earlier
        // success from being read as this case's result.
        int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(out, 0);
        // stdin, stdout and stderr: nothing to send, everything to the file.
        std::vector<std::string> shell{"sh", "-c", "exec \"$@\" </dev/null >&3 2>&3", "sh"};
        // The last "sh" in the list above becomes $0, and what is appended here becomes "$@", so
        // the shell does not split or expand the options. Because of exec, the exit status
        // collected below is that of openssl itself.
        shell.insert(shell.end(), arguments.begin() + 1, arguments.end());
        pid_t pid = spawn(shell, {}, out);
        ::close(out);
        ASSERT_GT(pid, 0);
        // waitpid blocks, so it is handed to offMain together with the loop. A listener that
        // depends on this loop could not answer the handshake while the loop stood still.
        int status = offMain(*loop, [&] {
            int s = 0;
            waitpid(pid, &s, 0);
            return s;
        });
        std::ifstream in(output);
        std::string text{std::istreambuf_iterator<char>(in), {}};
        // The client prints the cipher before it reads the server's Finished; a refusal comes as an alert.
        bool handshook = WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
                         text.find("Cipher is PSK-AES128-GCM-SHA256") != std::string::npos &&
                         text.find("alert") == std::string::npos;
        // The client's output is added to a failure, since it tells which of the three conditions
        // was not met.
        EXPECT_EQ(handshook, c.succeeds) << text;
    }
}
