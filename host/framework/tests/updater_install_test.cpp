// The install of an offer: a package served by a local HTTP server, signed by the real minisign,
// and installers that record what they were started with. A started installer ends the process,
// so those cases run in a child process of their own.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "http_server.hpp"
#include "updater/events.hpp"
#include "updater/http_fetch.hpp"
#include "updater/install.hpp"
#include "updater_packages.hpp"

namespace framework::updater {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using namespace std::literals;

const std::string recording_script = "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > \"$RECORD.part\"\nmv \"$RECORD.part\" \"$RECORD\"\n";

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (auto end = text.find('\n'); end != std::string::npos; end = text.find('\n', start = end + 1)) {
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The child process that runs a test again finds its parent's folder through the environment.
class UpdaterInstall : public ::testing::Test {
protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        if (const char* inherited = std::getenv("RECORD"); inherited && ::testing::internal::InDeathTestChild()) {
            root_ = fs::path(inherited).parent_path();
        } else {
            root_ = fs::temp_directory_path() / fmt::format("fw-install-{}", ::getpid());
            testing::remove_tree(root_);
        }
        fs::create_directories(root_ / "tmp");
        fs::create_directories(root_ / "bin");
        setenv("TMPDIR", (root_ / "tmp").c_str(), 1);
        setenv("RECORD", record().c_str(), 1);
        path_before_ = std::getenv("PATH");
        setenv("PATH", ((root_ / "bin").string() + ":" + path_before_).c_str(), 1);
        config_.public_key = signer_.public_key();
        config_.install_mode = "basicUi";
    }
    void TearDown() override {
        setenv("PATH", path_before_.c_str(), 1);
        unsetenv("TMPDIR");
        unsetenv("RECORD");
        if (!::testing::internal::InDeathTestChild()) {
            testing::remove_tree(root_);
        }
    }

    fs::path record() const { return root_ / "record"; }
    void put_program(const std::string& name, const std::string& script) const {
        testing::write_whole(root_ / "bin" / name, script);
        fs::permissions(root_ / "bin" / name, fs::perms::owner_all);
    }
    UpdateOffer serve(const std::string& content, bool sign = true) {
        server_.route("/package", content, "application/octet-stream");
        return {.available = true, .version = "1.3.0", .current_version = "1.2.7",
                .download_url = server_.url("127.0.0.1", "/package"),
                .signature = sign ? signer_.sign(content) : signer_.sign("something else")};
    }
    std::string install(const UpdateOffer& offer) {
        return install_update(offer, config_, [&](std::string_view event, const json& payload) {
                   events_.push_back({{"event", event}, {"payload", payload}});
               }).message;
    }
    std::vector<std::string> statuses() const {
        std::vector<std::string> out;
        for (const auto& e : events_) {
            if (e["event"] == status_event) out.push_back(e["payload"]["status"]);
        }
        return out;
    }
    // What the started installer recorded: its own path, then its arguments. It outlives the
    // process that started it, so nothing but the record tells when it is done.
    std::vector<std::string> recorded() const {
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (!fs::exists(record()) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(10ms);
        }
        return lines_of(testing::read_whole(record()));
    }

    fs::path root_;
    std::string path_before_;
    testing::Signer signer_;
    testing::HttpServer server_;
    UpdaterConfig config_;
    std::vector<json> events_;
};

TEST_F(UpdaterInstall, ARefusedDownloadFailsWithItsStatus) {
    auto offer = serve("MZ");
    offer.download_url = server_.url("127.0.0.1", "/gone");
    EXPECT_EQ(install(offer), "Network error: Download request failed with status: 404 Not Found");
    EXPECT_THAT(statuses(), ElementsAre("PENDING"));
    server_.respond("/odd", "HTTP/1.1 599 Whatever\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    offer.download_url = server_.url("127.0.0.1", "/odd");
    EXPECT_EQ(install(offer), "Network error: Download request failed with status: 599 <unknown status code>");
    offer.download_url = "http://127.0.0.1:1/package";
    EXPECT_THAT(install(offer), HasSubstr("Updater API error: "));
}

TEST_F(UpdaterInstall, TheDownloadAsksForBytesAndFollowsFiveRedirects) {
    auto offer = serve("MZ", false);
    for (int i = 0; i < 6; ++i) {
        server_.redirect(fmt::format("/r{}", i), i == 5 ? "/package" : fmt::format("/r{}", i + 1));
    }
    offer.download_url = server_.url("127.0.0.1", "/r1");
    EXPECT_EQ(install(offer), "Verify signature error: the signature does not match the content");
    const auto head = server_.requests().back();
    EXPECT_NE(head.find("\r\nAccept: application/octet-stream\r\n"), std::string::npos) << head;
    EXPECT_NE(head.find(fmt::format("\r\nUser-Agent: {}\r\n", user_agent)), std::string::npos) << head;

    offer.download_url = server_.url("127.0.0.1", "/r0");
    EXPECT_THAT(install(offer), HasSubstr("Updater API error: "));
}

TEST_F(UpdaterInstall, TheDownloadIsReportedPieceByPiece) {
    std::string content = "MZ";
    content.resize(3 << 20, 'x');
    auto offer = serve(content, false);
    EXPECT_EQ(install(offer), "Verify signature error: the signature does not match the content");
    EXPECT_THAT(statuses(), ElementsAre("PENDING", "DOWNLOADED"));
    std::size_t total = 0;
    for (const auto& e : events_) {
        if (e["event"] == progress_event) {
            EXPECT_EQ(e["payload"]["contentLength"], content.size());
            total += e["payload"]["chunkLength"].get<std::size_t>();
        }
    }
    EXPECT_EQ(total, content.size());
    EXPECT_GT(events_.size(), 4u);
}

TEST_F(UpdaterInstall, AnUnusablePackageIsRefusedAfterItsSignature) {
    EXPECT_EQ(install(serve("<html>a page, not a package</html>")), "invalid updater binary format");
    EXPECT_EQ(install(serve(testing::make_zip({{"SETUP.EXE", "MZ"}}))), "invalid updater binary format");
    EXPECT_FALSE(fs::exists(record()));
}

TEST_F(UpdaterInstall, AnNsisInstallerStartsWithTheUpdateSwitchesAndTheProcessEnds) {
    auto offer = serve(testing::make_zip({{"kelmo_1.3.0_x64-setup.exe", recording_script}}));
    EXPECT_EXIT(install(offer), ::testing::ExitedWithCode(0), "");
    auto args = recorded();
    ASSERT_GT(args.size(), 3u);
    EXPECT_EQ(fs::path(args[0]).filename(), "kelmo_1.3.0_x64-setup.exe");
    EXPECT_EQ(fs::path(args[0]).parent_path().parent_path(), root_ / "tmp");
    EXPECT_EQ(args[1], "/UPDATE");
    EXPECT_EQ(args[2], "/ARGS");
    // Then the arguments the child process was started with, unchanged.
    EXPECT_THAT(std::vector(args.begin() + 3, args.end()),
                ::testing::Contains(::testing::StartsWith("--gtest_internal_run_death_test=")));
}

TEST_F(UpdaterInstall, AnMsiPackageGoesToMsiexec) {
    put_program("msiexec", recording_script);
    auto offer = serve("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1 package"s);
    EXPECT_EXIT(install(offer), ::testing::ExitedWithCode(0), "");
    auto args = recorded();
    ASSERT_GE(args.size(), 7u);
    EXPECT_EQ(args[1], "/i");
    EXPECT_THAT(args[2], ::testing::MatchesRegex("\"" + (root_ / "tmp").string() + "/\\.tmp.{6}/\\.tmp.{6}\\.msi\""));
    EXPECT_THAT(std::vector(args.begin() + 3, args.begin() + 6), ElementsAre("/qb+", "/promptrestart", "AUTOLAUNCHAPP=True"));
    EXPECT_THAT(args[6], ::testing::StartsWith("LAUNCHAPPARGS=\""));
}

TEST_F(UpdaterInstall, AnElevatedTaskThatWillNotRunLeavesTheMovedPackageToMsiexec) {
    put_program("msiexec", recording_script);
    put_program("schtasks", "#!/bin/sh\necho \"$@\" >> \"$RECORD.tasks\"\n[ \"$1\" = /QUERY ]\n");
    auto offer = serve("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1 package"s);
    offer.with_elevated_task = true;
    EXPECT_EXIT(install(offer), ::testing::ExitedWithCode(0), "");
    auto args = recorded();
    ASSERT_GE(args.size(), 3u);
    EXPECT_EQ(args[2], "\"" + (root_ / "tmp" / "framework_tests.msi").string() + "\"");
    EXPECT_TRUE(fs::exists(root_ / "tmp" / "framework_tests.msi"));
    EXPECT_EQ(testing::read_whole(root_ / "record.tasks"),
              "/QUERY /TN Update framework_tests - Skip UAC\n/RUN /TN Update framework_tests - Skip UAC\n");
}

TEST_F(UpdaterInstall, AnElevatedTaskThatRunsEndsTheProcessWithoutMsiexec) {
    put_program("msiexec", recording_script);
    put_program("schtasks", "#!/bin/sh\necho \"$@\" >> \"$RECORD.tasks\"\n");
    auto offer = serve("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1 package"s);
    offer.with_elevated_task = true;
    EXPECT_EXIT(install(offer), ::testing::ExitedWithCode(0), "");
    EXPECT_TRUE(fs::exists(root_ / "tmp" / "framework_tests.msi"));
    EXPECT_EQ(testing::read_whole(root_ / "record.tasks"),
              "/QUERY /TN Update framework_tests - Skip UAC\n/RUN /TN Update framework_tests - Skip UAC\n");
    EXPECT_FALSE(fs::exists(record()));
}

TEST_F(UpdaterInstall, WithoutAnElevatedTaskMsiexecStartsAtOnce) {
    put_program("msiexec", recording_script);
    put_program("schtasks", "#!/bin/sh\nexit 1\n");
    auto offer = serve("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1 package"s);
    offer.with_elevated_task = true;
    EXPECT_EXIT(install(offer), ::testing::ExitedWithCode(0), "");
    auto args = recorded();
    ASSERT_GE(args.size(), 3u);
    EXPECT_THAT(args[2], HasSubstr("/.tmp"));
    EXPECT_FALSE(fs::exists(root_ / "tmp" / "framework_tests.msi"));
}

TEST_F(UpdaterInstall, AnInstallerThatCannotStartFails) {
    auto offer = serve("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"s);
    setenv("PATH", (root_ / "bin").c_str(), 1);  // no msiexec to be found
    EXPECT_THAT(install(offer), ::testing::MatchesRegex("`.+`"));
}

}  // namespace
}  // namespace framework::updater
