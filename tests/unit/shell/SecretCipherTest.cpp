/*
 * Checks the secret cipher in three layers: the nettle Blowfish and SHA-1 primitives against known
 * vectors, then a block-by-block reference of the stored format against a known CBC vector, then
 * EncryptSecret, DecryptSecret and the stream variants against that reference and against length,
 * key and damage cases. ReferenceSecret derives a 32-byte key from the key text and an IV from
 * that key. It chains the key itself as a 32-byte check block and chains the text after it. The
 * later tests rely on what this yields: the stored size is the text size plus 32, and the first 32
 * bytes depend only on the key.
 */
#include <gtest/gtest.h>
#include <nettle/blowfish.h>
#include <nettle/sha1.h>

#include <cstdint>
#include <string>
#include <vector>

#include "shell/SecretCipher.h"

namespace lk {
namespace {

// Turns each pair of hex digits into one byte, so "4E" gives 0x4E. A lone trailing digit is
// ignored because the loop needs i + 1 < size.
std::string FromHex(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return out;
}

// Writes the high nibble first, in upper case, so results compare directly with the upper-case
// vector strings; byte 0x4E gives "4E".
std::string ToHex(const std::string& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out;
}

// Gives a uint8_t view of the string's bytes for nettle's calls; the pointer is only good while s
// is unchanged.
const uint8_t* U8(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// One block through the same nettle calls the cipher uses.
std::string EncryptBlock(const std::string& key, const std::string& block) {
  blowfish_ctx ctx;
  (void)blowfish_set_key(&ctx, key.size(), U8(key));
  // The output is one Blowfish block of 8 bytes; the block passed in is read as 8 bytes as well.
  std::string out(8, '\0');
  blowfish_encrypt(&ctx, 8, reinterpret_cast<uint8_t*>(out.data()), U8(block));
  return out;
}

// Key, plaintext and expected ciphertext are hex strings. Key lengths differ, but every plain and
// cipher entry is 16 hex digits, one block.
struct BlockVector {
  const char* key;
  const char* plain;
  const char* cipher;
};
// Names each instance by key and plaintext in gtest output instead of dumping raw struct bytes.
void PrintTo(const BlockVector& v, std::ostream* os) { *os << v.key << "/" << v.plain; }

class BlowfishVectors : public testing::TestWithParam<BlockVector> {};

// Checks both directions: encryption must give the listed block, and decrypting that block under a
// freshly keyed context must give the plaintext back.
TEST_P(BlowfishVectors, MatchPublishedCipherBlocks) {
  const auto& v = GetParam();
  const std::string key = FromHex(v.key);
  const std::string cipher = EncryptBlock(key, FromHex(v.plain));
  EXPECT_EQ(ToHex(cipher), v.cipher);

  blowfish_ctx ctx;
  (void)blowfish_set_key(&ctx, key.size(), U8(key));
  std::string back(8, '\0');
  blowfish_decrypt(&ctx, 8, reinterpret_cast<uint8_t*>(back.data()), U8(cipher));
  EXPECT_EQ(ToHex(back), v.plain);
}

// Eric Young's ECB set and the set_key set (key lengths 8..24 bytes).
INSTANTIATE_TEST_SUITE_P(
    Published, BlowfishVectors,
    testing::Values(BlockVector{"0000000000000000", "0000000000000000", "4EF997456198DD78"},
                    BlockVector{"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
                    BlockVector{"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
                    BlockVector{"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
                    BlockVector{"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
                    BlockVector{"F0E1D2C3B4A59687", "FEDCBA9876543210", "E87A244E2CC85E82"},
                    BlockVector{"F0E1D2C3B4A5968778695A4B3C2D1E0F", "FEDCBA9876543210",
                                "93142887EE3BE15C"},
                    BlockVector{"F0E1D2C3B4A5968778695A4B3C2D1E0F00112233", "FEDCBA9876543210",
                                "10851C0E3858DA9F"},
                    BlockVector{"F0E1D2C3B4A5968778695A4B3C2D1E0F0011223344556677",
                                "FEDCBA9876543210", "05044B62FA52D080"}));

// Confirms the SHA-1 that ReferenceSecret uses to turn the key text into the cipher key.
TEST(Sha1, MatchesPublishedDigest) {
  sha1_ctx sha;
  sha1_init(&sha);
  sha1_update(&sha, 3, reinterpret_cast<const uint8_t*>("abc"));
  std::string digest(SHA1_DIGEST_SIZE, '\0');
  sha1_digest(&sha, SHA1_DIGEST_SIZE, reinterpret_cast<uint8_t*>(digest.data()));
  EXPECT_EQ(ToHex(digest), "A9993E364706816ABA3E25717850C26C9CD0D89D");
}

// A plain re-implementation of the stored format, block by block, to check the mode
// itself and not only that decryption undoes encryption.
std::string ReferenceChain(const std::string& key, std::string cv, const std::string& data) {
  // Full blocks are CBC: each plaintext block is XORed with cv and encrypted, and the result
  // becomes the next cv. cv is taken by value, so the caller's IV is not changed.
  std::string out;
  size_t i = 0;
  for (; i + 8 <= data.size(); i += 8) {
    std::string block = data.substr(i, 8);
    for (size_t j = 0; j < 8; ++j) block[j] = static_cast<char>(block[j] ^ cv[j]);
    cv = EncryptBlock(key, block);
    out += cv;
  }
  // A tail shorter than 8 bytes is not padded. The last cv is encrypted once more and its first
  // bytes are XORed with the tail, so output length equals input length; 9 bytes give one CBC
  // block plus 1 byte.
  if (i < data.size()) {
    const std::string pad = EncryptBlock(key, cv);
    for (size_t j = 0; i + j < data.size(); ++j) {
      out.push_back(static_cast<char>(data[i + j] ^ pad[j]));
    }
  }
  return out;
}

// The key is the 20-byte SHA-1 of key_text plus twelve 0xFF bytes. The IV is that key's encryption
// of eight 0xFF bytes.
std::string ReferenceSecret(const std::string& key_text, const std::string& text) {
  sha1_ctx sha;
  sha1_init(&sha);
  sha1_update(&sha, key_text.size(), U8(key_text));
  std::string k(SHA1_DIGEST_SIZE, '\0');
  sha1_digest(&sha, SHA1_DIGEST_SIZE, reinterpret_cast<uint8_t*>(k.data()));
  // 20 + 12 = 32 bytes, so the key chained as the check block fills exactly four blocks and never
  // reaches the tail branch.
  k.append(12, '\xFF');
  const std::string iv = EncryptBlock(k, std::string(8, '\xFF'));
  // Both chains restart from the same iv. The text part therefore does not depend on the check
  // block, and the check block depends on the key alone.
  return ReferenceChain(k, iv, k) + ReferenceChain(k, iv, text);
}

TEST(ReferenceChain, FullBlocksMatchPublishedCbcVector) {
  // The published CBC test data; its first three blocks need no padding.
  const std::string key = FromHex("0123456789ABCDEFF0E1D2C3B4A59687");
  const std::string iv = FromHex("FEDCBA9876543210");
  const std::string data = FromHex("37363534333231204E6F77206973207468652074696D6520");
  EXPECT_EQ(ToHex(ReferenceChain(key, iv, data)),
            "6B77B4D63006DEE605B156E27403979358DEB9E7154616D9");
}

// Covers empty, sub-block, exact-block, one-over and two-block texts, plus a 5-byte text holding a
// NUL and high bytes. That text is built with an explicit length so the NUL is kept. Each text is
// tried under three keys, one of them empty.
TEST(EncryptSecret, MatchesReferenceImplementation) {
  const std::vector<std::string> texts = {"",
                                          "a",
                                          "secret",
                                          "exactly8",
                                          "nine byte",
                                          "sixteen bytes!!!",
                                          std::string("\xE4\xF6\xFC\0x", 5)};
  for (const std::string& text : texts) {
    for (const std::string key : {"LinkKeeper1", "", "another key"}) {
      EXPECT_EQ(ToHex(EncryptSecret(text, key)), ToHex(ReferenceSecret(key, text)))
          << "text '" << text << "' key '" << key << "'";
    }
  }
}

TEST(EncryptSecret, LongerTextKeepsTheEarlierBlocks) {
  // No padding and no length prefix: a 9-byte text shares all earlier bytes with the
  // 8-byte one and adds exactly one.
  const std::string eight = EncryptSecret("abcdefgh", "k");
  const std::string nine = EncryptSecret("abcdefghi", "k");
  // 32 bytes of check block plus 9 text bytes give 41.
  ASSERT_EQ(nine.size(), 41u);
  EXPECT_EQ(nine.substr(0, 40), eight);
}

// Each row's stored size is the plain size plus the 32-byte check block.
struct LengthCase {
  size_t plain;
  size_t stored;
};
void PrintTo(const LengthCase& c, std::ostream* os) { *os << c.plain << " bytes"; }

class SecretLengths : public testing::TestWithParam<LengthCase> {};

TEST_P(SecretLengths, StoredSizeIsCheckBlockPlusText) {
  const auto& c = GetParam();
  std::string text;
  // Successive bytes from 'A' upward give each length its own content.
  for (size_t i = 0; i < c.plain; ++i) text.push_back(static_cast<char>('A' + i));
  const std::string stored = EncryptSecret(text, "key");
  EXPECT_EQ(stored.size(), c.stored);
  EXPECT_EQ(DecryptSecret(stored, "key"), text);
  // An empty text leaves an empty tail that would equal the empty text, so the must-differ check
  // only runs for non-empty texts.
  if (!text.empty()) {
    EXPECT_NE(stored.substr(32), text);
  }
}

INSTANTIATE_TEST_SUITE_P(EdgeLengths, SecretLengths,
                         testing::Values(LengthCase{0, 32}, LengthCase{1, 33}, LengthCase{7, 39},
                                         LengthCase{8, 40}, LengthCase{9, 41}, LengthCase{16, 48},
                                         LengthCase{100, 132}));

// Encryption is expected to be deterministic, and its first 32 bytes depend only on the key. An
// empty text therefore gives exactly the check block that prefixes a long text under the same key.
TEST(EncryptSecret, IsDeterministicAndSharesTheCheckBlockPerKey) {
  EXPECT_EQ(EncryptSecret("password", "key"), EncryptSecret("password", "key"));
  const std::string a = EncryptSecret("", "key");
  const std::string b = EncryptSecret("something else entirely", "key");
  EXPECT_EQ(a, b.substr(0, 32));
  EXPECT_NE(a, EncryptSecret("", "key2"));
}

// A key differing only in case, an empty key, a value shorter than the 32-byte check block, an
// empty value and a flipped bit inside the check block must all decrypt to an empty string.
TEST(DecryptSecret, RefusesOtherKeysAndDamagedValues) {
  const std::string stored = EncryptSecret("password", "key");
  EXPECT_EQ(DecryptSecret(stored, "key"), "password");
  EXPECT_EQ(DecryptSecret(stored, "Key"), "");
  EXPECT_EQ(DecryptSecret(stored, ""), "");
  EXPECT_EQ(DecryptSecret(stored.substr(0, 31), "key"), "");
  EXPECT_EQ(DecryptSecret("", "key"), "");
  std::string damaged = stored;
  // Byte 5 lies inside the 32-byte check block.
  damaged[5] = static_cast<char>(damaged[5] ^ 1);
  EXPECT_EQ(DecryptSecret(damaged, "key"), "");
  // Only the check block is checked: altered data decrypts to altered text.
  std::string altered = stored;
  // Byte 33 lies in the text's only block, bytes 32 to 39. The check block still matches, the
  // length stays 8, and the block decrypts to other bytes.
  altered[33] = static_cast<char>(altered[33] ^ 1);
  const std::string text = DecryptSecret(altered, "key");
  EXPECT_EQ(text.size(), 8u);
  EXPECT_NE(text, "password");
}

// The source is encrypted in place and appended after dest's 6-byte prefix, as 32 check bytes plus
// 8 text bytes.
TEST(SecretStreams, WorkInPlaceFromThePosition) {
  std::string source = "hunter22";
  std::string dest = "prefix";
  EncryptSecretStream(source, dest, "key");
  EXPECT_NE(source, "hunter22");  // encrypted in place
  ASSERT_EQ(dest.size(), 6u + 32u + 8u);
  EXPECT_EQ(dest.substr(6 + 32), source);

  size_t position = 6;
  // Decryption is expected to check the block at position, advance position past it (6 + 32 = 38)
  // and decrypt the rest in place.
  ASSERT_TRUE(DecryptSecretStream(dest, position, "key"));
  EXPECT_EQ(position, 38u);
  EXPECT_EQ(dest.substr(position), "hunter22");

  // 37 bytes end one short of a check block starting at 6, which needs 38. A position past the end
  // must fail as well.
  std::string short_stream = dest.substr(0, 37);
  size_t at = 6;
  EXPECT_FALSE(DecryptSecretStream(short_stream, at, "key"));
  at = 100;
  EXPECT_FALSE(DecryptSecretStream(short_stream, at, "key"));
}

TEST(WipeSecretBytes, OverwritesEveryByte) {
  std::string bytes = "secret";
  // Expects the whole given range, up to the last byte, to be set to 0xFF.
  WipeSecretBytes(bytes.data(), bytes.size());
  EXPECT_EQ(bytes, std::string(6, '\xFF'));
}

}  // namespace
}  // namespace lk
