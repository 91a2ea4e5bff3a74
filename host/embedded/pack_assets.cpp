// Build tool: compresses every file of the web application's build output into one Brotli stream
// each and writes the sources that link them into the program: an assembler file that includes
// the streams with .incbin and a C++ table of framework::AssetEntry sorted by key, which gives
// each stream's compressed and decoded sizes.
//
//   kelmo_pack_assets <build output folder> <folder for the generated files>

#include <brotli/encode.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <expected>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// One file on its way through the tool: list_assets fills key, source and stream, then pack fills
// the sizes or the error. An empty error means success.
struct Asset {
    std::string key;  // "/" and the path inside the build output
    fs::path source;
    fs::path stream;  // the compressed file that the assembler includes
    std::size_t size = 0;           // compressed
    std::size_t unpacked_size = 0;  // the file's own
    std::string error;
};

std::expected<std::string, std::string> read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::unexpected("cannot read " + path.string());
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool write_file(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Flushing before the state is tested makes a failed write, such as on a full disk, show up in
    // the result.
    return static_cast<bool>(out.flush());
}

std::expected<std::string, std::string> compress(std::string_view input) {
    // The size goes in as the buffer's capacity and comes back as the length written, so the
    // worst-case buffer is cut down afterwards. A bound of 0 means that the input is too large for
    // one to be given.
    std::size_t size = BrotliEncoderMaxCompressedSize(input.size());
    if (size == 0) return std::unexpected(std::string("too large to compress"));
    std::string output(size, '\0');
    if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                               input.size(), reinterpret_cast<const uint8_t*>(input.data()), &size,
                               reinterpret_cast<uint8_t*>(output.data()))) {
        return std::unexpected(std::string("compression failed"));
    }
    output.resize(size);
    return output;
}

std::expected<std::vector<Asset>, std::string> list_assets(const fs::path& root,
                                                           const fs::path& stream_dir) {
    std::error_code ec;
    std::vector<Asset> assets;
    // These overloads set ec instead of throwing. An error ends the loop, so ec is looked at again
    // behind it.
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
        if (!it->is_regular_file()) continue;
        // With the root /w/dist, the file /w/dist/js/app.js gets the key "/js/app.js".
        assets.push_back({.key = "/" + it->path().lexically_relative(root).generic_string(),
                          .source = it->path()});
    }
    if (ec) return std::unexpected("cannot list " + root.string() + ": " + ec.message());
    if (assets.empty()) return std::unexpected(root.string() + " holds no files");
    // Directory order is unspecified. Sorting comes before the numbering, so that index i means
    // the same asset in the stream's name, its symbol and its table row.
    std::ranges::sort(assets, {}, &Asset::key);
    for (std::size_t i = 0; i < assets.size(); ++i) {
        assets[i].stream = stream_dir / (std::to_string(i) + ".br");
    }
    return assets;
}

// Runs on a worker thread and changes only its own asset, so it needs no lock. A failure is kept
// in the asset for main to find.
void pack(Asset& asset) {
    auto bytes = read_file(asset.source);
    if (!bytes) {
        asset.error = bytes.error();
        return;
    }
    auto packed = compress(*bytes);
    if (!packed) {
        asset.error = asset.source.string() + ": " + packed.error();
        return;
    }
    asset.size = packed->size();
    asset.unpacked_size = bytes->size();
    if (!write_file(asset.stream, *packed)) asset.error = "cannot write " + asset.stream.string();
}

// Quality 11 is slow; the files are independent, so they are packed side by side.
void pack_all(std::vector<Asset>& assets) {
    // Each index is handed out once, whichever worker asks. With 3 files, the worker that draws 3
    // or more stops.
    std::atomic<std::size_t> next{0};
    auto worker = [&] {
        for (std::size_t i = next++; i < assets.size(); i = next++) pack(assets[i]);
    };
    // hardware_concurrency may be 0, hence the minimum of one. The threads join when the vector is
    // destroyed, which happens before next and worker go, as it is declared after them.
    std::vector<std::jthread> workers(std::max(1u, std::thread::hardware_concurrency()));
    for (auto& w : workers) w = std::jthread(worker);
}

// A string literal that C++ and the GNU assembler both read back as the same bytes.
std::string literal(std::string_view text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\' || c < 0x20 || c >= 0x7f) {
            // An escape has exactly three digits, so a digit that follows is not read as part of
            // it: a line feed and then "1" become \0121. Five chars hold the backslash, the digits
            // and the terminator.
            char octal[5];
            std::snprintf(octal, sizeof octal, "\\%03o", c);
            out += octal;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// Both generated files take their names from here; they link only while these agree.
std::string symbol(std::size_t index) { return "kelmo_asset_" + std::to_string(index); }

// The stream paths are absolute, because main makes the folder absolute, so the assembler may run
// from any directory. The closing section marks the object as needing no executable stack.
std::string assembler_text(const std::vector<Asset>& assets) {
    std::string text = "    .section .rodata\n";
    for (std::size_t i = 0; i < assets.size(); ++i) {
        const std::string name = symbol(i);
        text += "    .global " + name + "\n    .type " + name + ", @object\n    .balign 8\n" +
                name + ":\n    .incbin " + literal(assets[i].stream.string()) + "\n";
    }
    return text + "    .section .note.GNU-stack,\"\",@progbits\n";
}

// The arrays are declared with C linkage so that their names match the assembler's labels. They
// have no length in C++, so the compressed size in each row is what bounds a stream.
std::string table_text(const std::vector<Asset>& assets) {
    std::string text = "// Generated by kelmo_pack_assets.\n#include \"embedded.hpp\"\n\nextern \"C\" {\n";
    for (std::size_t i = 0; i < assets.size(); ++i) {
        text += "extern const unsigned char " + symbol(i) + "[];\n";
    }
    text += "}\n\nnamespace kelmo::embedded {\n\nnamespace {\n\n"
            "constexpr framework::AssetEntry entries[] = {\n";
    for (std::size_t i = 0; i < assets.size(); ++i) {
        text += "    {" + literal(assets[i].key) + ", " + symbol(i) + ", " +
                std::to_string(assets[i].size) + ", " + std::to_string(assets[i].unpacked_size) + "},\n";
    }
    return text + "};\n\n}  // namespace\n\n"
                  "std::span<const framework::AssetEntry> assets() { return entries; }\n\n"
                  "}  // namespace kelmo::embedded\n";
}

int fail(const std::string& message) {
    std::fprintf(stderr, "kelmo_pack_assets: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return fail("usage: kelmo_pack_assets <build output folder> <output folder>");
    const fs::path root = argv[1];
    const fs::path out = argv[2];
    const fs::path stream_dir = out / "streams";

    std::error_code ec;
    // Clears out the streams of an earlier run, whose numbering may differ. The check below sees
    // the result of create_directories, which sets ec anew.
    fs::remove_all(stream_dir, ec);
    fs::create_directories(stream_dir, ec);
    if (ec) return fail("cannot create " + stream_dir.string() + ": " + ec.message());

    auto assets = list_assets(fs::absolute(root), fs::absolute(stream_dir));
    if (!assets) return fail(assets.error());
    pack_all(*assets);
    // The first failure in key order ends the tool before either generated source is written.
    for (const auto& asset : *assets) {
        if (!asset.error.empty()) return fail(asset.error);
    }
    if (!write_file(out / "assets.S", assembler_text(*assets)) ||
        !write_file(out / "asset_table.cpp", table_text(*assets))) {
        return fail("cannot write the generated sources in " + out.string());
    }
    return 0;
}
