#pragma once
// Checking a package against a minisign signature, both given as base64 of their file texts.

#include <expected>
#include <string>
#include <string_view>

#include <framework/error.hpp>

namespace framework::updater {

// Accepts the pre-hashed kind (over the BLAKE2b-512 digest) and the legacy kind (over the content
// itself); the trusted comment's global signature must hold too. The error is the failure text.
std::expected<void, Error> verify_signature(std::string_view content, std::string_view public_key_base64,
                                                  std::string_view signature_base64);

}  // namespace framework::updater
