#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tarnivo::Digest {

enum class Algorithm { md5, sha1, sha256 };

// Several digests of one stream of bytes, fed a piece at a time, so a file of any size is read once.
class Digests {
  public:
    explicit Digests(const std::vector<Algorithm>& algorithms);
    ~Digests();
    Digests(Digests&&) noexcept;
    Digests& operator=(Digests&&) noexcept;

    void update(std::string_view bytes);
    // The digests in the order asked for, as lower-case hexadecimal; nothing may be added afterwards.
    std::vector<std::string> hex();

  private:
    struct Contexts;
    std::unique_ptr<Contexts> contexts;
};

// The MD5 digest of `bytes` as 32 lower-case hexadecimal digits.
std::string md5Hex(std::string_view bytes);

} // namespace tarnivo::Digest
