#include "updater/package.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <memory>
#include <optional>
#include <random>
#include <system_error>

#include "updater/texts.hpp"
#include "updater/zip_library.hpp"

namespace framework::updater {
namespace {

namespace fs = std::filesystem;

std::string random_name(std::string_view prefix, std::string_view suffix) {
    static constexpr std::string_view alphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::string name(prefix);
    for (int i = 0; i < 6; ++i) {
        name += alphabet[pick(random)];
    }
    return name + std::string(suffix);
}

std::string errno_text(int error) { return std::generic_category().message(error); }

// A fresh name each time, never one that is there already.
std::expected<fs::path, Error> create_folder(const fs::path& root) {
    for (;;) {
        fs::path folder = root / random_name(".tmp", "");
        if (::mkdir(folder.c_str(), 0700) == 0) {
            return folder;
        }
        if (errno != EEXIST) {
            return std::unexpected(system_error(errno_text(errno)));
        }
    }
}

std::expected<void, Error> write_new_file(const fs::path& path, std::string_view content) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        return std::unexpected(system_error(errno_text(errno)));
    }
    for (std::size_t written = 0; written < content.size();) {
        const auto n = ::write(fd, content.data() + written, content.size() - written);
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            return std::unexpected(system_error(errno_text(error)));
        }
        written += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0) {
        return std::unexpected(system_error(errno_text(errno)));
    }
    return {};
}

std::expected<fs::path, Error> write_random_file(const fs::path& folder, std::string_view content,
                                                       std::string_view suffix) {
    for (;;) {
        fs::path file = folder / random_name(".tmp", suffix);
        if (fs::exists(file)) {
            continue;
        }
        if (auto written = write_new_file(file, content); !written) {
            return std::unexpected(written.error());
        }
        return file;
    }
}

const ZipLibrary& lib() { return *zip_library(); }

struct ArchiveCloser {
    void operator()(zip_t* archive) const { lib().discard(archive); }
};
struct EntryCloser {
    void operator()(zip_file_t* entry) const { lib().fclose(entry); }
};

// An entry may not reach out of the folder it is extracted into.
bool stays_inside(const fs::path& name) {
    if (name.empty() || name.is_absolute()) {
        return false;
    }
    for (const auto& part : name) {
        if (part == "..") {
            return false;
        }
    }
    return true;
}

std::expected<void, Error> extract_entry(zip_t* archive, zip_uint64_t index, const fs::path& folder) {
    const char* raw = lib().get_name(archive, index, ZIP_FL_ENC_GUESS);
    if (raw == nullptr) {
        return std::unexpected(api_error(lib().strerror(archive)));
    }
    const std::string name = raw;
    if (!stays_inside(name)) {
        return std::unexpected(api_error(fmt::format("the entry `{}` lies outside the archive's folder", name)));
    }
    const fs::path target = folder / fs::path(name).lexically_normal();
    std::error_code ec;
    if (name.ends_with('/')) {
        fs::create_directories(target, ec);
        return ec ? std::expected<void, Error>(std::unexpected(system_error(ec.message())))
                  : std::expected<void, Error>();
    }
    fs::create_directories(target.parent_path(), ec);
    if (ec) {
        return std::unexpected(system_error(ec.message()));
    }
    std::unique_ptr<zip_file_t, EntryCloser> entry(lib().fopen_index(archive, index, 0));
    if (!entry) {
        return std::unexpected(api_error(lib().strerror(archive)));
    }
    std::string content;
    std::array<char, 1 << 16> buffer;
    for (;;) {
        const auto n = lib().fread(entry.get(), buffer.data(), buffer.size());
        if (n < 0) {
            return std::unexpected(api_error(lib().file_strerror(entry.get())));
        }
        if (n == 0) {
            break;
        }
        content.append(buffer.data(), static_cast<std::size_t>(n));
    }
    return write_new_file(target, content);
}

std::expected<void, Error> extract(std::string_view content, const fs::path& folder) {
    if (const auto& zip = zip_library(); !zip) {
        return std::unexpected(api_error(zip.error().message));
    }
    zip_error_t error;
    lib().error_init(&error);
    zip_source_t* source = lib().source_buffer_create(content.data(), content.size(), 0, &error);
    zip_t* opened = source ? lib().open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    if (opened == nullptr) {
        std::string description = lib().error_strerror(&error);
        if (source) {
            lib().source_free(source);
        }
        lib().error_fini(&error);
        return std::unexpected(api_error(description));
    }
    lib().error_fini(&error);
    std::unique_ptr<zip_t, ArchiveCloser> archive(opened);
    const auto count = lib().get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        if (auto done = extract_entry(archive.get(), static_cast<zip_uint64_t>(i), folder); !done) {
            return done;
        }
    }
    return {};
}

// The first top-level entry, in the order the system lists them, named *.exe or *.msi exactly.
std::expected<std::optional<Package>, Error> find_installer(const fs::path& folder) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const auto extension = it->path().extension();
        if (extension == ".exe" || extension == ".msi") {
            return Package{folder, it->path(), extension == ".exe" ? InstallerKind::nsis : InstallerKind::msi};
        }
    }
    if (ec) {
        return std::unexpected(system_error(ec.message()));
    }
    return std::nullopt;
}

}  // namespace

ContentKind recognise(std::string_view content) {
    using namespace std::literals;
    for (auto zip_start : {"PK\x03\x04"sv, "PK\x05\x06"sv, "PK\x07\x08"sv, "PK00PK\x03\x04"sv}) {
        if (content.starts_with(zip_start)) {
            return ContentKind::zip;
        }
    }
    if (content.starts_with("MZ")) {
        return ContentKind::exe;
    }
    if (content.starts_with("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"sv)) {
        return ContentKind::msi;
    }
    return ContentKind::unknown;
}

std::expected<Package, Error> put_on_disk(std::string_view content, const fs::path& temp_root) {
    auto folder = create_folder(temp_root);
    if (!folder) {
        return std::unexpected(folder.error());
    }
    switch (recognise(content)) {
    case ContentKind::zip: {
        if (auto extracted = extract(content, *folder); !extracted) {
            return std::unexpected(extracted.error());
        }
        auto found = find_installer(*folder);
        if (!found) {
            return std::unexpected(found.error());
        }
        if (*found) {
            return **found;
        }
        return std::unexpected(invalid_package());
    }
    case ContentKind::exe:
    case ContentKind::msi: {
        const bool exe = recognise(content) == ContentKind::exe;
        auto file = write_random_file(*folder, content, exe ? ".exe" : ".msi");
        if (!file) {
            return std::unexpected(file.error());
        }
        return Package{*folder, *file, exe ? InstallerKind::nsis : InstallerKind::msi};
    }
    case ContentKind::unknown:
        break;
    }
    return std::unexpected(invalid_package());
}

}  // namespace framework::updater
