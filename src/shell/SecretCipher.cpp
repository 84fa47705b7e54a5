/*
 * Turns a key text into a Blowfish schedule, a starting vector and a key-check block, then
 * encrypts or decrypts byte buffers in a chained block mode. The last partial block is XORed with
 * a keystream block, so the output is exactly as long as the input. A fresh CipherState is built
 * for each call and wipes everything derived from the key when the call returns. Encryption writes
 * the check block before the data; decryption compares it first and only then decrypts in place.
 * The string functions work on copies, and DecryptSecret wipes its decrypted copy.
 */
#include "shell/SecretCipher.h"

#include <nettle/blowfish.h>
#include <nettle/sha1.h>

#include <array>
#include <cstdint>
#include <cstring>

namespace lk {
namespace {

constexpr size_t kBlock = BLOWFISH_BLOCK_SIZE;
using Block = std::array<uint8_t, kBlock>;

// Everything derived from the key text; wiped when it goes out of scope.
class CipherState {
 public:
  // The 20-byte SHA-1 digest of the key text fills the start of the 32-byte key, and the remaining
  // 12 bytes are set to 0xFF, so equal key texts always give equal schedules.
  explicit CipherState(const std::string& key) {
    sha1_ctx sha;
    sha1_init(&sha);
    sha1_update(&sha, key.size(), reinterpret_cast<const uint8_t*>(key.data()));
    sha1_digest(&sha, SHA1_DIGEST_SIZE, key_.data());
    WipeSecretBytes(&sha, sizeof sha);
    std::memset(key_.data() + SHA1_DIGEST_SIZE, 0xFF, key_.size() - SHA1_DIGEST_SIZE);
    // The return value only flags a weak key; the schedule is complete either way, and
    // the stored format leaves no room to choose another key.
    (void)blowfish_set_key(&bf_, key_.size(), key_.data());
    // The starting vector is the encryption of an all-0xFF block. check_ is the padded key itself,
    // chained from that vector as four full blocks with no tail. cv_ is reset afterwards, so data
    // always starts from the same vector.
    Block ones;
    ones.fill(0xFF);
    EncryptBlock(ones.data(), iv_.data());
    cv_ = iv_;
    check_ = key_;
    EncryptChained(check_.data(), check_.size());
    cv_ = iv_;
  }
  ~CipherState() {
    WipeSecretBytes(&bf_, sizeof bf_);
    WipeSecretBytes(key_.data(), key_.size());
    WipeSecretBytes(check_.data(), check_.size());
    WipeSecretBytes(iv_.data(), iv_.size());
    WipeSecretBytes(cv_.data(), cv_.size());
  }
  CipherState(const CipherState&) = delete;
  CipherState& operator=(const CipherState&) = delete;

  const std::array<uint8_t, kSecretCheckSize>& CheckBlock() const { return check_; }

  // Each full block is XORed with the previous cipher block (cv_) and then encrypted. Example: 13
  // bytes give one chained block plus a 5-byte tail, which is XORed with E(that cipher block).
  void EncryptChained(uint8_t* data, size_t length) {
    size_t done = 0;
    for (; length - done >= kBlock; done += kBlock) {
      uint8_t* p = data + done;
      for (size_t i = 0; i < kBlock; ++i) p[i] ^= cv_[i];
      EncryptBlock(p, p);
      std::memcpy(cv_.data(), p, kBlock);
    }
    XorTail(data + done, length - done);
  }

  void DecryptChained(uint8_t* data, size_t length) {
    size_t done = 0;
    Block cipher;
    for (; length - done >= kBlock; done += kBlock) {
      uint8_t* p = data + done;
      // The cipher block is kept before decrypting in place, because the next block needs it as
      // its chain value.
      std::memcpy(cipher.data(), p, kBlock);
      blowfish_decrypt(&bf_, kBlock, p, p);
      for (size_t i = 0; i < kBlock; ++i) p[i] ^= cv_[i];
      cv_ = cipher;
    }
    WipeSecretBytes(cipher.data(), cipher.size());
    XorTail(data + done, length - done);
  }

 private:
  void EncryptBlock(const uint8_t* src, uint8_t* dst) { blowfish_encrypt(&bf_, kBlock, dst, src); }

  // The last length % 8 bytes: XOR with E(CV); CV stays as it is. Same both ways.
  void XorTail(uint8_t* data, size_t rest) {
    if (rest == 0) return;
    Block pad;
    EncryptBlock(cv_.data(), pad.data());
    for (size_t i = 0; i < rest; ++i) data[i] ^= pad[i];
    WipeSecretBytes(pad.data(), pad.size());
  }

  blowfish_ctx bf_;
  std::array<uint8_t, kSecretCheckSize> key_{};
  std::array<uint8_t, kSecretCheckSize> check_{};
  Block iv_{};
  Block cv_{};
};

uint8_t* Bytes(std::string& s) { return reinterpret_cast<uint8_t*>(s.data()); }

}  // namespace

// Fills with 0xFF through a volatile pointer, so the stores cannot be dropped.
void WipeSecretBytes(void* data, size_t size) {
  volatile uint8_t* p = static_cast<volatile uint8_t*>(data);
  for (size_t i = 0; i < size; ++i) p[i] = 0xFF;
}

void EncryptSecretStream(std::string& source, std::string& dest, const std::string& key) {
  CipherState state(key);
  const auto& check = state.CheckBlock();
  dest.append(reinterpret_cast<const char*>(check.data()), check.size());
  state.EncryptChained(Bytes(source), source.size());
  dest.append(source);
}

bool DecryptSecretStream(std::string& stream, size_t& position, const std::string& key) {
  CipherState state(key);
  // position is compared first so that stream.size() - position cannot wrap around.
  if (position > stream.size() || stream.size() - position < kSecretCheckSize) return false;
  const auto& check = state.CheckBlock();
  // A mismatch returns before any byte is decrypted, so the stream is left as it was.
  if (std::memcmp(stream.data() + position, check.data(), check.size()) != 0) return false;
  position += kSecretCheckSize;
  state.DecryptChained(Bytes(stream) + position, stream.size() - position);
  return true;
}

std::string EncryptSecret(const std::string& text, const std::string& key) {
  std::string source = text;
  std::string dest;
  // The output size is 32 plus the text size, e.g. 35 bytes for "abc".
  dest.reserve(kSecretCheckSize + text.size());
  EncryptSecretStream(source, dest, key);
  return dest;
}

std::string DecryptSecret(const std::string& bytes, const std::string& key) {
  std::string stream = bytes;
  size_t position = 0;
  std::string text;
  // When the check fails, text stays empty; the decrypted copy is wiped either way.
  if (DecryptSecretStream(stream, position, key)) text.assign(stream, position);
  WipeSecretBytes(stream.data(), stream.size());
  return text;
}

}  // namespace lk
