/*
 * Tests httpget and unzipFileFromUrl against loopback HTTP servers built for each test: size caps,
 * status codes, redirects, proxies taken from the environment, time limits, TLS verification and
 * ZIP extraction. Every fixture first clears the proxy variables through EnvGuard objects it holds
 * for the whole test. Each server's handler gets the request line and returns a Reply whose fields
 * shape the answer, and seen() then reports the requests as received. Archives are made by a
 * Python zipfile script and served from memory; extraction tests check both the returned text and
 * what is left on disk.
 */
#include "files/download.h"

#include "loopback_http.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace pixlib;
namespace fs = std::filesystem;
using testing_support::EnvGuard;
using testing_support::LoopbackServer;
using testing_support::page;
using testing_support::Reply;
using testing_support::Seen;
using testing_support::shellQuote;
using testing_support::readFile;
using testing_support::TempDir;
using testing_support::writeFile;

namespace {

// The body size httpget still returns: a body of exactly kCap bytes comes back whole, and one byte
// more gives an empty string.
constexpr std::size_t kCap = 1000000;

// A 302 reply whose only header is Location, replacing whatever headers page() set.
Reply redirectTo(const std::string &location) {
  Reply reply = page("302 Found", "moved");
  reply.headers = "Location: " + location + "\r\n";
  return reply;
}

// A loopback port bound but not listening, so connections to it are refused
// for as long as the object lives.
class RefusingPort {
public:
  RefusingPort() {
    // The address is zeroed, so port 0 lets the kernel choose a free one, which getsockname then
    // reads back; without listen, connecting to it is refused.
    socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(socket_, reinterpret_cast<sockaddr *>(&address), sizeof address);
    ::getsockname(socket_, reinterpret_cast<sockaddr *>(&address), &length);
    url_ = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/";
  }
  ~RefusingPort() { ::close(socket_); }
  RefusingPort(const RefusingPort &) = delete;
  RefusingPort &operator=(const RefusingPort &) = delete;
  const std::string &url() const { return url_; }

private:
  int socket_ = -1;
  std::string url_;
};

// Bytes of every value, zero included, in an order that shows a piece lost
// or repeated.
std::string patterned(std::size_t size) {
  // The i / 251 term shifts the pattern, so it does not repeat every 256 bytes: a block of 256
  // that is lost or doubled changes the bytes that follow. For example, i = 251 gives (1757 + 1) &
  // 0xff = 222.
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
  return bytes;
}

// Every test starts without the proxy settings of whoever runs it.
class DownloadTest : public testing::Test {
protected:
  DownloadTest() {
    // Both spellings are listed where a client may read either.
    for (const char *name :
         {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"})
      cleared_.push_back(std::make_unique<EnvGuard>(name, std::nullopt));
  }

private:
  std::vector<std::unique_ptr<EnvGuard>> cleared_;
};

using Httpget = DownloadTest;

TEST_F(Httpget, ReturnsBodiesUpToTheCapWholeAndRefusesLongerOnes) {
  const struct {
    const char *name;
    std::string body;
    std::size_t repeats;
    bool announceLength;
    bool whole;
    std::optional<bool> replyCut; // unset: the kernel's buffers may hold it all
    bool holdBody = false;
  } cases[] = {
      {"exactly the cap, length announced", patterned(kCap), 1, true, true, false},
      {"exactly the cap, ended by the connection", patterned(kCap), 1, false, true, false},
      {"one byte over, length announced", patterned(kCap + 1), 1, true, false, std::nullopt},
      {"one byte over, ended by the connection", patterned(kCap + 1), 1, false, false, std::nullopt},
      {"64 MiB, length announced", patterned(65536), 1024, true, false, true},
      {"64 MiB, ended by the connection", patterned(65536), 1024, false, false, true},
      // Refused on the announcement alone, not after waiting for the body.
      {"one byte over announced, body held back", patterned(kCap + 1), 1, true, false, true, true},
  };
  for (const auto &c : cases) {
    // A new server for each case, so seen(1) holds only this case's request.
    LoopbackServer server([&](const std::string &) {
      Reply reply = page("200 OK", c.body);
      reply.repeats = c.repeats;
      reply.announceLength = c.announceLength;
      reply.holdBody = c.holdBody;
      return reply;
    });
    const std::string body = httpget(server.url("/big"));
    if (c.whole) {
      EXPECT_EQ(body.size(), kCap) << c.name;
      EXPECT_TRUE(body == c.body) << c.name;
    } else {
      EXPECT_EQ(body, "") << c.name;
    }
    const std::vector<Seen> seen = server.seen(1);
    // Exactly one request, so a refused body was not fetched a second time.
    ASSERT_EQ(seen.size(), 1u) << c.name;
    // Only checked where the outcome is certain; a body one byte over may fit whole in the
    // kernel's socket buffers.
    if (c.replyCut) {
      EXPECT_EQ(seen[0].replyCut, *c.replyCut) << c.name;
    }
  }
}

TEST_F(Httpget, ReturnsTheBodyAsSentWhateverTheStatus) {
  const struct {
    std::string status, body;
  } cases[] = {
      {"200 OK", std::string("a\0b\0\0c\0", 7)},
      {"404 Not Found", "<html><h1>No such page</h1></html>"},
      {"500 Internal Server Error", std::string("\0broken", 7)},
      {"204 No Content", ""},
  };
  for (const auto &c : cases) {
    LoopbackServer server([&](const std::string &) { return page(c.status, c.body); });
    EXPECT_EQ(httpget(server.url("/page")), c.body) << c.status;
  }
}

TEST_F(Httpget, AsksForThePathAndNamesItself) {
  LoopbackServer server([](const std::string &) { return page("200 OK", "hello"); });
  EXPECT_EQ(httpget(server.url("/dir/file.zip?v=2")), "hello");
  const std::vector<Seen> seen = server.seen(1);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].requestLine, "GET /dir/file.zip?v=2 HTTP/1.1");
  // Matched with the CRLF on both sides, so the header must be a whole line of its own.
  EXPECT_NE(seen[0].head.find("\r\nUser-Agent: QUERNO Downloader\r\n"), std::string::npos) << seen[0].head;
}

TEST_F(Httpget, FollowsRedirectsWithinHttpAndHttpsOnly) {
  LoopbackServer other([](const std::string &) { return page("200 OK", "moved here"); });
  int loops = 0;
  LoopbackServer server([&](const std::string &line) {
    // The prefix ends with a space, so "/moved" does not also match a longer path.
    if (line.rfind("GET /moved ", 0) == 0)
      return redirectTo(other.url("/new"));
    if (line.rfind("GET /to-file ", 0) == 0)
      return redirectTo("file:///etc/passwd");
    // An FTP client that got here would wait for a greeting; the
    // connection alone tells.
    if (line.rfind("GET /to-ftp ", 0) == 0)
      return redirectTo("ftp://127.0.0.1:" + std::to_string(other.port()) + "/");
    // Ends, so that a client without a limit fails the test instead of
    // hanging it.
    return ++loops < 100 ? redirectTo("/loop") : page("200 OK", "end of the loop");
  });
  const struct {
    std::string path, body;
    std::size_t requests;
  } cases[] = {
      {"/moved", "moved here", 1},
      {"/to-file", "", 1},
      {"/to-ftp", "", 1},
      {"/loop", "", 31}, // the first request and 30 redirects
  };
  // The server keeps every request, so the expected count grows across cases.
  std::size_t requests = 0;
  for (const auto &c : cases) {
    EXPECT_EQ(httpget(server.url(c.path)), c.body) << c.path;
    requests += c.requests;
    EXPECT_EQ(server.seen(requests).size(), requests) << c.path;
  }
  // Only the /moved redirect reached other; the ftp redirect made no connection.
  EXPECT_EQ(other.connections(), 1u);
}

TEST_F(Httpget, FailuresGiveAnEmptyString) {
  RefusingPort refusing;
  LoopbackServer server([](const std::string &) {
    Reply reply = page("200 OK", "0123456789");
    // page() announces 10 bytes but only 5 are sent before the connection closes.
    reply.cutAfter = 5;
    return reply;
  });
  const struct {
    const char *name;
    std::string url;
  } cases[] = {
      {"refused connection", refusing.url()}, {"body cut off before its announced length", server.url("/cut")},
      {"file scheme", "file:///etc/passwd"},  {"ftp scheme", "ftp://127.0.0.1:" + std::to_string(server.port()) + "/"},
      {"not a URL", "no url at all"},         {"empty URL", ""},
  };
  // Each failure, from the network or from the URL itself, gives the same empty string.
  for (const auto &c : cases)
    EXPECT_EQ(httpget(c.url), "") << c.name;
}

TEST_F(Httpget, TakesTheProxyFromTheEnvironment) {
  LoopbackServer proxy([](const std::string &line) {
    // Plain requests get an answer through the proxy; a CONNECT tunnel request is refused with
    // 403.
    return line.rfind("CONNECT ", 0) == 0 ? page("403 Forbidden", "") : page("200 OK", "through the proxy");
  });
  const std::string proxyUrl = "http://127.0.0.1:" + std::to_string(proxy.port());
  const struct {
    const char *variable;
    std::string url, requestLine, body;
  } cases[] = {
      {"http_proxy", "http://pixamp.invalid/a", "GET http://pixamp.invalid/a HTTP/1.1", "through the proxy"},
      {"all_proxy", "http://pixamp.invalid/b", "GET http://pixamp.invalid/b HTTP/1.1", "through the proxy"},
      // The tunnel is refused, so only the request shows the proxy was asked.
      {"https_proxy", "https://pixamp.invalid/c", "CONNECT pixamp.invalid:443 HTTP/1.1", ""},
  };
  std::size_t requests = 0;
  for (const auto &c : cases) {
    // Set only for this case; the guard goes at the end of the iteration, before the next variable
    // is set.
    EnvGuard setting(c.variable, proxyUrl);
    EXPECT_EQ(httpget(c.url), c.body) << c.variable;
    // The proxy gets exactly one more request per case, and the last one shows how it was asked.
    const std::vector<Seen> seen = proxy.seen(++requests);
    ASSERT_EQ(seen.size(), requests) << c.variable;
    EXPECT_EQ(seen.back().requestLine, c.requestLine) << c.variable;
  }
}

TEST_F(Httpget, NoProxyListsHostsReachedDirectly) {
  LoopbackServer proxy([](const std::string &) { return page("200 OK", "through the proxy"); });
  LoopbackServer origin([](const std::string &) { return page("200 OK", "direct"); });
  EnvGuard setting("http_proxy", "http://127.0.0.1:" + std::to_string(proxy.port()));
  EnvGuard bypass("no_proxy", "localhost,127.0.0.1");
  EXPECT_EQ(httpget(origin.url("/d")), "direct");
  const std::vector<Seen> seen = origin.seen(1);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].requestLine, "GET /d HTTP/1.1");
  // The proxy saw no request at all.
  EXPECT_TRUE(proxy.seen(0).empty());
}

// The limits in use (30 s to connect, 60 s below 1 byte per second) would
// keep these tests waiting for minutes; shorter ones through the same path
// show that each limit ends the call. The bounds checked are wide, as the
// point is that the call ends, and not by failing at once.
TEST_F(Httpget, GivesUpOnAServerThatNeverAnswers) {
  LoopbackServer server([](const std::string &) {
    Reply reply;
    // A silent reply means no answer is ever sent, so only a time limit can end the call.
    reply.silent = true;
    return reply;
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(detail::httpgetWithin(server.url("/"), {30, 1, 2}), "");
  const auto waited = std::chrono::steady_clock::now() - start;
  // At least a second shows the call waited instead of failing at once; under 30 s shows a limit
  // ended it.
  EXPECT_GE(waited, std::chrono::seconds(1));
  EXPECT_LT(waited, std::chrono::seconds(30));
  EXPECT_EQ(server.seen(1).size(), 1u);
}

TEST_F(Httpget, GivesUpOnAConnectionNeverAccepted) {
  // A listener with a full queue of connections drops further attempts
  // without an answer, like a host behind a firewall that drops them.
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
  // A backlog of 0 and the connection below fill the listener's queue, so the client's connect
  // attempt gets no answer.
  ASSERT_EQ(::listen(listener, 0), 0);
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length), 0);
  const int queued = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_EQ(::connect(queued, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);

  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(detail::httpgetWithin("http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/", {1, 1, 60}), "");
  const auto waited = std::chrono::steady_clock::now() - start;
  // Slightly under a second leaves room for timer rounding while still showing a wait.
  EXPECT_GE(waited, std::chrono::milliseconds(900));
  EXPECT_LT(waited, std::chrono::seconds(30));
  ::close(queued);
  ::close(listener);
}

TEST_F(Httpget, RefusesATlsPeerItCannotVerify) {
  // A self-signed certificate for 127.0.0.1: the name matches, only the
  // issuer is unknown.
  TempDir dir;
  const std::string cert = (dir / "cert.pem").string();
  const std::string key = (dir / "key.pem").string();
  // Valid for one day, with the IP as subject and in subjectAltName, so only the unknown issuer
  // can make verification fail.
  testing_support::commandOutput("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1"
                                 " -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout " +
                                 shellQuote(key) + " -out " + shellQuote(cert) + " 2>/dev/null");
  ASSERT_TRUE(fs::exists(cert));
  // The server prints its port, accepts one connection with a 30 s timeout, and prints whether the
  // handshake served the page or why it was refused.
  writeFile(dir / "server.py", R"(import socket, ssl, sys
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(sys.argv[1], sys.argv[2])
listener = socket.create_server(("127.0.0.1", 0))
listener.settimeout(30)
print(listener.getsockname()[1], flush=True)
connection, _ = listener.accept()
try:
    tls = context.wrap_socket(connection, server_side=True)
    tls.recv(4096)
    tls.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 6\r\nConnection: close\r\n\r\nsecret")
    print("served", flush=True)
except ssl.SSLError as error:
    print("refused:", error.reason, flush=True)
)");
  FILE *server = ::popen(
      ("python3 " + shellQuote((dir / "server.py").string()) + " " + shellQuote(cert) + " " + shellQuote(key))
          .c_str(),
      "r");
  ASSERT_NE(server, nullptr);
  char line[256] = "";
  // The first line is the port the Python server chose.
  ASSERT_NE(std::fgets(line, sizeof line, server), nullptr);
  // strcspn stops at the newline, so only the port's digits go into the URL.
  EXPECT_EQ(httpget("https://127.0.0.1:" + std::string(line, std::strcspn(line, "\n")) + "/"), "");
  std::string outcome;
  // Reading until end of file waits for the server to exit, so its outcome line is complete.
  while (std::fgets(line, sizeof line, server))
    outcome += line;
  ::pclose(server);
  // The server got the client's alert for an unknown CA: the client refused the certificate
  // itself, not some later step.
  EXPECT_EQ(outcome, "refused: TLSV1_ALERT_UNKNOWN_CA\n");
}

// Archives made with Python's zipfile, names stored exactly as given.
std::string zipOf(const TempDir &dir, const std::map<std::string, std::string> &entries, bool deflated = true) {
  // The script takes the archive path, "deflated" or "stored", then pairs of entry name and source
  // file.
  writeFile(dir / "make_zip.py", R"(import sys, zipfile
method = zipfile.ZIP_DEFLATED if sys.argv[2] == "deflated" else zipfile.ZIP_STORED
with zipfile.ZipFile(sys.argv[1], "w") as archive:
    for name, path in zip(sys.argv[3::2], sys.argv[4::2]):
        with open(path, "rb") as source:
            archive.writestr(zipfile.ZipInfo(name), source.read(), method)
)");
  const fs::path archive = dir / "made.zip";
  std::string command = "python3 " + shellQuote((dir / "make_zip.py").string()) + " " + shellQuote(archive.string()) +
                        (deflated ? " deflated" : " stored");
  int n = 0;
  for (const auto &[name, content] : entries) {
    // Sources get numbered file names because entry names such as "../x" cannot serve as file
    // names in dir.
    const fs::path source = dir / ("entry" + std::to_string(n++));
    writeFile(source, content);
    command += " " + shellQuote(name) + " " + shellQuote(source.string());
  }
  testing_support::commandOutput(command);
  std::string bytes = readFile(archive);
  // The archive is removed once read, so the next call writes a fresh one at the same path.
  fs::remove(archive);
  return bytes;
}

// The explicit length, 22, keeps the zero byte and "tail": 8 + 1 + 8 + 1 + 4 bytes.
const std::string kNotes("line one\nline two\0tail", 22);

// Serves an archive at /files.zip, a damaged one at /damaged.zip and a web
// page at /page.html; anything else is a 404 page.
class UnzipFileFromUrl : public DownloadTest {
protected:
  // work_ is declared before files_ and damaged_, so it exists when zipOf writes into it.
  UnzipFileFromUrl()
      : files_(
            zipOf(work_, {{"README.TXT", "abc"}, {"Docs/Notes.txt", kNotes}, {"empty.txt", ""}, {"../x", "escaped"}})),
        damaged_(damagedZip()), server_([this](const std::string &line) {
          // Each request line is matched by prefix with a trailing space; the 404 page answers any
          // other path.
          if (line.rfind("GET /files.zip ", 0) == 0)
            return page("200 OK", files_);
          if (line.rfind("GET /damaged.zip ", 0) == 0)
            return page("200 OK", damaged_);
          if (line.rfind("GET /page.html ", 0) == 0)
            return page("200 OK", "<html><body>No archive here</body></html>");
          return page("404 Not Found", "<html><body>No such file</body></html>");
        }) {}

  std::string url(const std::string &path) const { return server_.url(path); }

  // Every file and folder under `root`, relative to it.
  static std::set<std::string> tree(const fs::path &root) {
    std::set<std::string> names;
    // Recursive, so a folder made for a target shows up even when its file is gone.
    for (const auto &entry : fs::recursive_directory_iterator(root))
      names.insert(fs::relative(entry.path(), root).string());
    return names;
  }

private:
  // One stored entry with a byte of its data changed, so that only its
  // checksum tells.
  std::string damagedZip() {
    // Stored, not deflated, so the text appears as plain bytes in the archive and can be changed
    // in place.
    std::string bytes = zipOf(work_, {{"damaged.txt", "DATA THAT WILL NOT MATCH ITS CHECKSUM"}}, false);
    // The first match is in the entry's data; "D" becomes "d", so only the CRC check can catch it.
    bytes[bytes.find("DATA THAT")] = 'd';
    return bytes;
  }

  TempDir work_;
  std::string files_, damaged_;
  LoopbackServer server_;
};

TEST_F(UnzipFileFromUrl, ReadsAnEntryIntoMemoryUpToItsFirstZeroByte) {
  const struct {
    std::string entry, text;
  } cases[] = {
      {"README.TXT", "abc"},
      {"readme.txt", "abc"},
      {"docs/NOTES.TXT", "line one\nline two"},
      {"empty.txt", ""},
  };
  for (const auto &c : cases)
    EXPECT_EQ(unzipFileFromUrl(url("/files.zip"), c.entry, "memory"), c.text) << c.entry;
}

TEST_F(UnzipFileFromUrl, WritesAnEntryWholeToTheTargetFile) {
  TempDir dir;
  writeFile(dir / "existing.txt", "an older and longer content than the entry has");
  // A target in folders that do not exist yet, and an existing file longer than the entry, which
  // must be replaced whole, not overwritten in part.
  for (const fs::path &target : {dir / "new" / "folder" / "notes.txt", dir / "existing.txt"}) {
    EXPECT_EQ(unzipFileFromUrl(url("/files.zip"), "DOCS/notes.txt", target.string()), target.string());
    EXPECT_EQ(readFile(target), kNotes) << target;
  }
}

TEST_F(UnzipFileFromUrl, FailuresExtractNothingAndLeaveFilesAlone) {
  RefusingPort refusing;
  const struct {
    const char *name;
    std::string url, entry;
  } cases[] = {
      {"download fails", refusing.url(), "README.TXT"},
      {"404 page", url("/missing.zip"), "README.TXT"},
      {"web page instead of an archive", url("/page.html"), "README.TXT"},
      {"no such entry", url("/files.zip"), "README"},
      {"entry stepping out of its folder", url("/files.zip"), "../x"},
  };
  for (const auto &c : cases) {
    // A fresh folder for each case, so tree() shows only what that case left.
    TempDir dir;
    writeFile(dir / "existing.txt", "keep me");
    EXPECT_EQ(unzipFileFromUrl(c.url, c.entry, "memory"), "") << c.name;
    EXPECT_EQ(unzipFileFromUrl(c.url, c.entry, (dir / "existing.txt").string()), "") << c.name;
    EXPECT_EQ(unzipFileFromUrl(c.url, c.entry, (dir / "new" / "file.txt").string()), "") << c.name;
    EXPECT_EQ(readFile(dir / "existing.txt"), "keep me") << c.name;
    // Nothing beyond existing.txt: no "new" folder was made for a failed extraction.
    EXPECT_EQ(tree(dir.path()), std::set<std::string>{"existing.txt"}) << c.name;
  }
}

TEST_F(UnzipFileFromUrl, AnEntryNameNeverChoosesWhereToWrite) {
  TempDir dir;
  fs::create_directories(dir / "work" / "inner");
  const fs::path before = fs::current_path();
  // Moved into work/inner, so a relative target and an entry named "../x" would both land inside
  // dir if either decided the place.
  fs::current_path(dir / "work" / "inner");
  const std::string relative = unzipFileFromUrl(url("/files.zip"), "../x", "out.txt");
  const std::string absolute = unzipFileFromUrl(url("/files.zip"), "../x", (dir / "work" / "abs.txt").string());
  fs::current_path(before);
  EXPECT_EQ(relative, "");
  EXPECT_EQ(absolute, "");
  // Only the folders made above are left: neither out.txt, abs.txt nor a file named x was written.
  EXPECT_EQ(tree(dir.path()), (std::set<std::string>{"work", "work/inner"}));
}

// A failure halfway (the damaged entry's data is all written before its
// checksum is found wrong) must not cost the file already at the target,
// nor leave a part-written one or the folders made for it.
TEST_F(UnzipFileFromUrl, AFailedExtractionGivesAnEmptyStringAndChangesNothing) {
  TempDir dir;
  writeFile(dir / "damaged.txt", "older content");
  EXPECT_EQ(unzipFileFromUrl(url("/damaged.zip"), "damaged.txt", "memory"), "");
  EXPECT_EQ(unzipFileFromUrl(url("/damaged.zip"), "damaged.txt", (dir / "damaged.txt").string()), "");
  EXPECT_EQ(unzipFileFromUrl(url("/damaged.zip"), "damaged.txt", (dir / "a" / "b" / "new.txt").string()), "");
  // The zip reader takes no target of 260 characters or more.
  const fs::path tooLong = dir / std::string(200, 'n') / std::string(60, 'n');
  EXPECT_EQ(unzipFileFromUrl(url("/files.zip"), "README.TXT", tooLong.string()), "");
  EXPECT_EQ(readFile(dir / "damaged.txt"), "older content");
  // The older content survives and neither the "a/b" folders nor the long-named ones remain.
  EXPECT_EQ(tree(dir.path()), std::set<std::string>{"damaged.txt"});
}

} // namespace
