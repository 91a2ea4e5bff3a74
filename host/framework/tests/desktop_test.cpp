// Handing files to the desktop: its file manager over the session bus, and its default programs.
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include <framework/desktop.hpp>

#include "app_fixture.hpp"
#include "fake_bus_service.hpp"

namespace framework::testing {
namespace {

namespace fs = std::filesystem;

// Runs fn on a thread of its own, as the calls are made from tasks, while the loop runs here.
template <typename Fn>
auto off_the_main_thread(Fn fn) {
    auto result = std::async(std::launch::async, std::move(fn));
    pump_until([&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
               std::chrono::seconds(60));
    return result.get();
}

class Desktop : public AppFixture {};

TEST_F(Desktop, TheFileManagerIsAskedToShowTheFileSelected) {
    if (!g_getenv("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "no session bus (run under dbus-run-session)";
    FakeFileManager files;
    ASSERT_TRUE(pump_until([&] { return files.owned(); }));
    const fs::path file = home_ / "a b" / "图纸 1.dxf";

    auto shown = off_the_main_thread([&] { return show_in_file_manager(file); });
    ASSERT_TRUE(shown) << shown.error().message;
    const std::string uri = "file://" + home_.string() + "/a%20b/%E5%9B%BE%E7%BA%B8%201.dxf";
    EXPECT_EQ(files.shown, (std::vector<std::vector<std::string>>{{uri}}));
    EXPECT_NE(shown->find(uri), std::string::npos) << *shown;

    // A file manager that answers with an error has not shown the file.
    files.refusing = true;
    EXPECT_FALSE(off_the_main_thread([&] { return show_in_file_manager(file); }));
    EXPECT_EQ(files.shown.size(), 2u);
}

TEST_F(Desktop, WithoutAFileManagerOnTheBusShowingFails) {
    const char* bus = g_getenv("DBUS_SESSION_BUS_ADDRESS");
    const std::string before = bus ? bus : "";
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (home_ / "no-bus").string()).c_str(), 1);
    EXPECT_FALSE(off_the_main_thread([&] { return show_in_file_manager(home_ / "x.txt"); }));
    if (bus) setenv("DBUS_SESSION_BUS_ADDRESS", before.c_str(), 1);
    else unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

// The desktop's default program for folders, as a desktop entry names it: it records its argument.
TEST_F(Desktop, AFolderOpensInTheDefaultProgramForFolders) {
    const fs::path recorder = home_ / "bin" / "open-folder";
    fs::create_directories(recorder.parent_path());
    std::ofstream(recorder) << "#!/bin/sh\nprintf '%s' \"$1\" > \"$0.part\"\nmv \"$0.part\" \"$0.called\"\n";
    fs::permissions(recorder, fs::perms::owner_all);
    fs::create_directories(home_ / "data" / "applications");
    std::ofstream(home_ / "data" / "applications" / "fw-test-folders.desktop")
        << "[Desktop Entry]\nType=Application\nName=Folders\nExec=" << recorder.string()
        << " %f\nMimeType=inode/directory;\n";
    fs::create_directories(home_ / "config");
    std::ofstream(home_ / "config" / "mimeapps.list") << "[Default Applications]\ninode/directory=fw-test-folders.desktop\n";
    const fs::path folder = home_ / "下载 files";
    fs::create_directories(folder);

    auto opened = off_the_main_thread([&] { return open_with_default_program(folder); });
    ASSERT_TRUE(opened) << opened.error().message;
    EXPECT_NE(opened->find("fw-test-folders.desktop"), std::string::npos) << *opened;
    const fs::path called = recorder.string() + ".called";
    ASSERT_TRUE(pump_until([&] { return fs::exists(called); }));
    std::ifstream in(called);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), folder.string());
}

}  // namespace
}  // namespace framework::testing
