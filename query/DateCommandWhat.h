#pragma once

#include "query/SentenceComponent.h"

#include <optional>

namespace tarnivo {

// Which date of an item a date command tests.
enum class DateCommandWhat { modificationDate, creationDate, accessDate };

// The date kind a query word names: "modified", "changed", "edited" -> modification; "created", "made" ->
// creation; any other word names none.
std::optional<DateCommandWhat> DateCommandWhatFrom(const SentenceComponent& word);

} // namespace tarnivo
