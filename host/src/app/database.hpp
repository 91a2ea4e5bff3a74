#pragma once
// The local database kelmo.db in the settings folder: opened at every start and brought to
// schema version 1 on a new file. A failure is reported and leaves the program without it.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace kelmo::app::database {

struct CloseConnection {
    void operator()(sqlite3* db) const noexcept;
};
using Connection = std::unique_ptr<sqlite3, CloseConnection>;

// Where the settings folder is; none when the platform reports no data folder at all.
using DataDirLookup = std::function<std::optional<std::filesystem::path>()>;

// The open connection, or none after the failure has been logged. A lookup that finds no
// folder at all is not the user's doing and raises a failure.
std::optional<Connection> initialize_database(const DataDirLookup& data_dir);

// Column 0 of the first row of a prepared "PRAGMA user_version"; the statement is reset.
std::expected<std::uint32_t, std::string> query_user_version(sqlite3_stmt* statement);

}  // namespace kelmo::app::database
