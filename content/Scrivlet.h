#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "content/ScrivletResult.h"
#include "core/Result.h"

namespace tarnivo {

// The text-extraction engine: finds the importer for a file's type, runs it and hands back the
// file's pages. Importers push their output piece by piece to a result handler, which answers false
// to stop them; they never throw, a failure is absent output. After construction nothing changes,
// so one engine may serve several threads.
class Scrivlet {
  public:
    using ProgressHandler = std::function<void(float percentage)>; // 0 to 100
    using ShouldCancel = std::function<bool()>;
    using ResultHandler = std::function<bool(const ScrivletResult&)>;
    // An empty progress handler or cancel test stands for none.
    using Importer = void (*)(const std::filesystem::path& fileURL, std::int64_t maxLength, bool useOCR,
                              const ProgressHandler& progressHandler, const ShouldCancel& shouldCancel,
                              const ResultHandler& resultHandler);
    using ImporterTable = std::unordered_map<std::string, Importer>;
    using WordCounts = std::map<std::string, std::uint64_t>;

    static constexpr std::int64_t noLimit = INT64_MAX;
    // Read as raw text when no importer knows their type (compared lower-cased).
    static const std::vector<std::string> AlwaysSearchAsASCIIFileExtensions;
    // Never read by the plain-text rule although they conform to plain text.
    static const std::set<std::string>& plainTextTypesNeverImported();

    // The reader of each type with one of its own; pictures only with OCR.
    enum class Reader { attributedString, image, pdf, html, rawText };
    static const std::map<std::string, Reader>& readers(bool useOCR);

    Scrivlet();

    // Answered from the types alone, so a program that only asks (the application) links no reader.
    static bool canScrivletFrom(const std::filesystem::path& file, bool useOCR);
    // The same with the file's type identifier read already.
    static bool canScrivletFrom(const std::filesystem::path& file, const std::string& type, bool useOCR);
    // The same question for a bare file name (archive members).
    static bool canScrivletFromName(std::string_view name, bool useOCR);

    void importFileText(const std::filesystem::path& fileURL, bool importRawTextAllowed, std::int64_t maxLength,
                        bool useOCR, const ProgressHandler& progressHandler, const ShouldCancel& shouldCancel,
                        const ResultHandler& resultHandler) const;
    // Collects every piece; absent when no page came.
    std::optional<ScrivletResult> importFileText(const std::filesystem::path& fileURL, bool importRawTextAllowed,
                                                 std::int64_t maxLength, bool useOCR,
                                                 const ProgressHandler& progressHandler = {},
                                                 const ShouldCancel& shouldCancel = {}) const;

    // The program's one rule for words: split at separators, lower-cased, punctuation and symbols
    // trimmed from both ends, at most 32 characters; duplicates kept, in text order.
    static std::vector<std::string> wordsFromText(std::string_view text);
    // Every word of the file with its count; empty for a file without importer.
    WordCounts wordsInFile(const std::filesystem::path& file, bool useOCR, const ProgressHandler& progressHandler = {},
                           const ShouldCancel& shouldCancel = {}) const;

    // The file's type identifier as the type registry reads it.
    static Result<std::string> typeIdentifier(const std::filesystem::path& file);
    static bool conformsToPlainText(const std::string& typeIdentifier);
    static bool conformsToImage(const std::string& typeIdentifier);

    // The complete table for useOCR (built once per engine).
    const ImporterTable& builtinFileImportFunctions(bool useOCR) const
    {
        return useOCR ? builtinFileImportFunctionsWithOCR_Cache : builtinFileImportFunctions_Cache;
    }

  private:
    ImporterTable makeTable(bool useOCR) const;
    static bool isImportableAsPlainText(const std::string& typeIdentifier);
    static bool isAlwaysRawExtension(const std::filesystem::path& file);
    // The type a file-name extension gives data ("txt" gives "public.plain-text").
    static std::optional<std::string> typeForExtension(const std::string& extension);

    ImporterTable builtinFileImportFunctionsWithOCR_Cache;
    ImporterTable builtinFileImportFunctions_Cache;
};

} // namespace tarnivo
