#pragma once
// Passwords are stored as an opaque block: a 32-byte key-check block followed by the
// Blowfish-encrypted text (chained mode, unpadded tail, same length as the text). The
// check block lets a reader with the wrong key, or of a damaged value, get nothing
// instead of garbage. Streams are byte buffers; texts are Windows-1252 bytes.
#include <cstddef>
#include <string>

namespace lk {

// Size of the key-check block at the start of every encrypted secret.
inline constexpr size_t kSecretCheckSize = 32;

// Encrypts the whole of source and appends the secret (check block + data) to dest.
// source is encrypted in place and is no longer plain text afterwards.
void EncryptSecretStream(std::string& source, std::string& dest, const std::string& key);

// stream holds a secret from position on. On true the bytes after the check block are
// decrypted in place and position stands at the first of them. On false (too short,
// another key, damaged check block) nothing in the stream is usable.
bool DecryptSecretStream(std::string& stream, size_t& position, const std::string& key);

// The bytes of the stored value for text.
std::string EncryptSecret(const std::string& text, const std::string& key);
// The text stored in bytes, or "" when the bytes were not made with key.
std::string DecryptSecret(const std::string& bytes, const std::string& key);

// Overwrites memory in a way the optimiser cannot drop.
void WipeSecretBytes(void* data, size_t size);

}  // namespace lk
