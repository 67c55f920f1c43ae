#pragma once

#include "tests/core/UtilsTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace tarnivo::testing {

// A fresh folder in the temporary folder (by its canonical path), removed with everything in it at the end
// of the test, folders a test made unreadable included.
class TempTree {
  public:
    TempTree() : root(std::filesystem::canonical(made.path).string()) {}
    ~TempTree()
    {
        for (const auto& [relative, levels] : chains)
            removeChain(path(relative), levels);
        std::error_code ignored;
        // Folders made unreadable by a test must become removable again.
        for (auto it = std::filesystem::recursive_directory_iterator(
                 root, std::filesystem::directory_options::skip_permission_denied, ignored);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ignored))
            if (it->is_directory(ignored) && !it->is_symlink(ignored))
                ::chmod(it->path().c_str(), 0755);
        ::chmod(root.c_str(), 0755);
    }
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    std::string path(const std::string& relative) const { return root + "/" + relative; }

    std::string file(const std::string& relative, const std::string& content = "")
    {
        std::filesystem::create_directories(std::filesystem::path(path(relative)).parent_path());
        std::ofstream(path(relative)) << content;
        return path(relative);
    }
    std::string folder(const std::string& relative)
    {
        std::filesystem::create_directories(path(relative));
        return path(relative);
    }
    std::string symlink(const std::string& relative, const std::string& target)
    {
        std::filesystem::create_symlink(target, path(relative));
        return path(relative);
    }
    std::string fifo(const std::string& relative)
    {
        if (::mkfifo(path(relative).c_str(), 0644) != 0)
            throw std::runtime_error("mkfifo failed");
        return path(relative);
    }
    std::string socket(const std::string& relative)
    {
        std::string p = path(relative);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (p.size() >= sizeof(address.sun_path))
            throw std::runtime_error("socket path too long");
        p.copy(address.sun_path, p.size());
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        int rc = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        ::close(fd);
        if (rc != 0)
            throw std::runtime_error("bind failed");
        return p;
    }

    // A chain of `levels` folders with 200-byte names below `relative`, holding one file `fileName` at
    // its bottom, made (and removed) through descriptors, so that its deepest paths may be longer than
    // PATH_MAX. The file's path.
    std::string deepFile(const std::string& relative, int levels, const std::string& fileName)
    {
        std::string deepest = folder(relative);
        int fd = ::open(deepest.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        for (int i = 0; i < levels && fd >= 0; ++i) {
            ::mkdirat(fd, chainName.c_str(), 0755);
            const int next = ::openat(fd, chainName.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::close(fd);
            fd = next;
            deepest += "/" + chainName;
        }
        const int file = fd < 0 ? -1 : ::openat(fd, fileName.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (file < 0)
            throw std::runtime_error("cannot make the deep chain");
        ::close(file);
        ::close(fd);
        chains.emplace_back(relative, levels);
        return deepest + "/" + fileName;
    }

  private:
    static void removeChain(const std::string& base, int levels)
    {
        std::vector<int> fds{::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
        while (static_cast<int>(fds.size()) <= levels && fds.back() >= 0)
            fds.push_back(::openat(fds.back(), chainName.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (fds.back() >= 0)
            if (DIR* bottom = ::fdopendir(::dup(fds.back()))) {
                while (const dirent* entry = ::readdir(bottom))
                    ::unlinkat(fds.back(), entry->d_name, 0);
                ::closedir(bottom);
            }
        for (auto i = fds.size() - 1; i > 0; --i) {
            ::close(fds[i]);
            ::unlinkat(fds[i - 1], chainName.c_str(), AT_REMOVEDIR);
        }
        ::close(fds[0]);
    }

    inline static const std::string chainName = std::string(200, 'd');
    test::TempFolder made; // made first, removed last
    std::vector<std::pair<std::string, int>> chains;

  public:
    std::string root;
};

} // namespace tarnivo::testing

#include <functional>
#include <optional>
#include <sys/wait.h>

namespace tarnivo::testing {

// The status runUnprivileged gives for a child that died of signal `number`: beyond every exit status,
// so that it matches no answer a test expects and the test fails.
constexpr int diedOfSignal(int number) { return 256 + number; }

// Runs `body` in a forked child as the unprivileged user 65534 and gives its exit status, so that
// permission bits take effect even when the tests run as root. None (the test skips) only when
// privileges can't be dropped; a child that crashed gives diedOfSignal() of its signal.
inline std::optional<int> runUnprivileged(const std::function<int()>& body)
{
    constexpr int cannotDrop = 254;
    pid_t child = ::fork();
    if (child == 0) {
        if (::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(cannotDrop);
        ::_exit(body());
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) {
        ADD_FAILURE() << "the child could not be started or awaited";
        return diedOfSignal(0);
    }
    if (WIFSIGNALED(status)) {
        ADD_FAILURE() << "the child died of signal " << WTERMSIG(status);
        return diedOfSignal(WTERMSIG(status));
    }
    if (WEXITSTATUS(status) == cannotDrop)
        return std::nullopt;
    return WEXITSTATUS(status);
}

} // namespace tarnivo::testing

#include <sys/mount.h>

namespace tarnivo::testing {

// A small tmpfs mounted on a folder for the length of a test; `mounted` is false where mounting is not
// permitted (not root, or a container without the right), and the test then skips.
class TmpfsMount {
  public:
    explicit TmpfsMount(std::string where, const char* options = "size=1m")
        : point(std::move(where)), mounted(::mount("tarnivo-test", point.c_str(), "tmpfs", 0, options) == 0)
    {
    }
    ~TmpfsMount() { unmount(); }
    TmpfsMount(const TmpfsMount&) = delete;
    TmpfsMount& operator=(const TmpfsMount&) = delete;

    bool unmount()
    {
        if (mounted && ::umount2(point.c_str(), MNT_DETACH) == 0)
            mounted = false;
        return !mounted;
    }

    std::string point;
    bool mounted;
};

} // namespace tarnivo::testing
