#pragma once

#include "caches/DBValue.h"
#include "core/Clock.h"
#include "core/Error.h"

#include <concepts>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

struct sqlite3;

namespace tarnivo {

// A failure of the SQLite wrapper; its error has the domain "SQLite error" and the engine's result
// code (or -1).
class SQLiteError : public std::runtime_error {
  public:
    explicit SQLiteError(Error error) : std::runtime_error(error.message), error_(std::move(error)) {}
    const Error& error() const { return error_; }

  private:
    Error error_;
};

// A column value of a result row: INTEGER, FLOAT, TEXT or BLOB; NULL reads as an empty text.
using SQLiteValue = std::variant<std::int64_t, double, std::string, std::vector<std::uint8_t>>;
using SQLiteRow = std::map<std::string, SQLiteValue>;
// An argument bound to a positional parameter.
using SQLiteArgument =
    std::variant<std::int64_t, double, std::string, std::vector<std::uint8_t>, std::nullptr_t>;

// A small wrapper around one SQLite connection: runs SQL with bound arguments and returns every row
// as a map from column name to value. Also the family/record/field value store (window state).
// No locking of its own. Files are opened with defensive mode on and trusted_schema off; a file it
// creates is 0600.
class SQLite {
  public:
    static constexpr const char* ErrorDomain = "SQLite error";

    std::function<void(const Error&)> errorHandler;
    bool shouldPrintSql = false;
    bool ignoreUniqueConstraintErrors = false;
    // The time of field writes and purges.
    std::shared_ptr<const Clock> clock = Clock::shared();

    SQLite() = default;
    ~SQLite();
    SQLite(const SQLite&) = delete;
    SQLite& operator=(const SQLite&) = delete;

    const std::optional<std::filesystem::path>& sqliteFile() const { return sqliteFile_; }
    sqlite3* dbSqlite() const { return dbSqlite_; }

    void openInMemory();
    // No URL: stays closed, reports nothing.
    void open(const std::optional<std::filesystem::path>& url, int flags);
    void close();
    // A failing body rolls the transaction back and passes its error on.
    void transaction(const std::function<void()>& f);
    void startTransaction();
    void endTransaction();
    // analysis_limit, optimize, vacuum; never fails.
    void cleanup();
    std::int64_t last_insert_rowid() const;
    void execute(const std::string& sql, const std::vector<SQLiteArgument>& withArguments = {});
    // Runs the first statement of the text.
    std::vector<SQLiteRow> query(const std::string& sql,
                                 const std::vector<SQLiteArgument>& withArguments = {});

    // Field store.
    void setupForHierarchicalDBValue();
    // Fails when a missing family, record or field name cannot be added, or the field cannot be stored.
    void write(const DBValue& value, const std::string& toField, const std::string& key,
               const DBFamily& family);
    template <typename T>
    requires(std::integral<T> || std::floating_point<T> || std::convertible_to<T, std::string> ||
             std::same_as<T, DBRect>) void write(const T& value, const std::string& toField,
                                                 const std::string& key,
                                                 const DBFamily& family = DBValue::defaultFamily())
    {
        if constexpr (std::same_as<T, bool> || std::integral<T>)
            write(DBValue{static_cast<std::int64_t>(value)}, toField, key, family);
        else if constexpr (std::floating_point<T>)
            write(DBValue{static_cast<double>(value)}, toField, key, family);
        else if constexpr (std::same_as<T, DBRect>)
            write(DBValue{value}, toField, key, family);
        else
            write(DBValue{std::string(value)}, toField, key, family);
    }
    // Absent when the field was never written, holds no value, or holds a value of another type.
    template <typename T>
    std::optional<T> read(const std::string& field, const std::string& key,
                          const DBFamily& family = DBValue::defaultFamily())
    {
        const std::optional<DBValue> stored = readValue(field, key, family);
        if (!stored)
            return std::nullopt;
        if constexpr (std::same_as<T, std::string>) {
            if (const auto* text = std::get_if<std::string>(&stored->value))
                return *text;
            if (const auto* json = std::get_if<DBValue::JSON>(&stored->value))
                return json->text;
        } else if constexpr (std::same_as<T, DBRect> || std::same_as<T, double>) {
            if (const auto* v = std::get_if<T>(&stored->value))
                return *v;
        } else if constexpr (std::integral<T>) {
            if (const auto* v = std::get_if<std::int64_t>(&stored->value))
                return static_cast<T>(*v);
        }
        return std::nullopt;
    }
    void purge(int recordsOlderThanDays, const DBFamily& inFamily);
    std::optional<std::int64_t> fieldNameIDFor(const std::string& fieldName);
    std::optional<std::int64_t> familyIDFor(const DBFamily& family);
    std::optional<std::int64_t> recordIDFor(const std::string& key, std::int64_t familyID);

    template <typename T> static std::optional<std::string> toJSON(const T& value)
    {
        try {
            return nlohmann::json(value).dump();
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    template <typename T> static std::optional<T> fromJSON(const std::string& text)
    {
        try {
            return nlohmann::json::parse(text).get<T>();
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }

  private:
    // Opens `name` (closing what was open first); errors name the database as `shownPath`.
    void openConnection(const char* name, int flags, const std::string& shownPath);
    // engineText: the engine's message when no connection is open to ask.
    Error makeError(int code, const std::string& note, const char* engineText = nullptr) const;
    [[noreturn]] void fail(int code, const std::string& note);
    void bind(void* stmt, int index, const SQLiteArgument& argument);
    std::optional<std::int64_t> lookupID(const std::string& sql,
                                         const std::vector<SQLiteArgument>& arguments);
    std::optional<DBValue> readValue(const std::string& field, const std::string& key,
                                     const DBFamily& family);
    std::int64_t nowSeconds() const;

    std::optional<std::filesystem::path> sqliteFile_;
    sqlite3* dbSqlite_ = nullptr;
};

} // namespace tarnivo
