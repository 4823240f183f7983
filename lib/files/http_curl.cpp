// HTTP client on libcurl, standing in for the Windows Internet functions.
#include "files/download.h"

#include <curl/curl.h>

#include <cstddef>
#include <memory>
#include <mutex>
#include <new>
#include <string>

namespace pixlib {

namespace {

constexpr std::size_t kMaxBody = 1000000;
constexpr long kPieceBytes = 16384;
constexpr long kMaxRedirects = 30;
constexpr char kAgent[] = "QUERNO Downloader";
constexpr char kWebSchemes[] = "http,https";

// libcurl's global state is set up once for the process and never torn
// down: another thread may be in the middle of a transfer at exit.
bool curlReady() {
  static std::once_flag once;
  static bool ready = false;
  std::call_once(once, [] { ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
  return ready;
}

// Returning less than it was given makes libcurl abandon the transfer, so a
// body without an announced length stops at the cap instead of being read
// to its end.
std::size_t keepWithinCap(char *data, std::size_t size, std::size_t count, void *body) {
  std::string &kept = *static_cast<std::string *>(body);
  const std::size_t bytes = size * count;
  if (bytes > kMaxBody - kept.size())
    return 0;
  // An exception must not cross libcurl's C frames; a failed allocation
  // ends the transfer like any other failure.
  try {
    kept.append(data, bytes);
  } catch (const std::bad_alloc &) {
    return 0;
  }
  return bytes;
}

// Every option is checked: a libcurl that cannot restrict the schemes must
// not be left to follow a redirect to file://.
bool configure(CURL *curl, const std::string &url, std::string &body, const detail::HttpLimits &limits) {
  return curl_easy_setopt(curl, CURLOPT_URL, url.c_str()) == CURLE_OK &&
         curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, kWebSchemes) == CURLE_OK &&
         curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, kWebSchemes) == CURLE_OK &&
         curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK &&
         // Unlimited before libcurl 8.3, so a redirect loop would never end.
         curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects) == CURLE_OK &&
         curl_easy_setopt(curl, CURLOPT_USERAGENT, kAgent) == CURLE_OK &&
         curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, kPieceBytes) == CURLE_OK &&
         curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
         curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK &&
         // Refuses an announced length over the cap before any of it arrives.
         curl_easy_setopt(curl, CURLOPT_MAXFILESIZE, static_cast<long>(kMaxBody)) == CURLE_OK &&
         curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, limits.connectSeconds) == CURLE_OK &&
         curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, limits.lowSpeedBytesPerSecond) == CURLE_OK &&
         curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, limits.lowSpeedSeconds) == CURLE_OK &&
         // Timeouts must not be carried out with signals on a caller's thread.
         curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
         curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, keepWithinCap) == CURLE_OK &&
         curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body) == CURLE_OK;
}

} // namespace

namespace detail {

// No CURLOPT_PROXY is set, so libcurl takes the proxy and its exceptions from
// the environment, as WinINet takes them from the system's settings.
std::string httpgetWithin(const std::string &url, const HttpLimits &limits) {
  if (!curlReady())
    return {};
  const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl)
    return {};
  std::string body;
  if (!configure(curl.get(), url, body, limits) || curl_easy_perform(curl.get()) != CURLE_OK)
    return {};
  return body;
}

} // namespace detail

std::string httpget(std::string url) { return detail::httpgetWithin(url, detail::kHttpLimits); }

} // namespace pixlib
