#include "child_roles.h"

#include "threads/threads.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace child {

namespace {

void writeAll(int fd, const std::string &bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0)
      std::_Exit(99);
    done += static_cast<std::size_t>(n);
  }
}

int runRole(const std::string &role, const std::vector<std::string> &args) {
  if (role == "crlf") {
    writeAll(1, "a\rb\n");
  } else if (role == "big") {
    std::string out(kBigSize, ' ');
    for (std::size_t i = 0; i < out.size(); ++i)
      out[i] = bigByte(i);
    writeAll(1, out);
  } else if (role == "zeros") {
    writeAll(1, std::string("x\0y\0\0z", 6));
    writeAll(2, std::string("\0err", 4));
  } else if (role == "grandchild") {
    // The grandchild keeps the inherited output open after its parent ends.
    if (::fork() == 0) {
      ::usleep(500000);
      writeAll(1, "late");
      std::_Exit(0);
    }
    writeAll(1, "early ");
  } else if (role == "args") {
    // Each argument followed by a zero byte, so any other byte shows as it is.
    for (const std::string &a : args)
      writeAll(1, a + '\0');
  } else if (role == "exit") {
    return std::atoi(args.at(0).c_str());
  } else if (role == "streams") {
    // What the child was given: its input, its session, its terminal.
    struct stat in, null;
    bool stdinIsNull = ::fstat(0, &in) == 0 && ::stat("/dev/null", &null) == 0 && in.st_rdev == null.st_rdev &&
                       S_ISCHR(in.st_mode);
    bool ownSession = ::getsid(0) == ::getpid();
    bool noTerminal = ::open("/dev/tty", O_RDONLY) < 0;
    writeAll(1, std::string(stdinIsNull ? "stdin:null" : "stdin:other") + (ownSession ? " session:own" : " session:shared") +
                    (noTerminal ? " tty:none" : " tty:some"));
  } else if (role == "fds") {
    // The descriptors this child was given, in order.
    std::string list;
    DIR *fds = ::opendir("/proc/self/fd");
    std::vector<int> open;
    while (dirent *e = ::readdir(fds))
      if (e->d_name[0] != '.' && std::atoi(e->d_name) != ::dirfd(fds))
        open.push_back(std::atoi(e->d_name));
    ::closedir(fds);
    std::sort(open.begin(), open.end());
    for (int fd : open)
      list += std::to_string(fd) + " ";
    writeAll(1, list);
  } else if (role == "sigpipe" || role == "sigpipe-to") {
    // How SIGPIPE stands, on standard output or into the file args[0].
    struct sigaction now {};
    ::sigaction(SIGPIPE, nullptr, &now);
    std::string seen = now.sa_handler == SIG_IGN ? "ignored" : now.sa_handler == SIG_DFL ? "default" : "handled";
    seen += ::getsid(0) == ::getpid() ? " session:own" : " session:shared";
    if (role == "sigpipe")
      writeAll(1, seen.substr(0, seen.find(' ')));
    else
      std::ofstream(args.at(0)) << seen;
  } else if (role == "flood") {
    const std::string mib(1 << 20, 'x');
    for (int i = 0; i < std::atoi(args.at(0).c_str()); ++i)
      writeAll(1, mib);
  } else if (role == "line300") {
    writeAll(1, std::string(300, 'L') + "\n");
  } else if (role == "linger") {
    // Ends its output, then runs on for a while before leaving a mark.
    writeAll(1, "bye");
    ::close(1);
    ::close(2);
    ::sleep(2);
    std::ofstream(args.at(0)) << "ran";
  } else if (role == "tone") {
    pixlib::detail::playTone(std::atoi(args.at(0).c_str()), std::atoi(args.at(1).c_str()));
  } else if (role == "touch") {
    std::ofstream(args.at(0)) << "ran";
  } else if (role == "run-beside") {
    // Which "pixamp-probe" is found from a copy of this program.
    pixlib::AppRunStdout("pixamp-probe", {}, [](std::string all) { writeAll(1, all); });
  } else if (role == "pipe") {
    // A processPipe that runs args[0]; its failure must end this process.
    pixlib::processPipe p;
    p.command = args.at(0);
    p.onChunk = [](std::string) {};
    p.onEnd = [](std::string) {};
    p.run();
  } else if (role == "pipe-thread") {
    // The same failure, met on a worker thread.
    std::thread([&] {
      pixlib::processPipe p;
      p.command = args.at(0);
      p.onChunk = [](std::string) {};
      p.onEnd = [](std::string) {};
      p.run();
    }).join();
  } else if (role == "admin") {
    std::atexit([] { writeAll(1, "exit handlers ran"); });
    pixlib::startRunAsAdmin(args.at(0), args.at(1));
  } else {
    return 98;
  }
  return 0;
}

// Reads this process's own arguments before main, when there is no argv.
const bool kChildRole = [] {
  std::string all;
  {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    all.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } // closed before the role runs, so that it sees only what it was given
  std::vector<std::string> argv;
  for (std::size_t start = 0; start < all.size();) {
    std::size_t end = all.find('\0', start);
    argv.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  const std::string prefix = "--child=";
  if (argv.size() < 2 || argv[1].compare(0, prefix.size(), prefix) != 0)
    return false;
  int code = runRole(argv[1].substr(prefix.size()), std::vector<std::string>(argv.begin() + 2, argv.end()));
  std::fflush(nullptr);
  std::_Exit(code);
}();

} // namespace

std::string program() {
  char buffer[4096];
  ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer);
  return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

std::string command(const std::string &role, const std::string &args) {
  return "\"" + program() + "\" --child=" + role + (args.empty() ? "" : " " + args);
}

} // namespace child
