/*
 * Turns the statistics held in memory into JSON text and writes it to a file in the application
 * support folder. save() joins the steps: it asks for the file's place, builds the text from the
 * public list and hands both to AtomicFile. The list has no lock here, so it must not change while
 * it is being written out.
 */
#include "core/QueryStatisticsController.h"

#include <ctime>

#include <nlohmann/json.hpp>

#include "core/AppFolders.h"
#include "core/AtomicFile.h"
#include "core/Logger.h"

namespace tarnivo {

namespace {

std::string iso8601(Clock::Date date)
{
    // Rounds down to the whole second, also before 1970, where plain truncation would move the
    // time forward.
    std::time_t seconds =
        std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(date));
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

} // namespace

QueryStatisticsController& QueryStatisticsController::shared()
{
    static auto* instance = new QueryStatisticsController; // kept for the process
    return *instance;
}

void QueryStatisticsController::add(Clock::Date, const std::string&, int, std::int64_t) {}

std::optional<std::filesystem::path> QueryStatisticsController::storeURL()
{
    auto folder = AppFolders::applicationSupportDirectory();
    if (!folder)
        return std::nullopt;
    return *folder / "QueryStatistics.json";
}

std::string QueryStatisticsController::json() const
{
    nlohmann::ordered_json records = nlohmann::ordered_json::array();
    for (const auto& statistic : all) {
        nlohmann::ordered_json results = nlohmann::ordered_json::array();
        for (const auto& set : statistic.results) {
            nlohmann::ordered_json durations = nlohmann::ordered_json::array();
            for (const auto& d : set.durations)
                durations.push_back(
                    {{"id", d.id}, {"supplier", d.supplier}, {"durationInSeconds", d.durationInSeconds}});
            results.push_back({{"id", set.id}, {"date", iso8601(set.date)}, {"durations", durations}});
        }
        records.push_back({{"id", statistic.id}, {"rawQuery", statistic.rawQuery}, {"results", results}});
    }
    // Query text that is not valid UTF-8 gets replacement characters; the default handler would
    // throw and nothing would be saved.
    return records.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::optional<Error> QueryStatisticsController::save() const
{
    // A missing folder is made into an Error, so both kinds of failure are logged and returned the
    // same way.
    auto url = storeURL();
    auto error = url ? AtomicFile::write(*url, json())
                     : std::optional(Error{"QueryStatistics", 0, "no application data folder"});
    if (error)
        Logger::shared().log("Statistics save error: " + error->message);
    return error;
}

} // namespace tarnivo
