#pragma once

namespace tarnivo {

// The sortable result columns, in the order the list shows them by default.
enum class Column { image, name, size, modDate, created, lastAccessDate, kind, inside, tags, path, rank };

} // namespace tarnivo
