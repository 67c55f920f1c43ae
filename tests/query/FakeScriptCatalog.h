/*
 * Replaces the script catalogue during a test: it lists the paths the test hands it and records
 * each requested run instead of starting a script. The pointer returned by install is the same
 * object the catalogue now uses, so the test can read runs afterwards. An Uninstall object in the
 * test's scope clears the catalogue on leaving, even when an assertion returns early.
 */
#pragma once

#include "query/ScriptCatalog.h"

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace tarnivo::testing {

struct ScriptRun {
    std::filesystem::path script;
    std::vector<std::string> files, arguments;
    bool operator==(const ScriptRun&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const ScriptRun& run)
    {
        // The brackets show where each entry ends, so empty strings and spaces stay visible in a
        // failure message.
        out << run.script << " on";
        for (const auto& file : run.files)
            out << " [" << file << "]";
        out << " with";
        for (const auto& argument : run.arguments)
            out << " [" << argument << "]";
        return out;
    }
};

// The scripts a test lists, installed for the test's life, and the runs asked of them.
struct FakeScriptCatalog final : ScriptCatalog {
    std::vector<std::filesystem::path> listed;
    std::vector<ScriptRun> runs;

    std::vector<std::filesystem::path> scripts() const override { return listed; }
    void run(const std::filesystem::path& script, const std::vector<std::string>& files,
             const std::vector<std::string>& arguments) override
    {
        runs.push_back({script, files, arguments});
    }

    static std::shared_ptr<FakeScriptCatalog> install(std::vector<std::filesystem::path> listed)
    {
        auto catalog = std::make_shared<FakeScriptCatalog>();
        catalog->listed = std::move(listed);
        ScriptCatalog::install(catalog);
        return catalog;
    }
    struct Uninstall {
        ~Uninstall() { ScriptCatalog::install(nullptr); }
    };
};

} // namespace tarnivo::testing
