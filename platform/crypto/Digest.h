#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnivo::Digest {

enum class Algorithm { md4, md5, sha1, sha224, sha256, sha384, sha512 };
enum class Output { hex, base64 };

// The digest's length in bytes.
int length(Algorithm algorithm);

// Several digests of one stream of bytes, fed a piece at a time, so a file of any size is read once.
class Digests {
  public:
    // Throws std::runtime_error when the library cannot make one of them.
    explicit Digests(const std::vector<Algorithm>& algorithms);
    ~Digests();
    Digests(Digests&&) noexcept;
    Digests& operator=(Digests&&) noexcept;

    void update(std::string_view bytes);
    // The digests in the order asked for; nothing may be added afterwards.
    std::vector<std::string> text(Output output = Output::hex);
    std::vector<std::string> hex() { return text(Output::hex); }

  private:
    struct Contexts;
    std::unique_ptr<Contexts> contexts;
};

// The digest of `bytes`: hexadecimal is two lower-case digits a byte, Base64 the standard alphabet with
// padding on one line.
std::string hashed(std::string_view bytes, Algorithm algorithm, Output output);
// The digest of a text's UTF-8 bytes; none when the text is not valid UTF-8.
std::optional<std::string> hashedText(std::string_view text, Algorithm algorithm, Output output);

// The MD5 digest of `bytes` as 32 lower-case hexadecimal digits.
std::string md5Hex(std::string_view bytes);

} // namespace tarnivo::Digest
