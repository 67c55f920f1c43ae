#pragma once

#include <memory>

namespace tarnivo {

struct ContentIndexServices;
class ScrivletXPC;

// The composition root: the libraries below app make no real service of a library above them; each
// takes what it needs of the rest of the program from an environment or a services value whose default
// is inert. The launch hands them the real ones here, once, on the main thread, before any cache
// build or window is made.
namespace AppServices {
void install();
// The caches' services: builds pause while a search runs or new rows wait for their checks, read words
// through `extraction` (none: no file's words) and show their errors in the error alert.
std::shared_ptr<ContentIndexServices> cacheServices(std::shared_ptr<ScrivletXPC> extraction);
} // namespace AppServices

} // namespace tarnivo
