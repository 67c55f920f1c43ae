#include "results/ResultsExporter.h"

#include "core/AtomicFile.h"
#include "core/MainQueue.h"
#include "core/StringUtils.h"
#include "platform/fs/PathText.h"
#include "query/DAZDateFormatter.h"

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>

namespace tarnivo {

namespace {

constexpr std::array<const char*, 7> headerNames = {"name",          "path", "size",       "mod date",
                                                    "creation date", "kind", "parent name"};

std::string dateText(std::int64_t seconds, const DAZDateFormatter& dates)
{
    std::string text = dates.dateToString(static_cast<Date>(seconds));
    std::replace(text.begin(), text.end(), ',', ' ');
    return text;
}

// The file is UTF-8 whatever the names hold: a name's bad bytes are written as U+FFFD.
std::string joined(ResultsExporter::Format format, const std::array<std::string, 7>& values)
{
    std::string line;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i)
            line += ResultsExporter::separator(format);
        std::string value = validUTF8(values[i]);
        line += format == ResultsExporter::Format::csv ? ResultsExporter::csvField(std::move(value)) : value;
    }
    return line + "\n";
}

// The file's writer with a buffer: lines go out as they are made, never the whole file at once.
class LineWriter {
  public:
    explicit LineWriter(AtomicFile::Writer file) : file(std::move(file)) {}
    void write(const std::string& line)
    {
        buffer += line;
        if (buffer.size() >= 64 * 1024)
            flush();
    }
    // Absent when every byte reached the file and it took the output's name.
    std::optional<Error> finish()
    {
        flush();
        return file.commit();
    }

  private:
    void flush()
    {
        file.append(buffer);
        buffer.clear();
    }
    AtomicFile::Writer file;
    std::string buffer;
};

// Where the rows go, and with which permission bits: a link's target (the link stays), an existing
// file's own bits kept. Anything but a regular file is refused before it is opened, so no FIFO blocks.
struct ExportTarget {
    std::filesystem::path path;
    std::optional<mode_t> mode; // none for a new file
};

Result<ExportTarget> exportTarget(const std::string& output)
{
    std::error_code error;
    std::filesystem::path path = std::filesystem::weakly_canonical(output, error);
    if (error)
        path = output;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return errno == ENOENT ? Result<ExportTarget>(ExportTarget{path, std::nullopt})
                               : Result<ExportTarget>(Error::posix(errno, output));
    if (!S_ISREG(st.st_mode))
        return Error{"POSIX", EINVAL, output + ": not a regular file"};
    // Replacing needs only the folder's permission; a file the user may not write is kept as it is.
    if (::access(path.c_str(), W_OK) != 0)
        return Error::posix(errno, output);
    return ExportTarget{path, st.st_mode & 07777};
}

} // namespace

std::string ResultsExporter::rawValue(Format format) { return format == Format::text ? "text" : "csv"; }

std::optional<ResultsExporter::Format> ResultsExporter::format(const std::string& rawValue)
{
    for (Format f : formats)
        if (ResultsExporter::rawValue(f) == rawValue)
            return f;
    return std::nullopt;
}

std::string ResultsExporter::fileExtension(Format format) { return format == Format::text ? "txt" : "csv"; }

std::string ResultsExporter::popUpTitle(Format format) { return format == Format::text ? "Text (tab-delimited)" : "CSV"; }

std::string ResultsExporter::separator(Format format) { return format == Format::text ? "\t" : ", "; }

void ResultsExporter::exportResultsAction(std::vector<UINode::Ptr> results, std::optional<std::string> testingURL,
                                          const SavePanel& showSavePanel, Completion completion,
                                          std::optional<Format> format)
{
    const auto output = testingURL ? testingURL : (showSavePanel ? showSavePanel() : std::nullopt);
    if (!output) {
        completion(std::nullopt);
        return;
    }
    MainQueue::post([weakSelf = weak_from_this(), current = currentFormat, format,
                     results = std::move(results), output = *output, completion = std::move(completion)] {
        const auto self = weakSelf.lock();
        completion(exportResults(format.value_or(self ? self->currentFormat : current), results, output));
    });
}

std::string ResultsExporter::savePanelWillOpen(const DefaultsStore& defaults)
{
    if (const auto stored = defaults.string(lastFormatKey))
        if (const auto f = format(*stored))
            currentFormat = *f;
    return nameWithExtension(defaults.string(fileNameKey).value_or(defaultFileName));
}

void ResultsExporter::savePanelChose(const std::string& path, DefaultsStore& defaults)
{
    defaults.set(fileNameKey, lastPathComponent(path));
    defaults.set(lastFormatKey, rawValue(currentFormat));
}

void ResultsExporter::changeFileFormat(int selectedIndex)
{
    if (selectedIndex >= 0 && selectedIndex < static_cast<int>(std::size(formats)))
        currentFormat = formats[selectedIndex];
}

std::string ResultsExporter::nameWithExtension(const std::string& name) const
{
    std::string stem = name;
    for (Format f : formats) {
        const std::string suffix = "." + fileExtension(f);
        if (stem.size() > suffix.size() && stem.compare(stem.size() - suffix.size(), suffix.size(), suffix) == 0) {
            stem.resize(stem.size() - suffix.size());
            break;
        }
    }
    return stem + "." + fileExtension(currentFormat);
}

std::string ResultsExporter::csvField(std::string value)
{
    if (!value.empty() && std::string_view("=+-@\t\r").find(value.front()) != std::string_view::npos)
        value.insert(value.begin(), '\'');
    if (value.find_first_of("\",\n\r") == std::string::npos)
        return value;
    std::string quoted = "\"";
    for (char c : value) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

std::string ResultsExporter::headerLine(Format format)
{
    std::string line;
    for (std::size_t i = 0; i < headerNames.size(); ++i)
        line += (i ? separator(format) : std::string()) + headerNames[i];
    return line + "\n";
}

std::string ResultsExporter::rowLine(Format format, const UINode& node, const DAZDateFormatter& dates)
{
    const auto state = node.state();
    return joined(format, {lastPathComponent(node.fileURL), node.fileURL,
                           std::to_string(state->totalSize), dateText(node.modificationDate, dates),
                           dateText(node.creationDate, dates), state->displayKind, node.displayInside()});
}

std::optional<Error> ResultsExporter::exportResults(Format format, const std::vector<UINode::Ptr>& results,
                                                    const std::string& output)
{
    // Written beside the output and put in its place only when whole: a failure (a full disk) leaves
    // an earlier file of that name as it was, and no part of the new one.
    const auto target = exportTarget(output);
    if (!target)
        return target.error();
    AtomicFile::removeAbandonedTemporaries(target->path); // of exports killed mid-write
    auto file = AtomicFile::Writer::create(target->path, target->mode);
    if (!file)
        return file.error();
    LineWriter writer(std::move(file).value());
    const DAZDateFormatter dates(DateFormatStyle::shortStyle, DateFormatStyle::shortStyle);
    writer.write(headerLine(format));
    for (const auto& node : results)
        writer.write(rowLine(format, *node, dates));
    if (const auto error = writer.finish())
        return Error::posix(error->code, "write " + output);
    return std::nullopt;
}

} // namespace tarnivo
