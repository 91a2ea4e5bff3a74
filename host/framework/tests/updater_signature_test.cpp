// Package signatures checked against signatures of the real minisign tool.

#include <gtest/gtest.h>

#include "updater/signature.hpp"
#include "updater_packages.hpp"

namespace framework::updater {
namespace {

using testing::base64;
using testing::Signer;

const std::string package = "MZ the installer's bytes \x01\x02\x03";

std::string failure(std::string_view content, std::string_view key, std::string_view signature) {
    auto verified = verify_signature(content, key, signature);
    return verified ? "verified" : verified.error().message;
}

TEST(UpdaterSignature, BothKindsOfMinisignSignatureAreAccepted) {
    Signer signer;
    EXPECT_EQ(failure(package, signer.public_key(), signer.sign(package)), "verified");
    EXPECT_EQ(failure(package, signer.public_key(), signer.sign(package, true)), "verified");
    EXPECT_EQ(failure("", signer.public_key(), signer.sign("")), "verified");
    EXPECT_EQ(failure(package, signer.public_key(), signer.sign(package, false, "ends in blanks \t ")), "verified");

    auto crlf = testing::read_whole(signer.dir() / "package.minisig");
    for (auto at = crlf.find('\n'); at != std::string::npos; at = crlf.find('\n', at + 2)) {
        crlf.insert(at, "\r");
    }
    EXPECT_EQ(failure(package, signer.public_key(), base64(crlf)), "verified");
}

TEST(UpdaterSignature, AnythingChangedFailsTheCheck) {
    Signer signer, other;
    const auto signature = signer.sign(package);
    EXPECT_EQ(failure(package + "x", signer.public_key(), signature),
              "Verify signature error: the signature does not match the content");
    EXPECT_EQ(failure(package + "x", signer.public_key(), signer.sign(package, true)),
              "Verify signature error: the signature does not match the content");
    EXPECT_EQ(failure(package, other.public_key(), signature),
              "Verify signature error: the signature was made with another key than the public key's");

    auto text = testing::read_whole(signer.dir() / "package.minisig");
    const auto comment = text.find("kelmo test package");
    ASSERT_NE(comment, std::string::npos);
    text.replace(comment, 5, "KELMO");
    EXPECT_EQ(failure(package, signer.public_key(), base64(text)),
              "Verify signature error: the global signature does not match the trusted comment");
}

TEST(UpdaterSignature, UndecodableKeysAndSignaturesAreNamed) {
    Signer signer;
    const auto signature = signer.sign(package);
    EXPECT_EQ(failure(package, "not base64!", signature), "Signature decoding error: the public key is not base64 text");
    EXPECT_EQ(failure(package, signer.public_key(), signature + "#"),
              "Signature decoding error: the signature is not base64 text");
    const auto latin1 = base64("untrusted comment: caf\xE9\n");
    EXPECT_EQ(failure(package, signer.public_key(), latin1),
              "the signature `" + latin1 + "` cannot be read as UTF-8 text");
    EXPECT_EQ(failure(package, latin1, signature), "the signature `" + signature + "` cannot be read as UTF-8 text");
    EXPECT_EQ(failure(package, base64("just some text"), signature),
              "Verify signature error: the public key is not a minisign public key");
    EXPECT_EQ(failure(package, signer.public_key(), base64("untrusted comment: x\nRWQ\ntrusted comment: y\nAA==\n")),
              "Verify signature error: invalid encoding in the minisign signature");
}

}  // namespace
}  // namespace framework::updater
