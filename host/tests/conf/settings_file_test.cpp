/*
 * Exercises read_app_conf, write_app_conf and update_app_conf on real files in a folder provided
 * by the fixture. Tests place a file, run one of the three, and then compare the returned record,
 * the bytes on disk, the folder's entries and the captured log. Failures are provoked through the
 * system itself: read-only paths, a file size limit, a folder or link where the file belongs, and
 * folders removed in between. The last tests add other processes and threads, to show that a
 * reader finds whole files and that temporary files do not pile up.
 */
#include "conf/settings_file.hpp"

#include <sys/resource.h>
#include <sys/wait.h>

#include <csignal>
#include <fstream>
#include <thread>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <framework/failure.hpp>

#include "base/file_helpers.hpp"
#include "conf/app_conf_reader.hpp"
#include "conf/app_conf_text.hpp"
#include "conf/settings_dir.hpp"
#include "log_capture.hpp"
#include "settings_fixture.hpp"

namespace kelmo::conf {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

class SettingsFile : public testing::SettingsHome {
protected:
    const AppConf defaults = default_app_conf();
    const std::string default_text = app_conf_to_text(defaults);
    // Differs from the defaults in each of the nine members, so a test can tell for certain which
    // of the two records it got back.
    const AppConf stored{"prompt", false, true, "/opt/cad/bin/cad", "close", 1920.0, 1080.0,
                         1280.0, 720.0};
    // Must stay below defaults: members are built in the order they are declared, and
    // default_app_conf logs conf_init. Built earlier, the capture would hold that line before the
    // test has done anything.
    testing::LogCapture log;

    // Holds the errors since the fixture was built, oldest first. A test with several steps
    // therefore sees those of its earlier steps too.
    std::vector<std::string> errors() const {
        std::vector<std::string> out;
        for (const auto& l : log.lines()) {
            if (l.level == log::Level::error) {
                out.push_back(l.message);
            }
        }
        return out;
    }

    // Hidden names are listed as well, so a forgotten temporary file shows up. The order is up to
    // the file system, so more than one entry has to be compared without regard to order.
    std::vector<std::filesystem::path> folder_entries() const {
        std::vector<std::filesystem::path> out;
        for (const auto& e : std::filesystem::directory_iterator(folder())) {
            out.push_back(e.path().filename());
        }
        return out;
    }
};

TEST_F(SettingsFile, FirstStartCreatesEmptyFileThenWritesDefaults) {
    // The first read finds no file. It creates an empty one and returns the defaults without
    // storing them.
    EXPECT_EQ(read_app_conf(), defaults);
    const auto p = file().string();
    // The whole log is compared, so an added, missing or reordered line fails here.
    EXPECT_EQ(log.lines(),
              (std::vector<testing::Line>{
                  {log::Level::debug, "kelmo::conf", "conf_path=" + p},
                  {log::Level::error, "kelmo::conf",
                   R"(conf_str error: Os { code: 2, kind: NotFound, message: "No such file or directory" })"},
                  {log::Level::info, "kelmo::conf", "conf_create"},
                  {log::Level::error, "kelmo::conf",
                   "conf_read_error:" + p + " No such file or directory (os error 2)"},
                  {log::Level::info, "kelmo::conf", "conf_init"},
              }));
    EXPECT_TRUE(std::filesystem::is_regular_file(file()));
    EXPECT_EQ(content(), "");

    EXPECT_EQ(read_app_conf(), defaults);
    // The first two errors come from the first read, the third from this one.
    EXPECT_THAT(errors(), ElementsAre(StartsWith("conf_str error"), StartsWith("conf_read_error"),
                                      "error parsing AppConf: config file\"" + p +
                                          R"(", Error("EOF while parsing a value", line: 1, column: 0))"));
    EXPECT_EQ(content(), default_text);
    EXPECT_THAT(folder_entries(), ElementsAre("kelmo.conf.json"));
}

// These texts can be read as UTF-8 but do not parse: nothing at all, missing members, a byte order
// mark in front and a brace too many. In such cases the stored text is given up and the defaults
// take its place.
TEST_F(SettingsFile, UnreadableRecordsAreReplacedByDefaults) {
    const std::string bad[] = {
        "",
        "{}",
        R"({"auto_update":"silent","isinit":true,"debug":false,"cad_program":"",)"
        R"("main_close":"close","main_width":1,"main_height":1,"min_width":1})",
        "\xEF\xBB\xBF" + default_text,
        default_text + "\n}",
    };
    for (const auto& text : bad) {
        put(text);
        EXPECT_EQ(read_app_conf(), defaults) << text;
        EXPECT_EQ(content(), default_text) << text;
    }
}

TEST_F(SettingsFile, ReadLogsTheRecord) {
    put(app_conf_to_text(stored));
    EXPECT_EQ(read_app_conf(), stored);
    // The record is logged last, once it has been read, and in the debug form.
    EXPECT_EQ(log.lines().back(),
              (testing::Line{log::Level::info, "kelmo::conf",
                             "working with AppConf: " + fmt_app_conf(stored)}));
    EXPECT_THAT(errors(), IsEmpty());
}

TEST_F(SettingsFile, FurtherMemberIsReadOverAndDroppedByTheNextWrite) {
    auto text = app_conf_to_text(stored);
    // Position 1 is just behind the opening brace, so the unknown member becomes the first one and
    // the rest of the text stays valid.
    text.insert(1, R"("window": {"x": [1, 2]},)");
    put(text);
    const auto conf = read_app_conf();
    EXPECT_EQ(conf, stored);
    write_app_conf(conf);
    // AppConf has no place for the unknown member, so it cannot survive a read followed by a
    // write.
    EXPECT_EQ(content(), app_conf_to_text(stored));
}

TEST_F(SettingsFile, InvalidUtf8LeavesTheFileAlone) {
    // The byte 0xFF does not occur in valid UTF-8, so the read itself fails and the text never
    // gets as far as the parser.
    const std::string text = "{\"auto_update\": \"\xFF\"}";
    put(text);
    EXPECT_EQ(read_app_conf(), defaults);
    // Unlike a file that does not parse, one that cannot be read as text is not replaced. The
    // caller gets the defaults while the bytes stay on disk.
    EXPECT_EQ(content(), text);
    EXPECT_THAT(errors(),
                ElementsAre(R"(conf_str error: Error { kind: InvalidData, message: "stream did not contain valid UTF-8" })",
                            "conf_read_error:" + file().string() +
                                " stream did not contain valid UTF-8"));
}

TEST_F(SettingsFile, UpdateReplacesOnlyGivenMembers) {
    put(app_conf_to_text(stored));
    // Of the two keys only main_close belongs to the record. The other is dropped without an
    // error.
    update_app_conf({{"main_close", "minimizable"}, {"unknown", 5}});
    auto expected = stored;
    expected.main_close = "minimizable";
    EXPECT_EQ(content(), app_conf_to_text(expected));
    // The data is logged as it was given, unknown key included, and before anything else happens.
    EXPECT_EQ(log.lines().front(), (testing::Line{log::Level::debug, "kelmo::conf::cmd",
                                                   R"({"main_close":"minimizable","unknown":5})"}));
    EXPECT_THAT(errors(), IsEmpty());
}

TEST_F(SettingsFile, RefusedUpdatesWriteTheStoredSettingsBack) {
    struct Case {
        nlohmann::ordered_json data;
        std::string error;
    };
    // The prefix shows how far an update got. With conf_amend_patch the data was not an object,
    // with conf_amend_str the merged record could not be written as text because of its broken
    // UTF-8, and with conf_amend_parse the text did not fit the types of AppConf.
    const Case cases[] = {
        {{{"debug", "yes"}},
         R"(conf_amend_parse: invalid type: string "yes", expected a boolean at line 1 column )"},
        {{{"main_width", nullptr}}, "conf_amend_parse: invalid type: null, expected f64"},
        {{{"cad_program", "\xFF"}}, "conf_amend_str: [json.exception.type_error.316]"},
        {nlohmann::ordered_json::array({1}), "conf_amend_patch: expected a JSON object, got array"},
        {"text", "conf_amend_patch: expected a JSON object, got string"},
        {5, "conf_amend_patch: expected a JSON object, got number"},
        {nullptr, "conf_amend_patch: expected a JSON object, got null"},
    };
    for (const auto& c : cases) {
        // a file that is not in the written form shows that it is rewritten
        put(app_conf_to_text(stored) + "\n");
        update_app_conf(c.data);
        // The added line break is gone and the stored values are unchanged, so the refused update
        // ended in a write of the old record.
        EXPECT_EQ(content(), app_conf_to_text(stored)) << c.data;
        ASSERT_FALSE(errors().empty());
        // Errors add up over the loop, so the last one belongs to this case. Only its start is
        // compared, which leaves out the column and the library's own wording.
        EXPECT_THAT(errors().back(), StartsWith(c.error)) << c.data;
    }
}

// What the system answers a write to a read-only path: root meets the immutable flag.
std::string refusal() {
    return ::geteuid() == 0 ? "Operation not permitted (os error 1)" : "Permission denied (os error 13)";
}

TEST_F(SettingsFile, ReadOnlyFileFailsTwiceAndStaysUnchanged) {
    const auto text = app_conf_to_text(stored);
    put(text);
    if (!make_read_only(file())) {
        GTEST_SKIP() << "this file system cannot make a file read-only";
    }
    update_app_conf({{"debug", false}});
    // A single update logs the same refusal twice, so both entries are expected.
    EXPECT_THAT(errors(), ElementsAre("conf_write: " + refusal(), "conf_write: " + refusal()));
    EXPECT_EQ(content(), text);
    EXPECT_THAT(folder_entries(), ElementsAre("kelmo.conf.json"));
}

// No temporary file can be made there, but the file itself may still be written.
TEST_F(SettingsFile, FolderThatTakesNoNewEntriesStillGetsItsFileWritten) {
    // The file has to be there before the folder is closed, as it could not be created afterwards.
    put(app_conf_to_text(defaults));
    if (!make_read_only(folder())) {
        GTEST_SKIP() << "this file system cannot make a folder read-only";
    }
    write_app_conf(stored);
    EXPECT_THAT(errors(), IsEmpty());
    EXPECT_EQ(content(), app_conf_to_text(stored));
    EXPECT_THAT(folder_entries(), ElementsAre("kelmo.conf.json"));
}

// A write that fails half way (here: a file size limit) must leave the old settings whole.
TEST_F(SettingsFile, WriteFailingHalfWayKeepsTheOldFile) {
    const auto text = app_conf_to_text(stored);
    put(text);
    auto other = stored;
    // 400 characters take the text well past the 64 bytes allowed below, so the write breaks off
    // after it has begun.
    other.cad_program.assign(400, 'x');

    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // Going over the limit raises SIGXFSZ, which would end the test program. With the signal
    // ignored, the write call returns error 27 instead.
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Only the soft limit is lowered. The hard one stays, so the old value can be set again
    // without special rights.
    small.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    write_app_conf(other);
    ::setrlimit(RLIMIT_FSIZE, &old);
    // Limit and handler are put back before the checks, since the limit holds for any file this
    // process writes.
    std::signal(SIGXFSZ, old_handler);

    EXPECT_THAT(errors(), ElementsAre("conf_write: File too large (os error 27)",
                                      "conf_write: File too large (os error 27)"));
    // The old text is complete, so the new one cannot have been written over it in place.
    EXPECT_EQ(content(), text);
    EXPECT_THAT(folder_entries(), ElementsAre("kelmo.conf.json"));
    EXPECT_EQ(read_app_conf(), stored);
}

TEST_F(SettingsFile, LinkedFileKeepsItsLink) {
    const auto elsewhere = folder().parent_path() / "synced.json";
    // Leaves a file, and with it the folder. The file is then removed, because a link cannot be
    // created where something already exists.
    put("");
    std::filesystem::remove(file());
    std::filesystem::create_symlink(elsewhere, file());
    // The unnamed stream is closed at the end of the statement, so the text is in the file before
    // the write starts.
    std::ofstream(elsewhere) << app_conf_to_text(defaults);

    write_app_conf(stored);
    // Renaming a new file over this path would replace the link itself, so the write has to deal
    // with the file it points to.
    EXPECT_TRUE(std::filesystem::is_symlink(file()));
    EXPECT_EQ(read_app_conf(), stored);
}

TEST_F(SettingsFile, FolderInPlaceOfTheFile) {
    // Makes a folder with the name of the settings file, so that opening it fails for a reason
    // other than its absence.
    std::filesystem::create_directories(file());
    EXPECT_EQ(read_app_conf(), defaults);
    EXPECT_THAT(errors(),
                ElementsAre(R"(conf_str error: Os { code: 21, kind: IsADirectory, message: "Is a directory" })",
                            "conf_read_error:" + file().string() + " Is a directory (os error 21)"));
    // Creating the file is the answer to "not found" only, not to other errors.
    EXPECT_THAT(log.messages(), Not(::testing::Contains("conf_create")));

    write_app_conf(stored);
    // The first two entries are those of the read, checked above. The write adds its error twice.
    EXPECT_THAT(errors(), ElementsAre(::testing::_, ::testing::_,
                                      "conf_write: Is a directory (os error 21)",
                                      "conf_write: Is a directory (os error 21)"));
    EXPECT_TRUE(std::filesystem::is_directory(file()));
    EXPECT_THAT(folder_entries(), ElementsAre("kelmo.conf.json"));
}

TEST_F(SettingsFile, FolderDeletedWhileRunning) {
    write_app_conf(stored);
    // Nothing existed yet, so the write had to create the file first, and it did so without an
    // error.
    EXPECT_THAT(log.messages(), ElementsAre("conf_create"));
    std::filesystem::remove_all(folder());

    // With the folder gone the read acts as on a first start: defaults are returned and an empty
    // file appears in a new folder.
    EXPECT_EQ(read_app_conf(), defaults);
    EXPECT_EQ(content(), "");
    std::filesystem::remove_all(folder());
    // A write alone also brings the folder back, and this time the file holds the record.
    write_app_conf(stored);
    EXPECT_EQ(content(), app_conf_to_text(stored));
}

TEST_F(SettingsFile, NoRootFolderStopsTheProgram) {
    const char* home = std::getenv("HOME");
    // Copied before HOME is removed, since the pointer from getenv may not stay valid after that.
    const std::string saved_home = home ? home : "";
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("HOME");
    // An EXPECT and not an ASSERT, so a failed check still goes on to put HOME back.
    EXPECT_THROW(app_config_dir_from_embedded_conf(), framework::Failure);
    if (home) {
        ::setenv("HOME", saved_home.c_str(), 1);
    }
}

// Another process rewriting the file as fast as it can never shows a reader a partial file.
TEST_F(SettingsFile, ReaderInAnotherProcessSeesWholeFiles) {
    // Gives the reader a complete file from the start, before the other process has written
    // anything.
    write_app_conf(stored);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit, so it runs neither the rest of this test nor the parent's
    // clean-up.
    if (child == 0) {
        auto conf = stored;
        for (int i = 0; i < 200; ++i) {
            conf.main_width = i;
            // The length runs from 0 to 4800 and falls back to 0 when i reaches 97, so the file
            // both grows and shrinks. Written in place, it would at times be cut short or keep the
            // tail of a longer text.
            conf.cad_program.assign(static_cast<std::size_t>(i % 97) * 50, 'x');
            write_app_conf(conf);
        }
        ::_exit(0);
    }
    int broken = 0;
    int status = 0;
    // With WNOHANG the call returns 0 for as long as the child runs, so the reading goes on until
    // the writer has finished.
    while (::waitpid(child, &status, WNOHANG) == 0) {
        const auto text = base::read_file(file());
        if (!text || !parse_app_conf(*text)) {
            ++broken;
        }
    }
    // A writer that died early would leave little for the reader to catch, so its normal end is
    // checked too.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(broken, 0);
    EXPECT_THAT(folder_entries(), ElementsAre("kelmo.conf.json"));
}

// A writer in another process is stopped inside its write, as a loaded machine may hold one, and
// then killed there: its temporary file stays while it lives and goes with the next write after.
TEST_F(SettingsFile, TemporaryFilesOfKilledWritesGoWithTheNextWrite) {
    write_app_conf(stored);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Set after the fork, so the limit holds for the child alone and the parent can write as
        // usual.
        rlimit small{64, 64};
        ::setrlimit(RLIMIT_FSIZE, &small);
        // The signal comes in the middle of the write, and the handler stops the process there.
        // The temporary file is left half written while its owner still exists.
        std::signal(SIGXFSZ, [](int) { ::raise(SIGSTOP); });
        auto conf = stored;
        conf.cad_program.assign(1000, 'x');
        write_app_conf(conf);
        ::_exit(0);
    }
    int status = 0;
    // WUNTRACED makes the wait return when the child stops. Without it the call would wait for an
    // end that does not come.
    ASSERT_EQ(::waitpid(child, &status, WUNTRACED), child);
    ASSERT_TRUE(WIFSTOPPED(status));
    // The name carries the writer's process id: for process 4242 it starts with
    // .kelmo.conf.json.4242 and a dot.
    const auto left = StartsWith(".kelmo.conf.json." + std::to_string(child) + ".");
    // Lists the folder anew at each call, so the same helper serves before and after the child is
    // killed.
    const auto others = [&] {
        std::vector<std::string> out;
        for (const auto& name : folder_entries()) {
            if (name != "kelmo.conf.json") {
                out.push_back(name.string());
            }
        }
        return out;
    };
    // Not of this kind: left alone.
    for (const char* name : {".kelmo.conf.json.tmp", ".kelmo.conf.json.1.x.tmp", ".other.json.1.0.tmp"}) {
        // Near misses: the first lacks the numbers, the second has a letter in place of one, and
        // the third belongs to another file.
        std::ofstream(folder() / name) << "{}";
    }
    auto conf = stored;
    conf.main_width = 800.0;
    // The child is stopped but alive, so this write must leave the child's temporary file alone.
    write_app_conf(conf);
    EXPECT_THAT(others(), ::testing::UnorderedElementsAre(left, ".kelmo.conf.json.tmp", ".kelmo.conf.json.1.x.tmp",
                                                          ".other.json.1.0.tmp"));

    ::kill(child, SIGKILL);
    // A killed process keeps its id until it has been waited for, so the wait has to come before
    // the next write.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    write_app_conf(stored);
    // Only the dead writer's file is gone. The three near misses are still there.
    EXPECT_THAT(others(), ::testing::UnorderedElementsAre(".kelmo.conf.json.tmp", ".kelmo.conf.json.1.x.tmp",
                                                          ".other.json.1.0.tmp"));
    EXPECT_EQ(read_app_conf(), stored);
    EXPECT_THAT(errors(), IsEmpty());
}

TEST_F(SettingsFile, ThreadsUpdatingAndReadingNeverSeeAPartialFile) {
    // The file exists before the threads start, so none of them logs the errors of a first start.
    write_app_conf(defaults);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 10; ++i) {
                // The lengths run from 0 to 1509, the last from thread 3 in round 9, so the
                // threads keep storing texts of different sizes over one another.
                update_app_conf({{"cad_program", std::string(static_cast<std::size_t>(t * 500 + i), 'c')}});
                read_app_conf();
            }
        });
    }
    for (auto& t : threads) {
        // All threads must be done before the log is checked. Which update came last is not fixed,
        // so the final content is not compared.
        t.join();
    }
    // A partial file seen by a read or by an update would have been logged as an error, so an
    // empty list covers all forty rounds.
    EXPECT_THAT(errors(), IsEmpty());
    EXPECT_THAT(log.messages(), Not(::testing::Contains(HasSubstr("error parsing"))));
}

}  // namespace
}  // namespace kelmo::conf
