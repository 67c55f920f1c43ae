#pragma once

#include "query/SentenceComponent.h"

#include <optional>
#include <string>

namespace tarnivo {

// Which date of an item a date command tests.
enum class DateCommandWhat { modificationDate, creationDate, accessDate };

// The date kind a query word names: "modified", "changed", "edited" -> modification; "created", "made" ->
// creation; "accessed" -> last access (the word the access-date command writes); any other word names none.
std::optional<DateCommandWhat> DateCommandWhatFrom(const SentenceComponent& word);

// The word a date command writes for its kind: "modified", "created" or "accessed".
std::string DateCommandWhatWord(DateCommandWhat what);

// The first of "modified", "changed", "edited", "created", "made" that the first word begins with and is
// not; none for no words or an empty word.
std::optional<std::string> dateTypeCompletor(SentenceComponentsView words);

} // namespace tarnivo
