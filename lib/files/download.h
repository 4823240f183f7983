// Fetching a web resource into memory, and one entry of a zip archive on the
// web to a file or into a string.
#pragma once

#include <string>

namespace pixlib {

/// The body of the resource at `url`, whatever the HTTP status: a server's
/// error page comes back like any other body. Zero bytes inside are kept.
///
/// Only http and https URLs are fetched. The client names itself "QUERNO
/// Downloader", follows up to 30 redirects as long as they lead to http or
/// https, and verifies TLS peers against the system's certificates. The
/// proxy comes from the environment: `http_proxy` (lower case only) for http,
/// `https_proxy` or `HTTPS_PROXY` for https, `all_proxy` or `ALL_PROXY` for
/// both, none for the hosts listed in `no_proxy` or `NO_PROXY`.
///
/// Empty string on failure, never a partial body: a URL that cannot be
/// opened or has another scheme, a redirect to another scheme or beyond the
/// 30th, a TLS peer that cannot be verified, a transfer cut off, a body of
/// more than 1000000 bytes (refused as soon as its length is announced or
/// its received bytes pass the limit; nothing beyond it is kept), no
/// connection within 30 seconds, or less than 1 byte received per second
/// over 60 seconds. An empty body also gives an empty string. Nothing is
/// thrown for network conditions.
///
/// Blocks the calling thread until the transfer ends; may run on several
/// threads at once.
std::string httpget(std::string url);

/// Downloads the zip archive at `url` with httpget and extracts the entry
/// stored under `entryName`, ASCII case ignored. The name only selects the
/// entry: where it goes is `target` alone.
///
/// With `target` anything but the exact text "memory", the entry is written
/// to the file `target` (relative to the current directory), its folders
/// made and an existing file replaced; the result is `target`. With
/// "memory", nothing is written and the result is the entry's bytes up to
/// its first zero byte, or all of them when it holds none.
///
/// The entry is written under a new hidden name beside the target (".",
/// the target's name, digits, ".part") and renamed to `target` once whole.
///
/// Empty string when the download fails, the data is not a zip archive, or
/// the archive has no such entry or only one the reader refuses (a damaged
/// record, or a stored name that steps out of its folder with ".."), and
/// when the extraction itself fails (damaged or encrypted data, a target
/// whose folder cannot be written, a hidden name of 260 characters or
/// longer, an entry over 4 GiB for "memory"). In all these cases no file is
/// created or changed: an existing target stays as it was.
std::string unzipFileFromUrl(std::string url, std::string entryName, std::string target);

namespace detail {

/// How long httpget waits for a server that does not answer.
struct HttpLimits {
  /// Longest wait for the connection, name lookup included.
  long connectSeconds;
  /// A transfer slower than `lowSpeedBytesPerSecond` for `lowSpeedSeconds`
  /// in a row is abandoned.
  long lowSpeedBytesPerSecond;
  long lowSpeedSeconds;
};

/// The limits httpget uses.
inline constexpr HttpLimits kHttpLimits{30, 1, 60};

/// httpget with other limits, so that a server that never answers can be
/// shown to be given up without waiting a minute.
std::string httpgetWithin(const std::string &url, const HttpLimits &limits);

} // namespace detail
} // namespace pixlib
