#include "updater/signature.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include <fmt/format.h>
#include <sodium.h>

#include "utf8.hpp"

namespace framework::updater {
namespace {

using Bytes = std::vector<unsigned char>;

constexpr std::size_t key_id_size = 8;
constexpr std::size_t public_key_size = crypto_sign_PUBLICKEYBYTES;
constexpr std::size_t signature_size = crypto_sign_BYTES;

std::optional<Bytes> from_base64(std::string_view text) {
    Bytes out(text.size() / 4 * 3 + 3);
    std::size_t length = 0;
    const char* end = nullptr;
    if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length, &end,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size()) {
        return std::nullopt;
    }
    out.resize(length);
    return out;
}

// Only the line ending goes: blanks at the end of a trusted comment are signed with it.
std::string_view without_line_end(std::string_view line) {
    if (line.ends_with('\r')) {
        line.remove_suffix(1);
    }
    return line;
}

std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const auto end = text.find('\n');
        lines.push_back(without_line_end(text.substr(0, end)));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    return lines;
}

struct PublicKey {
    std::array<unsigned char, key_id_size> id;
    std::array<unsigned char, public_key_size> key;
};

struct Signature {
    bool prehashed = false;
    std::array<unsigned char, key_id_size> key_id;
    std::array<unsigned char, signature_size> signature;
    std::string trusted_comment;
    std::array<unsigned char, signature_size> global_signature;
};

constexpr std::string_view untrusted_prefix = "untrusted comment: ";
constexpr std::string_view trusted_prefix = "trusted comment: ";

std::expected<PublicKey, Error> decode_public_key(std::string_view text) {
    auto lines = lines_of(text);
    if (lines.size() < 2 || !lines[0].starts_with(untrusted_prefix)) {
        return std::unexpected(Error{"the public key is not a minisign public key"});
    }
    auto bytes = from_base64(lines[1]);
    if (!bytes || bytes->size() != 2 + key_id_size + public_key_size || (*bytes)[0] != 'E' || (*bytes)[1] != 'd') {
        return std::unexpected(Error{"invalid encoding in the minisign public key"});
    }
    PublicKey key;
    std::copy_n(bytes->begin() + 2, key_id_size, key.id.begin());
    std::copy_n(bytes->begin() + 2 + key_id_size, public_key_size, key.key.begin());
    return key;
}

std::expected<Signature, Error> decode_signature(std::string_view text) {
    auto lines = lines_of(text);
    if (lines.size() < 4 || !lines[0].starts_with(untrusted_prefix) || !lines[2].starts_with(trusted_prefix)) {
        return std::unexpected(Error{"the signature is not a minisign signature"});
    }
    auto bytes = from_base64(lines[1]);
    if (!bytes || bytes->size() != 2 + key_id_size + signature_size || (*bytes)[0] != 'E' ||
        ((*bytes)[1] != 'd' && (*bytes)[1] != 'D')) {
        return std::unexpected(Error{"invalid encoding in the minisign signature"});
    }
    auto global = from_base64(lines[3]);
    if (!global || global->size() != signature_size) {
        return std::unexpected(Error{"invalid encoding in the minisign global signature"});
    }
    Signature s;
    s.prehashed = (*bytes)[1] == 'D';
    std::copy_n(bytes->begin() + 2, key_id_size, s.key_id.begin());
    std::copy_n(bytes->begin() + 2 + key_id_size, signature_size, s.signature.begin());
    s.trusted_comment = std::string(lines[2].substr(trusted_prefix.size()));
    std::copy(global->begin(), global->end(), s.global_signature.begin());
    return s;
}

bool ed25519_holds(const std::array<unsigned char, signature_size>& signature, const unsigned char* message,
                   std::size_t size, const PublicKey& key) {
    return crypto_sign_verify_detached(signature.data(), message, size, key.key.data()) == 0;
}

std::expected<void, Error> verify(std::string_view content, const PublicKey& key, const Signature& s) {
    if (s.key_id != key.id) {
        return std::unexpected(Error{"the signature was made with another key than the public key's"});
    }
    const auto* data = reinterpret_cast<const unsigned char*>(content.data());
    bool valid = false;
    if (s.prehashed) {
        std::array<unsigned char, crypto_generichash_BYTES_MAX> digest;
        crypto_generichash(digest.data(), digest.size(), data, content.size(), nullptr, 0);
        valid = ed25519_holds(s.signature, digest.data(), digest.size(), key);
    } else {
        valid = ed25519_holds(s.signature, data, content.size(), key);
    }
    if (!valid) {
        return std::unexpected(Error{"the signature does not match the content"});
    }
    std::string signed_comment(reinterpret_cast<const char*>(s.signature.data()), s.signature.size());
    signed_comment += s.trusted_comment;
    if (!ed25519_holds(s.global_signature, reinterpret_cast<const unsigned char*>(signed_comment.data()),
                       signed_comment.size(), key)) {
        return std::unexpected(Error{"the global signature does not match the trusted comment"});
    }
    return {};
}

}  // namespace

std::expected<void, Error> verify_signature(std::string_view content, std::string_view public_key_base64,
                                                  std::string_view signature_base64) {
    // Below zero only when the library cannot work at all; verifying then fails on its own.
    static const int sodium_ready [[maybe_unused]] = sodium_init();

    auto key_text = from_base64(public_key_base64);
    auto signature_text = from_base64(signature_base64);
    if (!key_text || !signature_text) {
        return std::unexpected(Error{fmt::format("Signature decoding error: the {} is not base64 text",
                                           key_text ? "signature" : "public key")});
    }
    auto as_text = [](const Bytes& b) { return std::string_view(reinterpret_cast<const char*>(b.data()), b.size()); };
    if (!is_utf8(as_text(*key_text)) || !is_utf8(as_text(*signature_text))) {
        return std::unexpected(Error{fmt::format("the signature `{}` cannot be read as UTF-8 text", signature_base64)});
    }
    auto key = decode_public_key(as_text(*key_text));
    auto signature = key ? decode_signature(as_text(*signature_text)) : std::unexpected(key.error());
    auto checked = signature ? verify(content, *key, *signature) : std::unexpected(signature.error());
    if (!checked) {
        return std::unexpected(Error{fmt::format("Verify signature error: {}", checked.error())});
    }
    return {};
}

}  // namespace framework::updater
