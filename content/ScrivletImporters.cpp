/*
 * Turns one file into ScrivletResult pages and passes them to the caller's result handler, with an
 * importer for each kind of input. Rich text, images and HTML arrive in one handler call, a PDF in
 * one call per page, and raw text in one call per chunk unless a length limit asks for a single
 * page. Text stored in the document fills the first part of a result, and text recognised in
 * pictures fills the second. A raw text file that can't be opened still gives one empty page,
 * while the other importers return without calling the handler.
 */
#include "content/ScrivletImporters.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-global.h>
#include <poppler/cpp/poppler-page.h>

#include "content/CharacterWalk.h"
#include "content/OfficeDocumentReader.h"
#include "content/RTFReader.h"
#include "content/VisionTextCollector.h"
#include "content/WordDocumentReader.h"
#include "core/StringUtils.h"
#include "platform/fs/FileBytes.h"
#include "platform/html/reader/HTMLReader.h"

namespace tarnivo {

namespace {

ScrivletResult textPage(std::string text)
{
    // The recognised part stays absent rather than empty, so a reader can tell that no recognition
    // took place.
    return ScrivletResult{std::vector<ScrivletResult::Page>{{std::move(text)}}, std::nullopt};
}

std::string joinLines(const std::vector<std::string>& lines)
{
    // A space goes only between lines, so "a" and "b" give "a b" and an empty list gives an empty
    // string.
    std::string joined;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i)
            joined += ' ';
        joined += lines[i];
    }
    return joined;
}

std::optional<std::string> rtfText(const std::filesystem::path& file)
{
    auto bytes = readFileBytes(file);
    if (!bytes)
        return std::nullopt;
    return RTFReader::plainText({reinterpret_cast<const char*>(bytes->data()), bytes->size()});
}

// The text of a rich-text document: RTF by its opening, read whole; Word 97–2003 by its compound-file
// opening, read by WordDocumentReader; DOCX and ODT by the parts of their zip package, of which only
// the directory and the document part are read. An RTFD document is a folder holding "TXT.rtf".
std::optional<std::string> attributedPlainText(const std::filesystem::path& file)
{
    // stat follows symbolic links, so a link to an RTFD folder is treated like the folder itself.
    // A failed stat falls through to the open below, which then decides.
    struct stat st {};
    if (::stat(file.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return rtfText(file / "TXT.rtf");
    auto opened = RegularFile::open(file);
    if (!opened)
        return std::nullopt;
    constexpr std::string_view rtf = "{\\rtf";
    std::string opening(WordDocumentReader::openingSize, '\0');
    // Reading at offset 0 with pread leaves the descriptor's position alone for the reader that
    // gets it next. A failed read leaves the opening empty, so neither signature below is found in
    // it.
    const ssize_t got = ::pread(opened->descriptor(), opening.data(), opening.size(), 0);
    opening.resize(got > 0 ? std::size_t(got) : 0);
    if (opening.starts_with(rtf))
        return rtfText(file);
    // The descriptor is only lent here: `opened` still owns it and closes it after the text has
    // been extracted.
    if (WordDocumentReader::isCompoundFile(opening))
        return WordDocumentReader::plainText(opened->descriptor());
    // The open file moves into the archive, so `opened` must not be used after this. What is
    // neither RTF nor a compound file ends up here, whatever its name says.
    return OfficeDocumentReader::plainText(ZipArchive(std::move(opened).value()));
}

void quietPoppler()
{
    // The handler is global to poppler, so it is set once per process. Initialising a
    // function-local static is thread-safe, which covers two imports that start together.
    static const bool once = [] {
        poppler::set_debug_error_function([](const std::string&, void*) {}, nullptr);
        return true;
    }();
    (void)once;
}

} // namespace

void ScrivletImporters::importUsingAttributedString(const std::filesystem::path& fileURL, std::int64_t maxLength,
                                                    bool, const Scrivlet::ProgressHandler&,
                                                    const Scrivlet::ShouldCancel&,
                                                    const Scrivlet::ResultHandler& resultHandler)
{
    auto text = attributedPlainText(fileURL);
    if (!text)
        return;
    // The limit is applied to the finished text; it does not shorten the reading itself.
    keepCharacters(*text, maxLength);
    resultHandler(textPage(std::move(*text)));
}

void ScrivletImporters::importImage(const std::filesystem::path& fileURL, std::int64_t, bool,
                                    const Scrivlet::ProgressHandler&, const Scrivlet::ShouldCancel&,
                                    const Scrivlet::ResultHandler& resultHandler)
{
    auto bytes = readFileBytes(fileURL);
    if (!bytes)
        return;
    auto lines = VisionTextCollector::linesOfTextFrom(bytes.value());
    if (!lines)
        return;
    // The text part is absent because an image has no stored text. When recognition succeeds but
    // finds no lines, the result still holds one page with an empty string.
    resultHandler(ScrivletResult{std::nullopt, std::vector<ScrivletResult::Page>{{joinLines(*lines)}}});
}

void ScrivletImporters::importPDF(const std::filesystem::path& fileURL, std::int64_t maxLength, bool useOCR,
                                  const Scrivlet::ProgressHandler& progressHandler,
                                  const Scrivlet::ShouldCancel& shouldCancel,
                                  const Scrivlet::ResultHandler& resultHandler)
{
    quietPoppler();
    // poppler takes the length as an int, so the read is limited to INT32_MAX bytes and the cast
    // below can't overflow.
    auto bytes = readFileBytes(fileURL, INT32_MAX);
    if (!bytes)
        return;
    const auto& data = bytes.value();
    // poppler does not copy the raw data, so `bytes` has to outlive the document. Being declared
    // earlier, it is destroyed later.
    std::unique_ptr<poppler::document> document(poppler::document::load_from_raw_data(
        reinterpret_cast<const char*>(data.data()), static_cast<int>(data.size())));
    if (!document || document->is_locked())
        return;
    auto report = [&](float p) {
        if (progressHandler)
            progressHandler(p);
    };
    report(0);
    const std::string name = fileURL.filename().string();
    std::int64_t count = 0;
    for (int index = 0; index < document->pages(); ) {
        // The limit is checked between pages and pages are handed over whole, so the last one may
        // carry the total past maxLength. With a limit of 1000 and pages of 800 characters, two
        // pages are delivered.
        if (count >= maxLength)
            break;
        std::unique_ptr<poppler::page> page(document->create_page(index));
        if (!page) {
            // The loop header has no increment, so a page that can't be created must be stepped
            // over here or the loop would never end. It gives no result and no progress report.
            ++index;
            continue;
        }
        auto utf8 = page->text().to_utf8();
        std::string text(utf8.begin(), utf8.end());
        count += static_cast<std::int64_t>(graphemeCount(text));
        // Left absent when OCR is off, so the result tells "not tried" from "nothing found".
        std::optional<std::vector<ScrivletResult::Page>> recognised;
        if (useOCR) {
            auto lines = VisionTextCollector::linesOfTextFrom(*page);
            count += static_cast<std::int64_t>(lines.size());
            recognised = std::vector<ScrivletResult::Page>{{joinLines(lines)}};
        }
        // Moved on before the percentage is worked out, so the page just handled counts as done:
        // after the first of four pages the report is 25.
        ++index;
        const bool goOn =
            resultHandler(ScrivletResult{std::vector<ScrivletResult::Page>{{std::move(text)}}, std::move(recognised)});
        const auto percentage = static_cast<float>(double(index) / double(document->pages()) * 100.0);
        report(percentage);
        std::printf("importPDF: %s %s%%\n", name.c_str(), shortestFloat(percentage).c_str());
        std::fflush(stdout);
        // A false return from the handler means that it wants no more pages. Progress still ends
        // at 100, as it does after a cancel or the last page.
        if (!goOn) {
            report(100);
            return;
        }
        if (shouldCancel && shouldCancel())
            break;
    }
    report(100);
}

void ScrivletImporters::importHTML(const std::filesystem::path& fileURL, std::int64_t, bool,
                                   const Scrivlet::ProgressHandler&, const Scrivlet::ShouldCancel& shouldCancel,
                                   const Scrivlet::ResultHandler& resultHandler)
{
    // The only cancellation check here; once reading has begun, the import runs to its end.
    if (shouldCancel && shouldCancel())
        return;
    auto read = readFileBytes(fileURL);
    if (!read)
        return;
    std::span<const std::uint8_t> source = read.value();
    // The first characters of the source: count the bytes that start a character.
    std::size_t characters = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx and are not counted, so the two bytes of "é"
    // (C3 A9) count once. The cut falls on the first byte of the character after the limit, so no
    // character is split. Only the view is shortened, and `read` keeps owning the bytes.
    for (std::size_t i = 0; i < source.size(); ++i)
        if ((source[i] & 0xC0) != 0x80 && ++characters > htmlSourceCharacters) {
            source = source.first(i);
            break;
        }
    auto text = HTMLReader::text(source);
    if (!text)
        return;
    resultHandler(textPage(std::move(*text)));
}

void ScrivletImporters::importRawText(const std::filesystem::path& fileURL, std::int64_t maxLength, bool,
                                      const Scrivlet::ProgressHandler& progressHandler,
                                      const Scrivlet::ShouldCancel& shouldCancel,
                                      const Scrivlet::ResultHandler& resultHandler)
{
    if (maxLength == Scrivlet::noLimit) {
        readRawText(fileURL, rawChunkSize, progressHandler, shouldCancel, resultHandler);
        return;
    }
    // Only the beginning is wanted (a preview): read in chunks sized for it until the text holds more
    // than maxLength characters, and hand over one page of those.
    const auto scalars = std::clamp<std::int64_t>(maxLength, 0, rawChunkSize / 4);
    // Four bytes is the longest UTF-8 sequence, so a maxLength of 1000 gives chunks of 8096 bytes.
    // The clamp above keeps the multiplication from overflowing and turns a negative limit into 0.
    const std::size_t chunkSize = std::min(rawChunkSize, std::size_t(scalars) * 4 + 4096);
    // Stays empty until the reader delivers a piece, so a read that is cancelled first or finds no
    // bytes calls the handler not at all.
    std::optional<std::string> text;
    std::size_t countedAt = 0;
    bool enough = false;
    readRawText(fileURL, chunkSize, progressHandler, shouldCancel, [&](const ScrivletResult& piece) {
        // readRawText may deliver the bytes it still carries after a false return. This test keeps
        // them out of the gathered text.
        if (enough)
            return false;
        auto& gathered = text ? *text : text.emplace();
        if (piece.text)
            for (const auto& page : *piece.text)
                gathered += page.text;
        // Counted again only once the text has doubled, so that long characters cost one linear walk.
        if (gathered.size() >= 2 * countedAt) {
            countedAt = gathered.size();
            // Stopping short of the end proves that a further character follows the limit. Text of
            // exactly maxLength characters is not yet enough, since the next chunk could begin
            // with a combining mark that belongs to the last character.
            enough = CharacterWalk(gathered).advance(0, maxLength) < gathered.size();
        }
        return !enough;
    });
    if (!text)
        return;
    // The gathered text usually runs past the limit, because whole chunks were added.
    keepCharacters(*text, maxLength);
    resultHandler(textPage(std::move(*text)));
}

void ScrivletImporters::readRawText(const std::filesystem::path& fileURL, std::size_t chunkSize,
                                    const Scrivlet::ProgressHandler& progressHandler,
                                    const Scrivlet::ShouldCancel& shouldCancel,
                                    const Scrivlet::ResultHandler& resultHandler)
{
    const auto opened = RegularFile::open(fileURL);
    if (!opened) {
        resultHandler(textPage({}));
        return;
    }
    const int fd = opened->descriptor();
    // Scanning large files should not fill the page cache: read ahead, then drop what was read.
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    // A size of 0 also covers files that don't report one, such as those under /proc. They are
    // read in full chunks and without progress beyond the initial 0.
    const std::uint64_t fileSize = opened->status().st_size > 0 ? std::uint64_t(opened->status().st_size) : 0;
    if (progressHandler)
        progressHandler(0);
    std::uint64_t bytesRead = 0;
    std::string carried;
    std::string chunk;
    for (;;) {
        if (shouldCancel && shouldCancel())
            break;
        // No bigger than what is left and a page to see the end: a small file costs no full chunk.
        const std::uint64_t left = fileSize > bytesRead ? fileSize - bytesRead : 0;
        // For a file of 10,000 bytes the first request is 14,096 bytes and the next 4096, which
        // finds the end. The spare page also picks up data appended since the size was taken.
        const std::size_t want = fileSize ? std::size_t(std::min<std::uint64_t>(chunkSize, left + 4096)) : chunkSize;
        chunk.resize(want);
        std::size_t filled = 0;
        // read may return less than was asked for, so the chunk is filled in a loop and an
        // interrupted call is repeated. Any other error counts as the end of the file, and bytes
        // already in the chunk are still delivered.
        while (filled < want) {
            const ssize_t n = ::read(fd, chunk.data() + filled, want - filled);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            filled += std::size_t(n);
        }
        if (filled == 0)
            break;
        chunk.resize(filled);
        ::posix_fadvise(fd, static_cast<off_t>(bytesRead), static_cast<off_t>(filled), POSIX_FADV_DONTNEED);
        bytesRead += filled;
        std::string buffer = std::move(carried);
        buffer += chunk;
        // If a chunk ends between the two bytes of "é", C3 is held back and put in front of the
        // next chunk's A9. Without this the whole chunk would fail as UTF-8 and be decoded by the
        // fallback.
        carried = trimIncompleteUTF8Suffix(buffer);
        if (auto text = decodeText(buffer, Decoding::withFallbacks))
            if (!resultHandler(textPage(std::move(*text))))
                break;
        // The value is held at 100 because a file that grows while it is read can yield more bytes
        // than its recorded size.
        if (fileSize > 0 && progressHandler)
            progressHandler(static_cast<float>(std::min(double(bytesRead) / double(fileSize) * 100.0, 100.0)));
    }
    // At the end of the file nothing can complete these bytes, so they are no valid UTF-8 and the
    // fallback decodes them.
    if (!carried.empty())
        if (auto text = decodeText(carried, Decoding::withFallbacks))
            resultHandler(textPage(std::move(*text)));
}

} // namespace tarnivo
