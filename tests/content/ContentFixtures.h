/*
 * Builds the documents that the content tests read, mostly in memory, so no sample files are
 * needed. The PDF writer also feeds the PNG helper, which renders a page of large print. Word and
 * OpenDocument files are zip archives: zipWith compresses and measures the contents, and zipOf
 * lays out the bytes. Since zipOf writes checksum and size as it is given them, a caller can also
 * describe a member that does not match its data. Separate helpers write and read files and hold
 * one back from being opened.
 */
#pragma once

#include <chrono>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <unistd.h>
#include <string>
#include <utility>
#include <vector>

#include <leptonica/allheaders.h>
#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-image.h>
#include <poppler/cpp/poppler-page-renderer.h>
#include <poppler/cpp/poppler-page.h>
#include <zlib.h>

#include "content/CRC32.h"

namespace tarnivo::test {

inline void writeFile(const std::filesystem::path& path, std::string_view bytes)
{
    // The temporary stream is closed at the end of the statement, so the bytes have left its
    // buffer before the function returns.
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string readFile(const std::filesystem::path& path)
{
    // A file that cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A regular file whose opening by another process waits until release() (or until the kernel's
// lease-break time, 45 s by default, has passed): the test holds a write lease on it. Only opens for
// reading or writing wait; a stat, a sniff with O_NONBLOCK or an O_PATH open do not.
class LeasedFile {
  public:
    LeasedFile(std::filesystem::path path, std::string_view content) : path(std::move(path))
    {
        writeFile(this->path, content);
        // A write lease is granted only while nobody else has the file open, so the writing stream
        // must be closed by now. A read-only descriptor is enough to hold it.
        fd = ::open(this->path.c_str(), O_RDONLY | O_CLOEXEC);
        // The break is told with a signal that is ignored unless handled (SIGIO would end the test).
        if (fd < 0 || ::fcntl(fd, F_SETSIG, SIGURG) != 0 || ::fcntl(fd, F_SETLEASE, F_WRLCK) != 0)
            throw std::runtime_error("no lease on " + this->path.string());
    }
    ~LeasedFile() { release(); }
    LeasedFile(const LeasedFile&) = delete;
    LeasedFile& operator=(const LeasedFile&) = delete;

    // Returns once another process is waiting to open the file; false after a minute without.
    bool waitUntilWanted() const
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        // The kernel reports F_WRLCK while the lease is undisturbed. Once another open is waiting
        // it reports the type the lease must be reduced to, which ends the loop.
        while (::fcntl(fd, F_GETLEASE) == F_WRLCK)
            if (std::chrono::steady_clock::now() > end)
                return false;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return true;
    }
    void release()
    {
        // Closing the only descriptor gives up the lease and lets the waiting open go on. Setting
        // fd to -1 makes a second call, such as the destructor's after an explicit release, do
        // nothing.
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }

    const std::filesystem::path path;

  private:
    int fd = -1;
};

// A PDF written as text: one page per entry, each line of it in Helvetica at `fontSize`.
inline std::string pdfWithPages(const std::vector<std::string>& pages, int fontSize = 12, int width = 612,
                                int height = 792)
{
    std::vector<std::string> objects;
    std::string kids;
    const int pageCount = static_cast<int>(pages.size());
    // Objects are numbered by their place in the list: 1 catalog, 2 page tree, 3 font, then a page
    // and its content for each entry. Page i is object 4 + 2i and its content 5 + 2i, so two pages
    // take 4 to 7. Pushing objects in another order would break these references.
    for (int i = 0; i < pageCount; ++i)
        kids += std::to_string(4 + 2 * i) + " 0 R ";
    objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pageCount) + " >>");
    objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    for (int i = 0; i < pageCount; ++i) {
        // The first baseline lies 20 points plus the font size below the top edge: 792 - 12 - 20 =
        // 760 by default. The line spacing is 1.3 times the font size, here 15.6.
        std::string content = "BT /F1 " + std::to_string(fontSize) + " Tf " + std::to_string(fontSize * 1.3) +
                              " TL 20 " + std::to_string(height - fontSize - 20) + " Td ";
        std::size_t start = 0;
        const std::string& text = pages[i];
        // The comparison includes the end, so an empty page still gets one empty line, and so does
        // text ending in a newline. For "a\nb" the lines end at 1 and 3, and start = 4 stops the
        // loop.
        while (start <= text.size()) {
            const std::size_t end = std::min(text.find('\n', start), text.size());
            // The text goes in unescaped, so callers must avoid backslashes and unbalanced
            // parentheses, which have a meaning inside a PDF string.
            content += "(" + text.substr(start, end - start) + ") Tj T* ";
            start = end + 1;
        }
        content += "ET";
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(width) + " " +
                          std::to_string(height) + "] /Resources << /Font << /F1 3 0 R >> >> /Contents " +
                          std::to_string(5 + 2 * i) + " 0 R >>");
        objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                          "\nendstream");
    }
    std::string pdf = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        // Recorded before the object is appended, because the cross-reference table needs the byte
        // where the object begins.
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    // The count is one above the number of objects because entry 0 is the head of the free list.
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (auto offset : offsets) {
        char line[32];
        // Each entry must be exactly 20 bytes, as readers find entry n by multiplication; the
        // space before the newline makes up the length.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

// A PNG picture of printed words: a PDF page of large print rendered at 72 dpi.
inline std::string pngOfWords(const std::string& words)
{
    // Allows 0.6 of the font size per character plus 60 points of margin: ten characters give 40 *
    // 10 * 3 / 5 + 60 = 300 points.
    const std::string pdf = pdfWithPages({words}, 40, 40 * static_cast<int>(words.size()) * 3 / 5 + 60, 120);
    std::unique_ptr<poppler::document> document(
        poppler::document::load_from_raw_data(pdf.data(), static_cast<int>(pdf.size())));
    std::unique_ptr<poppler::page> page(document->create_page(0));
    poppler::page_renderer renderer;
    renderer.set_image_format(poppler::image::format_gray8);
    renderer.set_render_hints(poppler::page_renderer::antialiasing | poppler::page_renderer::text_antialiasing);
    // At 72 dpi one point becomes one pixel, so the picture has the page's measurements.
    poppler::image image = renderer.render_page(page.get(), 72, 72);
    // Pixels are copied one by one because the rows of the two images may be padded differently.
    // The cast to unsigned char keeps bright values from turning negative where char is signed.
    PIX* pix = pixCreate(image.width(), image.height(), 8);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            pixSetPixel(pix, x, y, static_cast<unsigned char>(image.const_data()[y * image.bytes_per_row() + x]));
    l_uint8* bytes = nullptr;
    size_t size = 0;
    pixWriteMem(&bytes, &size, pix, IFF_PNG);
    pixDestroy(&pix);
    // The string takes its own copy, so Leptonica's buffer can be freed right after.
    std::string png(reinterpret_cast<char*>(bytes), size);
    lept_free(bytes);
    return png;
}

// One member of a zip archive as written: its data (deflated or stored) and what it holds.
struct ZipMember {
    std::string name;
    std::string data;
    // Checksum and size describe the uncompressed content; the compressed size is taken from data
    // when the archive is written.
    std::uint32_t crc = 0;
    std::uint32_t size = 0;
    bool stored = false;
};

// A zip archive of the members, in order.
inline std::string zipOf(const std::vector<ZipMember>& members)
{
    // Zip numbers are little-endian: 0x1234 is written as 0x34, 0x12.
    auto u16 = [](std::string& out, unsigned v) { out += char(v & 0xFF), out += char(v >> 8 & 0xFF); };
    auto u32 = [&](std::string& out, std::uint32_t v) { u16(out, v & 0xFFFF), u16(out, v >> 16); };
    std::string archive, directory;
    for (const auto& [name, data, crc, size, stored] : members) {
        // Taken before the local header is appended, since the directory entry must point at the
        // header's first byte.
        const auto offset = static_cast<std::uint32_t>(archive.size());
        const unsigned method = stored ? 0 : 8;
        archive += "PK\3\4";
        // The fields have no names or separators, so order and width are all that identify them.
        // The fixed part of this header is 30 bytes, with the name and the data right behind it.
        u16(archive, 20), u16(archive, 0), u16(archive, method), u16(archive, 0), u16(archive, 0x21);
        u32(archive, crc), u32(archive, data.size()), u32(archive, size);
        u16(archive, name.size()), u16(archive, 0);
        archive += name + data;
        directory += "PK\1\2";
        u16(directory, 20), u16(directory, 20), u16(directory, 0), u16(directory, method);
        u16(directory, 0), u16(directory, 0x21);
        u32(directory, crc), u32(directory, data.size()), u32(directory, size);
        u16(directory, name.size()), u16(directory, 0), u16(directory, 0), u16(directory, 0), u16(directory, 0);
        u32(directory, 0), u32(directory, offset);
        directory += name;
    }
    // Must be read after the last member and before the directory is appended, as the end record
    // tells readers where the directory begins.
    const auto directoryOffset = static_cast<std::uint32_t>(archive.size());
    archive += directory;
    archive += "PK\5\6";
    u16(archive, 0), u16(archive, 0), u16(archive, members.size()), u16(archive, members.size());
    u32(archive, directory.size()), u32(archive, directoryOffset), u16(archive, 0);
    return archive;
}

// A zip archive of (name, content) members, deflated unless `stored`.
inline std::string zipWith(const std::vector<std::pair<std::string, std::string>>& members, bool stored = false)
{
    std::vector<ZipMember> written;
    for (const auto& [name, content] : members) {
        std::string data = content;
        if (!stored) {
            z_stream s{};
            // Negative window bits give raw deflate data without the zlib header and trailer,
            // which is the form a zip member holds.
            deflateInit2(&s, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
            // deflateBound gives the worst-case size, so a single deflate call with Z_FINISH can
            // complete; the string is then cut to the bytes really written.
            data.assign(deflateBound(&s, content.size()), '\0');
            s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.data()));
            s.avail_in = static_cast<uInt>(content.size());
            s.next_out = reinterpret_cast<Bytef*>(data.data());
            s.avail_out = static_cast<uInt>(data.size());
            deflate(&s, Z_FINISH);
            data.resize(s.total_out);
            deflateEnd(&s);
        }
        // Computed over the original content, not the compressed data, because readers check it
        // after unpacking.
        const auto crc = CRC32::checksum({reinterpret_cast<const std::uint8_t*>(content.data()), content.size()});
        written.push_back({name, std::move(data), crc, static_cast<std::uint32_t>(content.size()), stored});
    }
    return zipOf(written);
}

// The body is inserted as it is, so it must be well-formed XML; the w prefix is declared for it.
inline std::string docxWithParagraphs(const std::string& bodyXml)
{
    return zipWith({{"[Content_Types].xml", "<Types/>"},
                    {"word/document.xml",
                     "<?xml version=\"1.0\"?><w:document "
                     "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" +
                         bodyXml + "</w:body></w:document>"}});
}

// OpenDocument wants the mimetype member first and uncompressed, so that the type can be read at a
// fixed place. Here the content is stored as well.
inline std::string odtWithBody(const std::string& bodyXml)
{
    return zipWith({{"mimetype", "application/vnd.oasis.opendocument.text"},
                    {"content.xml",
                     "<?xml version=\"1.0\"?><office:document-content "
                     "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                     "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body><office:text>" +
                         bodyXml + "</office:text></office:body></office:document-content>"}},
                   true);
}

} // namespace tarnivo::test
