#pragma once

namespace tarnivo {

// A command's verdict on one found item. Engines treat accept and skip alike: only exclude rejects.
enum class CommandApplyResult { exclude, accept, skip };

} // namespace tarnivo
