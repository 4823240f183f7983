// Traditional PKWARE encryption: the key stream and the password check.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pixlib::detail {

/// Length of the encryption header in front of an encrypted entry's data.
inline constexpr int kPkwareHeaderSize = 12;

/// The three keys of the cipher, set up from a password and advanced by every
/// byte decrypted.
class PkwareKeys {
public:
  explicit PkwareKeys(const char *password);

  /// Decrypts `size` bytes at `data` in place.
  void decrypt(unsigned char *data, std::size_t size);

private:
  void update(unsigned char plain);
  unsigned char streamByte() const;

  std::uint32_t key0_ = 305419896;
  std::uint32_t key1_ = 591751049;
  std::uint32_t key2_ = 878082192;
};

/// Decrypts `header` through `keys` and tells whether its last byte is
/// `check`: the high byte of the entry's CRC, or of its DOS time when the
/// sizes follow the data. One wrong password in 256 passes, as with every
/// reader of this format.
bool pkwareHeaderMatches(PkwareKeys &keys, unsigned char (&header)[kPkwareHeaderSize], unsigned char check);

} // namespace pixlib::detail
