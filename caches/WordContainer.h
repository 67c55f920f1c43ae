#pragma once

#include "caches/DataConvertible.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace tarnivo {

// The documents of one indexed word of a legacy cache and each one's occurrence count (at most
// 65535). A container read from the file keeps its record undecoded until its documents are needed.
//
// Stored record: u32 LE length P, P bytes of delta-coded packed ascending ids, u32 LE length C,
// C bytes of u16 LE counts in the same order.
class WordContainer {
  public:
    WordContainer(std::string word, std::uint32_t firstDocumentID, std::size_t ocurrences);
    WordContainer(std::string word, LMDBData loadedData, bool unpack);

    const std::string& word() const { return word_; }
    bool isLoaded() const { return !loadedData_.has_value(); }

    std::vector<std::uint32_t> documents();
    const std::map<std::uint32_t, std::uint16_t>& documentsAndUsage();
    // Decodes the stored record once; a damaged record (repeated ids, lengths past its end, ids
    // outside 32 bits) gives an empty container.
    void load();
    LMDBData dataToStore();
    LMDBData packedDocumentIDs();
    LMDBData documentOccurenceCounts();
    void add(std::uint32_t fileID, std::size_t ocurrences);
    void remove(const std::unordered_set<std::uint32_t>& deadIDs);

    friend bool operator==(const WordContainer& a, const WordContainer& b) { return a.word_ == b.word_; }
    friend auto operator<=>(const WordContainer& a, const WordContainer& b) { return a.word_ <=> b.word_; }

  private:
    std::string word_;
    std::optional<LMDBData> loadedData_;
    std::map<std::uint32_t, std::uint16_t> documentIDs_;
};

} // namespace tarnivo
