#pragma once
// A temporary XDG_CONFIG_HOME for one test, with the settings file's path and helpers to look at
// and to prepare the file.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace kelmo::conf::testing {

class SettingsHome : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/kelmo-conf-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        home_ = pattern;
        if (const char* old = std::getenv("XDG_CONFIG_HOME")) {
            saved_ = old;
        }
        ::setenv("XDG_CONFIG_HOME", home_.c_str(), 1);
    }

    void TearDown() override {
        for (const auto& path : read_only_) {
            set_read_only(path, false);
        }
        if (saved_) {
            ::setenv("XDG_CONFIG_HOME", saved_->c_str(), 1);
        } else {
            ::unsetenv("XDG_CONFIG_HOME");
        }
        std::filesystem::remove_all(home_);
    }

    std::filesystem::path folder() const { return home_ / "com.draventhal.kelmo"; }
    std::filesystem::path file() const { return folder() / "kelmo.conf.json"; }

    void put(std::string_view text) const {
        std::filesystem::create_directories(folder());
        std::ofstream(file(), std::ios::binary) << text;
    }

    std::string content() const {
        std::ifstream in(file(), std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }

    // Makes a file unwritable, or a folder refuse new entries, for this user (root included);
    // false where the file system cannot.
    bool make_read_only(const std::filesystem::path& path) {
        if (!set_read_only(path, true)) {
            return false;
        }
        read_only_.push_back(path);
        return true;
    }

private:
    // Root ignores permission bits, so for root the file system's immutable flag does it.
    static bool set_read_only(const std::filesystem::path& path, bool on) {
        if (::geteuid() != 0) {
            std::error_code ec;
            std::filesystem::permissions(path, std::filesystem::perms::owner_write,
                                         on ? std::filesystem::perm_options::remove
                                            : std::filesystem::perm_options::add,
                                         ec);
            return !ec;
        }
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            return false;
        }
        int flags = 0;
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        return ok;
    }

    std::filesystem::path home_;
    std::optional<std::string> saved_;
    std::vector<std::filesystem::path> read_only_;
};

}  // namespace kelmo::conf::testing
