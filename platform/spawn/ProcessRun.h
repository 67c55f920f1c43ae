#pragma once

#include "core/Error.h"
#include "core/Result.h"

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace tarnivo {

// What a finished program left: its exit status and everything it wrote.
struct ProcessOutput {
    int exitStatus = 0;   // the exit code, or 128 + the signal that ended it
    std::string standardOutput;
    std::string standardError;
    // Ended by us for going past a limit; what it wrote until then is kept.
    bool stopped = false;
};

// How long a program may run and how much it may write (both outputs together). Past either it is
// killed by its PID, and the run answers what it had.
struct ProcessLimits {
    std::optional<std::chrono::milliseconds> time;
    std::optional<std::size_t> outputBytes;
};

// Runs `program` with exactly `arguments` as its argv after argv[0] (posix_spawn, no shell: no word is
// ever split, expanded or taken as an option of something else), standard input from /dev/null, and
// waits for it, within `limits`. Both outputs are read as they come, so a program that writes much never
// stalls. The environment is this process's. An error when the program can't be started.
Result<ProcessOutput> runProcess(const std::string& program, const std::vector<std::string>& arguments,
                                 const ProcessLimits& limits = {});

// The executable file named `name` in the first folder of PATH that holds one; none when no folder does.
// A name holding "/" is taken as it is.
std::optional<std::string> findProgram(const std::string& name);

} // namespace tarnivo
