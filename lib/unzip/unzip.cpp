/*
 * Implements the handle API: each HZIP points to an HZipData holding kind 1 and an owned TUnzip.
 * Every call checks the handle, forwards to the TUnzip member and records the result in
 * lasterrorU. Opening creates the TUnzip and builds the handle only once Open succeeds; CloseZipU
 * closes and frees both.
 */
#include "unzip/unzip.h"

#include "lufile.h"
#include "tunzip.h"

#include <memory>

namespace pixlib {

namespace {

ZRESULT recorded(ZRESULT result) {
  lasterrorU = result;
  return result;
}

// Runs `call` on the reader behind `hz` once the handle is known to be one.
template <typename Call> ZRESULT onReader(HZIP hz, Call call) {
  // Null and foreign handles are refused without touching any reader, and these refusals are
  // recorded too.
  if (hz == nullptr)
    return recorded(ZipArgs);
  if (hz->kind != 1)
    return recorded(ZipMixedMode);
  return recorded(call(*hz->unzip));
}

} // namespace

HZIP OpenZipInternal(const void *z, std::uint32_t len, std::uint32_t kind, const char *password) {
  // The unique_ptr frees the reader when Open fails, so a failed open leaves nothing allocated.
  auto reader = std::make_unique<TUnzip>(password);
  if (recorded(reader->Open(z, len, kind)) != ZipOk)
    return nullptr;
  return new HZipData{1, reader.release()};
}

HZIP OpenZip(const char *fn, const char *password) { return OpenZipInternal(fn, 0, ZipSourceName, password); }

HZIP OpenZip(const void *z, std::uint32_t len, const char *password) {
  return OpenZipInternal(z, len, ZipSourceMemory, password);
}

// Passes the address of its own fd parameter, which stays valid only for this call.
HZIP OpenZipHandle(int fd, const char *password) { return OpenZipInternal(&fd, 0, ZipSourceHandle, password); }

ZRESULT GetZipItem(HZIP hz, int index, ZIPENTRY *ze) {
  if (ze == nullptr)
    return recorded(ZipArgs);
  // Cleared before the handle is checked, so a failed call leaves an empty name and a zero index
  // and size.
  ze->name[0] = '\0';
  ze->index = 0;
  ze->size = 0;
  return onReader(hz, [&](TUnzip &reader) { return reader.Get(index, ze); });
}

ZRESULT FindZipItem(HZIP hz, const char *name, bool ic, int *index, ZIPENTRY *ze) {
  return onReader(hz, [&](TUnzip &reader) { return reader.Find(name, ic, index, ze); });
}

ZRESULT UnzipItemInternal(HZIP hz, int index, void *dst, std::uint32_t len, std::uint32_t kind) {
  return onReader(hz, [&](TUnzip &reader) { return reader.Unzip(index, dst, len, kind); });
}

ZRESULT UnzipItem(HZIP hz, int index, const char *fn) {
  return UnzipItemInternal(hz, index, const_cast<char *>(fn), 0, ZipToName);
}

ZRESULT UnzipItemHandle(HZIP hz, int index, int fd) { return UnzipItemInternal(hz, index, &fd, 0, ZipToHandle); }

ZRESULT UnzipItem(HZIP hz, int index, void *buf, std::uint32_t len) {
  return UnzipItemInternal(hz, index, buf, len, ZipToMemory);
}

ZRESULT SetUnzipBaseDir(HZIP hz, const char *dir) {
  return onReader(hz, [&](TUnzip &reader) { return reader.SetUnzipBaseDir(dir); });
}

ZRESULT CloseZipU(HZIP hz) {
  return onReader(hz, [&](TUnzip &reader) {
    const ZRESULT result = reader.Close();
    // Both objects are freed inside the call, so hz must not be used afterwards; the result is
    // still recorded after the deletes.
    delete &reader;
    delete hz;
    return result;
  });
}

// Makes the same check as onReader but records nothing in lasterrorU.
bool IsZipHandleU(HZIP hz) { return hz != nullptr && hz->kind == 1; }

} // namespace pixlib
