/*
 * Runs the host's database start against real files in a temporary folder and checks what it
 * leaves on disk and in the log. Each fixture test prepares the folder, calls start(), closes the
 * connection and then reads the file through the sqlite3 program, so the result is judged
 * independently of the host's own code. Most failures give an empty result and one error record; a
 * missing data folder location throws instead. query_user_version is tested apart, on an in-memory
 * database.
 */
#include "app/database.hpp"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <framework/failure.hpp>

#include "conf/log_capture.hpp"

namespace kelmo::app::database {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// SQLite keeps the text of a CREATE TABLE statement as it was written, so the line breaks and
// indentation here are part of what is compared.
constexpr const char* items_schema =
    "CREATE TABLE items (\n        title TEXT NOT NULL\n      )";

// SQLite's own shell reads what the host wrote.
std::string shell(const fs::path& db, const std::string& sql) {
    // The SQL stands in double quotes for the command shell, so it may hold single quotes but no
    // double quotes, dollar signs or backticks. Error output is merged in, so a failed query shows
    // up as a wrong answer in the comparison.
    std::string command = "sqlite3 '" + db.string() + "' \"" + sql + "\" 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    char buffer[256];
    while (pipe != nullptr && fgets(buffer, sizeof buffer, pipe) != nullptr) {
        out += buffer;
    }
    if (pipe != nullptr) {
        pclose(pipe);
    }
    // Drops just the last line break, so one-line answers compare directly while the inner lines
    // of a .dump stay.
    if (!out.empty() && out.back() == '\n') {
        out.pop_back();
    }
    return out;
}

class DatabaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name keep tests that run side by side out of each other's folders.
        root = fs::temp_directory_path() / ("kelmo-db-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root);
        // Only root exists at this point. The two levels below it are left for initialize_database
        // to create, unless a test makes them first.
        folder = root / "roaming" / "com.draventhal.kelmo";
    }
    void TearDown() override { fs::remove_all(root); }

    fs::path file() const { return folder / "kelmo.db"; }
    std::optional<Connection> start() {
        return initialize_database([this] { return std::optional<fs::path>(folder); });
    }
    std::vector<std::string> messages(kelmo::log::Level level) const {
        std::vector<std::string> out;
        for (const auto& line : log.lines()) {
            if (line.level == level) {
                out.push_back(line.message);
            }
        }
        return out;
    }
    std::vector<std::string> errors() const { return messages(kelmo::log::Level::error); }

    conf::testing::LogCapture log;
    fs::path root;
    fs::path folder;
};

// A missing file starts at version 0, which is what triggers the creation of the schema.
TEST_F(DatabaseTest, FirstStartCreatesVersionOneInWalWithTheExactSchemaText) {
    auto db = start();
    ASSERT_TRUE(db.has_value());
    // Closed first, so the shell sees the file as the host leaves it behind.
    db.reset();

    EXPECT_EQ(shell(file(), "PRAGMA user_version"), "1");
    // WAL mode is stored in the database file itself, which is why another process can still see
    // it after the connection is gone.
    EXPECT_EQ(shell(file(), "PRAGMA journal_mode"), "wal");
    EXPECT_EQ(shell(file(), "SELECT type || ':' || name || ':' || sql FROM sqlite_master"),
              std::string("table:items:") + items_schema);
    EXPECT_EQ(shell(file(), "SELECT count(*) FROM items"), "0");
    EXPECT_THAT(errors(), IsEmpty());
    EXPECT_THAT(messages(kelmo::log::Level::debug), ElementsAre("initialize_database kelmo.db"));
}

// Version 1 is the current one and 7 stands for a file from a newer host. Neither may gain the
// items table or be switched to WAL.
TEST_F(DatabaseTest, ExistingVersionsAreUsedUnchanged) {
    for (const char* version : {"1", "7"}) {
        SCOPED_TRACE(version);
        fs::create_directories(folder);
        // Without this the second round would find the first round's file, and creating the table
        // "other" again would fail.
        fs::remove(file());
        // The journal mode stays DELETE: nothing but the version query may run.
        shell(file(), std::string("PRAGMA user_version=") + version + "; CREATE TABLE other (x)");
        auto db = start();
        ASSERT_TRUE(db.has_value());
        db.reset();
        EXPECT_EQ(shell(file(), "PRAGMA user_version"), version);
        EXPECT_EQ(shell(file(), "PRAGMA journal_mode"), "delete");
        EXPECT_EQ(shell(file(), "SELECT name FROM sqlite_master"), "other");
    }
    EXPECT_THAT(errors(), IsEmpty());
}

TEST_F(DatabaseTest, SecondStartChangesNothing) {
    start().reset();
    const std::string before = shell(file(), ".dump");
    auto db = start();
    ASSERT_TRUE(db.has_value());
    db.reset();
    EXPECT_EQ(shell(file(), ".dump"), before);
    EXPECT_EQ(shell(file(), "PRAGMA user_version"), "1");
    EXPECT_THAT(errors(), IsEmpty());
}

// The items table is already there, so creating it fails and the transaction is undone. The
// version stays 0, and the next start therefore tries again and fails the same way.
TEST_F(DatabaseTest, VersionZeroFileThatHasItemsIsRolledBackAndReportedAtEveryStart) {
    fs::create_directories(folder);
    shell(file(), "CREATE TABLE items (other INTEGER)");
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_FALSE(start().has_value());
        EXPECT_EQ(shell(file(), "PRAGMA user_version"), "0");
        // The journal mode is not part of a transaction in SQLite, so the switch to WAL survives
        // the rollback.
        EXPECT_EQ(shell(file(), "PRAGMA journal_mode"), "wal");
        EXPECT_EQ(shell(file(), "SELECT sql FROM sqlite_master"), "CREATE TABLE items (other INTEGER)");
    }
    // The log runs through the whole test: two attempts, one error each.
    ASSERT_EQ(errors().size(), 2u);
    EXPECT_THAT(errors()[0], StartsWith("Database initialize should succeed: "));
    EXPECT_THAT(errors()[0], HasSubstr("table items already exists"));
}

TEST_F(DatabaseTest, TextFileIsReportedAndLeftUntouched) {
    fs::create_directories(folder);
    // The content must not be empty, because SQLite takes an empty file for a new database.
    const std::string text(4096, 'x');
    std::ofstream(file(), std::ios::binary) << text;

    EXPECT_FALSE(start().has_value());

    std::ifstream in(file(), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text);
    EXPECT_FALSE(fs::exists(folder / "kelmo.db-wal"));
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_THAT(errors()[0], StartsWith("Database initialize should succeed: file is not a database"));
}

TEST_F(DatabaseTest, FolderThatCannotBeCreatedIsReported) {
    fs::create_directories(folder.parent_path());
    // A regular file under the folder's name makes creating the directory fail, before SQLite is
    // involved.
    std::ofstream(folder) << "a file in the folder's place";

    EXPECT_FALSE(start().has_value());
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_THAT(errors()[0], StartsWith("The app data directory should be created."));
}

TEST_F(DatabaseTest, FileThatCannotBeOpenedIsReportedWithItsPath) {
    // This also creates the data folder, so the directory step succeeds and only opening the
    // database can fail.
    fs::create_directories(file());  // a folder where the file should be

    EXPECT_FALSE(start().has_value());
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_THAT(errors()[0], StartsWith("Database initialize should succeed: "));
    EXPECT_THAT(errors()[0], HasSubstr(": " + file().string()));
}

// Here the function that names the folder has no answer. That ends in a thrown Failure, not in an
// error record with an empty result, and nothing is created on disk.
TEST_F(DatabaseTest, NoDataFolderAtAllIsAFailure) {
    try {
        initialize_database([] { return std::optional<fs::path>(); });
        FAIL() << "expected a failure";
    } catch (const framework::Failure& failure) {
        EXPECT_EQ(failure.message, "The app data directory should exist.");
    }
    EXPECT_FALSE(fs::exists(folder));
}

// The version has to fit an unsigned 32-bit number: 4294967295 is the last one accepted,
// 4294967296 and -1 are out of range.
TEST(QueryUserVersion, RefusesWhatIsNotAnUnsignedVersion) {
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &raw), SQLITE_OK);
    Connection db(raw);
    struct Case {
        const char* sql;
        const char* error;
    };
    for (const Case& c : {Case{"SELECT ?", "expects parameters"}, Case{"SELECT 1 WHERE 0", "no rows"},
                          Case{"SELECT 'one'", "not an integer"}, Case{"SELECT -1", "out of range"},
                          Case{"SELECT 4294967296", "out of range"}}) {
        SCOPED_TRACE(c.sql);
        sqlite3_stmt* statement = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db.get(), c.sql, -1, &statement, nullptr), SQLITE_OK);
        auto version = query_user_version(statement);
        // Finalized before the checks, since a failing ASSERT returns at once and would leave the
        // statement open.
        sqlite3_finalize(statement);
        ASSERT_FALSE(version.has_value());
        EXPECT_THAT(version.error(), HasSubstr(c.error));
    }
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db.get(), "SELECT 4294967295", -1, &statement, nullptr), SQLITE_OK);
    EXPECT_EQ(query_user_version(statement), 4294967295u);
    // Reset afterwards, so the same statement answers again.
    EXPECT_EQ(query_user_version(statement), 4294967295u);
    sqlite3_finalize(statement);
}

}  // namespace
}  // namespace kelmo::app::database
