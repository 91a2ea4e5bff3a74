/*
 * Opens the SQLite file in the settings folder and brings a version 0 file to schema version 1.
 * initialize_database makes the folder, then open_and_migrate opens the connection, reads
 * user_version and calls migrate_from_zero only when it is 0. The inner steps return their errors
 * as text, which initialize_database logs before it returns no connection. Connections and
 * statements sit in unique_ptr types, so an early return releases them.
 */
#include "app/database.hpp"

#include <limits>
#include <string_view>
#include <system_error>

#include <fmt/format.h>
#include <sqlite3.h>

#include <framework/failure.hpp>

#include "logging/log.hpp"

namespace kelmo::app::database {

namespace {

constexpr std::string_view target = "kelmo::app::database";
constexpr std::string_view file_name = "kelmo.db";
constexpr int busy_timeout_ms = 5000;

// Kept byte for byte: SQLite stores this text in the schema table.
constexpr std::string_view create_items = "\n      CREATE TABLE items (\n        title TEXT NOT NULL\n      );";

struct FinalizeStatement {
    void operator()(sqlite3_stmt* statement) const noexcept { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;

// sqlite3_errmsg tells of the latest call on the connection, so this has to run before anything
// else uses db.
std::string describe(sqlite3* db, int code) {
    return fmt::format("{} (extended code {})", sqlite3_errmsg(db), code);
}

std::expected<Statement, std::string> prepare(sqlite3* db, std::string_view sql) {
    sqlite3_stmt* raw = nullptr;
    // The null tail pointer means text after the first statement is ignored without an error; pass
    // one statement per call.
    int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &raw, nullptr);
    Statement statement(raw);
    if (rc != SQLITE_OK) {
        return std::unexpected(describe(db, rc));
    }
    return statement;
}

// Runs one statement to its end; rows it answers with are dropped.
std::expected<void, std::string> execute(sqlite3* db, std::string_view sql) {
    auto statement = prepare(db, sql);
    if (!statement) {
        return std::unexpected(statement.error());
    }
    int rc = SQLITE_ROW;
    while (rc == SQLITE_ROW) {
        rc = sqlite3_step(statement->get());
    }
    if (rc != SQLITE_DONE) {
        return std::unexpected(describe(db, rc));
    }
    return {};
}

std::string pragma_text(std::string_view name, std::string_view value) {
    return fmt::format("PRAGMA {}='{}'", name, value);
}

std::string pragma_number(std::string_view name, std::int64_t value) {
    return fmt::format("PRAGMA {}={}", name, value);
}

void rollback(sqlite3* db) {
    // Its own failure changes nothing: the migration has failed already.
    (void)execute(db, "ROLLBACK");
}

std::expected<void, std::string> migrate_from_zero(sqlite3* db) {
    // Outside the transaction: SQLite cannot change the journal mode inside one.
    if (auto wal = execute(db, pragma_text("journal_mode", "WAL")); !wal) {
        return wal;
    }
    if (auto begin = execute(db, "BEGIN DEFERRED"); !begin) {
        return begin;
    }
    // The version number is part of the database file and takes part in the transaction. Both
    // steps therefore land together: a file never shows version 1 without the items table, and a
    // failed step leaves it at 0 for the next start to try again.
    for (const std::string& step : {pragma_number("user_version", 1), std::string(create_items)}) {
        if (auto done = execute(db, step); !done) {
            rollback(db);
            return done;
        }
    }
    auto commit = execute(db, "COMMIT");
    // A COMMIT that fails, for instance because the file is busy, can leave the transaction open.
    // Autocommit is 0 just as long as one is open, so this tells whether a rollback is still
    // needed. The error in commit is already a text of its own and survives the rollback.
    if (sqlite3_get_autocommit(db) == 0) {
        rollback(db);
    }
    return commit;
}

std::expected<void, std::string> refuse_single_thread() {
    if (sqlite3_threadsafe() == 0) {
        return std::unexpected("the SQLite library is built for single-thread use");
    }
    sqlite3_mutex* mutex = sqlite3_mutex_alloc(SQLITE_MUTEX_FAST);
    if (mutex == nullptr) {
        return std::unexpected("the SQLite library is configured for single-thread use");
    }
    sqlite3_mutex_free(mutex);
    return {};
}

std::expected<Connection, std::string> open(const std::filesystem::path& path) {
    if (auto threads = refuse_single_thread(); !threads) {
        return std::unexpected(threads.error());
    }
    // With NOMUTEX SQLite does not serialise calls on this connection; whoever holds it must keep
    // it to one thread at a time.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
    // SQLite numbers its versions as major * 1000000 + minor * 1000 + patch, so 3037000 is 3.37.0.
    // Older libraries do not know the flag and get extended codes switched on after the open
    // instead.
    const bool has_exrescode_flag = sqlite3_libversion_number() >= 3037000;
    if (has_exrescode_flag) {
        flags |= SQLITE_OPEN_EXRESCODE;
    }
    const std::string utf8 = path.string();
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(utf8.c_str(), &raw, flags, nullptr);
    // Taken over before rc is checked, because a failed open usually still hands out a handle that
    // has to be closed.
    Connection db(raw);
    if (rc != SQLITE_OK) {
        // Without a handle there is no connection to ask for a message, so the general text for
        // the code is used.
        if (db == nullptr) {
            return std::unexpected(fmt::format("{} (extended code {})", sqlite3_errstr(rc), rc));
        }
        std::string message = describe(db.get(), rc);
        // The low byte of an extended code is the primary code: 526 & 0xff is 14, SQLITE_CANTOPEN.
        // The path is added because SQLite's own message does not name the file.
        if ((rc & 0xff) == SQLITE_CANTOPEN) {
            message = fmt::format("{}: {}", message, utf8);
        }
        return std::unexpected(message);
    }
    if (!has_exrescode_flag) {
        sqlite3_extended_result_codes(db.get(), 1);
    }
    if (rc = sqlite3_busy_timeout(db.get(), busy_timeout_ms); rc != SQLITE_OK) {
        return std::unexpected(describe(db.get(), rc));
    }
    return db;
}

std::expected<Connection, std::string> open_and_migrate(const std::filesystem::path& path) {
    auto db = open(path);
    if (!db) {
        return db;
    }
    std::expected<std::uint32_t, std::string> version;
    {
        // The inner block finalizes this statement before the migration works on the same
        // connection.
        auto statement = prepare(db->get(), "PRAGMA user_version");
        if (!statement) {
            return std::unexpected(statement.error());
        }
        version = query_user_version(statement->get());
    }
    if (!version) {
        return std::unexpected(version.error());
    }
    // A newly created file reads 0. Any other version is accepted as it is, so a higher one is
    // neither changed nor refused.
    if (*version == 0) {
        if (auto migrated = migrate_from_zero(db->get()); !migrated) {
            return std::unexpected(migrated.error());
        }
    }
    return db;
}

}  // namespace

void CloseConnection::operator()(sqlite3* db) const noexcept {
    // The v2 form accepts null, and if statements are still open it puts off the real closing
    // until the last of them is finalized.
    sqlite3_close_v2(db);
}

std::expected<std::uint32_t, std::string> query_user_version(sqlite3_stmt* statement) {
    // Resets on every way out. The destructor runs after the return value is built, so describe
    // still reads the step's own error.
    struct ResetAfter {
        sqlite3_stmt* statement;
        ~ResetAfter() { sqlite3_reset(statement); }
    } reset{statement};

    if (sqlite3_bind_parameter_count(statement) != 0) {
        return std::unexpected("the version query expects parameters");
    }
    sqlite3* db = sqlite3_db_handle(statement);
    int rc = sqlite3_step(statement);
    if (rc == SQLITE_DONE) {
        return std::unexpected("the version query returned no rows");
    }
    if (rc != SQLITE_ROW) {
        return std::unexpected(describe(db, rc));
    }
    // Checked first because sqlite3_column_int64 converts silently: a text like "abc" would read
    // as 0 and pass for a new database.
    if (sqlite3_column_type(statement, 0) != SQLITE_INTEGER) {
        return std::unexpected("the version is not an integer");
    }
    const sqlite3_int64 value = sqlite3_column_int64(statement, 0);
    // Refusing negatives before the cast keeps -1 from turning into 4294967295.
    if (value < 0 || value > std::numeric_limits<std::uint32_t>::max()) {
        return std::unexpected(fmt::format("the version {} is out of range for an unsigned 32-bit number", value));
    }
    return static_cast<std::uint32_t>(value);
}

std::optional<Connection> initialize_database(const DataDirLookup& data_dir) {
    log::debug(target, "initialize_database {}", file_name);
    std::optional<std::filesystem::path> folder = data_dir();
    if (!folder) {
        // The code below dereferences folder, so this branch relies on fail not returning.
        framework::fail("The app data directory should exist.");
    }
    std::error_code ec;
    std::filesystem::create_directories(*folder, ec);
    // An existing folder makes create_directories return false with no error, which is why ec
    // decides and not the return value.
    if (ec) {
        log::error(target, "The app data directory should be created.: {}", ec.message());
        return std::nullopt;
    }
    auto db = open_and_migrate(*folder / file_name);
    if (!db) {
        log::error(target, "Database initialize should succeed: {}", db.error());
        return std::nullopt;
    }
    return std::move(*db);
}

}  // namespace kelmo::app::database
