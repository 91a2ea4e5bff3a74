#pragma once
// Signatures made by the real minisign tool with a key pair of the test's own, given as the
// updater expects them: base64 of the whole key and signature files.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <fmt/format.h>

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

class Signer {
public:
    Signer() {
        static int made = 0;
        dir_ = std::filesystem::temp_directory_path() / fmt::format("fw-signer-{}-{}", ::getpid(), made++);
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        run(fmt::format("minisign -G -W -p {0}/key.pub -s {0}/key.sec", dir_.string()));
    }
    ~Signer() { std::filesystem::remove_all(dir_); }
    Signer(const Signer&) = delete;
    Signer& operator=(const Signer&) = delete;

    std::string public_key() const { return base64(read_whole(dir_ / "key.pub")); }

    // legacy: the signature over the content itself rather than over its digest.
    std::string sign(std::string_view content, bool legacy = false) const {
        write_whole(dir_ / "package", content);
        std::filesystem::remove(dir_ / "package.minisig");
        run(fmt::format("minisign -S {0} -s {1}/key.sec -m {1}/package -t 'kelmo test package'", legacy ? "-l" : "",
                        dir_.string()));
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
