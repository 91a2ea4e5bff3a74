#pragma once
// Packages for the updater's tests: ZIP archives made by libzip, and signatures made by the real
// minisign tool with a key pair of the test's own, given as the updater expects them: base64 of
// the whole key and signature files.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <zip.h>

#include "child_process.hpp"

namespace framework::testing {

inline std::string base64(std::string_view bytes) {
    static constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const auto byte = [&](std::size_t k) { return k < bytes.size() ? static_cast<unsigned char>(bytes[k]) : 0u; };
        const unsigned triple = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
        out += alphabet[triple >> 18 & 63];
        out += alphabet[triple >> 12 & 63];
        out += i + 1 < bytes.size() ? alphabet[triple >> 6 & 63] : '=';
        out += i + 2 < bytes.size() ? alphabet[triple & 63] : '=';
    }
    return out;
}

inline std::string read_whole(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void write_whole(const std::filesystem::path& path, std::string_view content) {
    std::ofstream(path, std::ios::binary) << content;
}

// A ZIP archive made in memory, entries in the given order.
inline std::string make_zip(const std::vector<std::pair<std::string, std::string>>& entries) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_source_keep(target);
    zip_t* archive = zip_open_from_source(target, ZIP_TRUNCATE, &error);
    for (const auto& [name, content] : entries) {
        // libzip reads the entries only when the archive is closed, so the source must copy them.
        zip_source_t* source = zip_source_buffer_create(nullptr, 0, 0, &error);
        zip_source_begin_write(source);
        zip_source_write(source, content.data(), content.size());
        zip_source_commit_write(source);
        zip_file_add(archive, name.c_str(), source, 0);
    }
    zip_close(archive);
    zip_source_open(target);
    zip_stat_t stat;
    zip_source_stat(target, &stat);
    std::string out(stat.size, '\0');
    zip_source_read(target, out.data(), out.size());
    zip_source_close(target);
    zip_source_free(target);
    zip_error_fini(&error);
    return out;
}

class Signer {
public:
    Signer() {
        static int made = 0;
        dir_ = std::filesystem::temp_directory_path() / fmt::format("fw-signer-{}-{}", ::getpid(), made++);
        remove_tree(dir_);
        std::filesystem::create_directories(dir_);
        run(fmt::format("minisign -G -W -p {0}/key.pub -s {0}/key.sec", dir_.string()));
    }
    ~Signer() { remove_tree(dir_); }
    Signer(const Signer&) = delete;
    Signer& operator=(const Signer&) = delete;

    std::string public_key() const { return base64(read_whole(dir_ / "key.pub")); }

    // legacy: the signature over the content itself rather than over its digest.
    std::string sign(std::string_view content, bool legacy = false,
                     std::string_view trusted_comment = "kelmo test package") const {
        write_whole(dir_ / "package", content);
        std::filesystem::remove(dir_ / "package.minisig");
        run(fmt::format("minisign -S {0} -s {1}/key.sec -m {1}/package -t '{2}'", legacy ? "-l" : "",
                        dir_.string(), trusted_comment));
        return base64(read_whole(dir_ / "package.minisig"));
    }

    const std::filesystem::path& dir() const { return dir_; }

private:
    static void run(const std::string& command) {
        if (std::system((command + " > /dev/null 2>&1").c_str()) != 0) {
            throw std::runtime_error("failed: " + command);
        }
    }

    std::filesystem::path dir_;
};

}  // namespace framework::testing
