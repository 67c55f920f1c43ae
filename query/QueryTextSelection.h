#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace tarnivo {

// A query text to write into a query field and the part of it to select, in bytes of the text.
struct QueryTextSelection {
    struct Range {
        std::size_t start = 0;
        std::size_t length = 0;
        bool operator==(const Range&) const = default;
    };
    std::string text;
    // None: the field keeps whatever selection writing the text leaves.
    std::optional<Range> selection;
    bool operator==(const QueryTextSelection&) const = default;

    // A command's example may enclose the part the user is expected to change in a pair of "**": the
    // markers go and that part is selected. Without a pair the text stays as it is and the first
    // occurrence of portion is selected, if any.
    static QueryTextSelection withAutoSelect(const std::string& text, const std::string& portion);
};

} // namespace tarnivo
