/*
 * Implements the traditional PKWARE stream cipher. The password's bytes are fed into three 32-bit
 * keys, and each data byte is XORed with a byte derived from key2. The plaintext byte then updates
 * all three keys, so data must be decrypted exactly once and in order.
 */
#include "pkware.h"

#include <zlib.h>

namespace pixlib::detail {

namespace {

std::uint32_t crcStep(std::uint32_t crc, unsigned char b) {
  // zlib's CRC-32 table is fetched once. Each step advances the CRC by one byte without the usual
  // inversion before and after.
  static const z_crc_t *const table = get_crc_table();
  return static_cast<std::uint32_t>(table[(crc ^ b) & 0xff]) ^ (crc >> 8);
}

} // namespace

PkwareKeys::PkwareKeys(const char *password) {
  for (const char *p = password; *p != '\0'; ++p)
    update(static_cast<unsigned char>(*p));
}

void PkwareKeys::decrypt(unsigned char *data, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    data[i] ^= streamByte();
    update(data[i]);
  }
}

void PkwareKeys::update(unsigned char plain) {
  key0_ = crcStep(key0_, plain);
  key1_ = (key1_ + (key0_ & 0xff)) * 134775813u + 1;
  key2_ = crcStep(key2_, static_cast<unsigned char>(key1_ >> 24));
}

unsigned char PkwareKeys::streamByte() const {
  const std::uint32_t temp = (key2_ | 2) & 0xffff;
  return static_cast<unsigned char>((temp * (temp ^ 1)) >> 8);
}

// The keys advance through every header byte whether or not it matches, and the entry's data
// continues from that state; only the last decrypted byte is compared with check.
bool pkwareHeaderMatches(PkwareKeys &keys, unsigned char (&header)[kPkwareHeaderSize], unsigned char check) {
  keys.decrypt(header, kPkwareHeaderSize);
  return header[kPkwareHeaderSize - 1] == check;
}

} // namespace pixlib::detail
