#pragma once
// A temporary XDG_CONFIG_HOME for one test, with the settings file's path and helpers to look at
// and to prepare the file.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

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
        if (immutable_) {
            set_immutable(*immutable_, false);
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

    // Makes the file unwritable even for root; false where the file system cannot.
    bool make_immutable() {
        if (!set_immutable(file(), true)) {
            return false;
        }
        immutable_ = file();
        return true;
    }

private:
    static bool set_immutable(const std::filesystem::path& path, bool on) {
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
    std::optional<std::filesystem::path> immutable_;
};

}  // namespace kelmo::conf::testing
