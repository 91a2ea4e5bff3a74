// The downloaded package on disk: what is recognised, where it lands and which file is started.

#include <filesystem>

#include <gtest/gtest.h>

#include "updater/package.hpp"
#include "updater_packages.hpp"

namespace framework::updater {
namespace {

namespace fs = std::filesystem;
using namespace std::literals;

const std::string msi_magic = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"s;

class UpdaterPackage : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("fw-package-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    void TearDown() override { fs::remove_all(root_); }

    fs::path root_;
};

TEST_F(UpdaterPackage, RecognisesContentByItsFirstBytes) {
    struct Case {
        std::string content;
        ContentKind kind;
    };
    const Case cases[] = {
        {"PK\x03\x04rest"s, ContentKind::zip},   {"PK\x05\x06rest"s, ContentKind::zip},
        {"PK\x07\x08rest"s, ContentKind::zip},   {"PK00PK\x03\x04rest"s, ContentKind::zip},
        {"MZ\x90\x00"s, ContentKind::exe},       {msi_magic + "rest", ContentKind::msi},
        {"PK\x03"s, ContentKind::unknown},       {"\xD0\xCF\x11\xE0"s, ContentKind::unknown},
        {"#!/bin/sh\n"s, ContentKind::unknown},  {"", ContentKind::unknown},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(recognise(c.content), c.kind) << c.content;
    }
}

TEST_F(UpdaterPackage, BareInstallersGetRandomTmpNamesInANewFolder) {
    auto exe = put_on_disk("MZ installer", root_);
    auto msi = put_on_disk(msi_magic + " package", root_);
    ASSERT_TRUE(exe.has_value()) << exe.error().message;
    ASSERT_TRUE(msi.has_value()) << msi.error().message;
    EXPECT_NE(exe->folder, msi->folder);
    for (const auto& [package, kind, extension] :
         {std::tuple{*exe, InstallerKind::nsis, ".exe"}, std::tuple{*msi, InstallerKind::msi, ".msi"}}) {
        EXPECT_EQ(package.folder.parent_path(), root_);
        EXPECT_TRUE(package.folder.filename().string().starts_with(".tmp"));
        EXPECT_EQ(package.folder.filename().string().size(), 10u);
        EXPECT_EQ(package.installer.parent_path(), package.folder);
        EXPECT_TRUE(package.installer.filename().string().starts_with(".tmp"));
        EXPECT_EQ(package.installer.extension(), extension);
        EXPECT_EQ(package.kind, kind);
    }
    EXPECT_EQ(testing::read_whole(exe->installer), "MZ installer");
}

TEST_F(UpdaterPackage, ArchivesAreExtractedAndTheirInstallerFound) {
    auto package = put_on_disk(testing::make_zip({{"readme.txt", "read me"}, {"docs/guide.exe", "not top level"},
                                         {"kelmo_1.3.0_x64-setup.exe", "MZ setup"}}),
                               root_);
    ASSERT_TRUE(package.has_value()) << package.error().message;
    EXPECT_EQ(package->installer, package->folder / "kelmo_1.3.0_x64-setup.exe");
    EXPECT_EQ(package->kind, InstallerKind::nsis);
    EXPECT_EQ(testing::read_whole(package->folder / "readme.txt"), "read me");
    EXPECT_EQ(testing::read_whole(package->folder / "docs" / "guide.exe"), "not top level");

    auto msi = put_on_disk(testing::make_zip({{"kelmo_1.3.0_x64_zh-CN.msi", msi_magic}}), root_);
    ASSERT_TRUE(msi.has_value()) << msi.error().message;
    EXPECT_EQ(msi->kind, InstallerKind::msi);
}

TEST_F(UpdaterPackage, BothKindsInOneArchiveStartTheOneListedFirst) {
    auto package = put_on_disk(testing::make_zip({{"a.exe", "MZ"}, {"b.msi", msi_magic}}), root_);
    ASSERT_TRUE(package.has_value()) << package.error().message;
    const auto first = fs::directory_iterator(package->folder)->path();
    EXPECT_EQ(package->installer, first);
}

TEST_F(UpdaterPackage, UnusablePackagesFail) {
    EXPECT_EQ(put_on_disk(testing::make_zip({{"SETUP.EXE", "MZ"}, {"setup.Msi", msi_magic}}), root_).error().message,
              "invalid updater binary format");
    EXPECT_EQ(put_on_disk("<html>not found</html>", root_).error().message, "invalid updater binary format");
    EXPECT_TRUE(put_on_disk("PK\x03\x04 broken archive"s, root_).error().message.starts_with("Updater API error: "));
    auto escaping = put_on_disk(testing::make_zip({{"../outside.exe", "MZ"}}), root_);
    ASSERT_FALSE(escaping.has_value());
    EXPECT_TRUE(escaping.error().message.starts_with("Updater API error: ")) << escaping.error().message;
    EXPECT_FALSE(fs::exists(root_ / "outside.exe"));
    EXPECT_TRUE(put_on_disk("MZ", root_ / "missing").error().message.starts_with("`")) << "a folder that cannot be made";
}

}  // namespace
}  // namespace framework::updater
