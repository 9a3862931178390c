// The real game under --control, as a bot drives it: commands go to its standard input, each
// `dump` comes back as one line of JSON on its standard output.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

namespace testsupport {

/// In a forked child: becomes the game, run with `args`.
[[noreturn]] inline void execGame(const std::vector<std::string>& args) {
  std::vector<std::string> all = {MIMICAT_BIN};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  ::execv(argv[0], argv.data());
  ::_exit(127);
}

class ControlledGame {
 public:
  /// Starts the binary headless with --control and `args` (one argument a string); its standard
  /// error goes to `errorFile` when one is named.
  explicit ControlledGame(const std::vector<std::string>& args, const std::string& errorFile = "") {
    int in[2], out[2];
    // Closed on exec: a game started from another thread must not hold this one's pipes open.
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      ::close(in[1]);
      ::close(out[0]);
      if (!errorFile.empty()) {
        const int err = ::open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (err >= 0) ::dup2(err, 2);
      }
      std::vector<std::string> all = {"--headless", "--control"};
      all.insert(all.end(), args.begin(), args.end());
      execGame(all);
    }
    ::close(in[0]);
    ::close(out[1]);
    to_ = ::fdopen(in[1], "w");
    from_ = ::fdopen(out[0], "r");
  }
  ~ControlledGame() {
    if (to_) std::fclose(to_);
    if (from_) std::fclose(from_);
    if (pid_ > 0) {
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
  }
  ControlledGame(const ControlledGame&) = delete;
  ControlledGame& operator=(const ControlledGame&) = delete;

  /// Sends one command line.
  void send(const std::string& line) {
    std::fputs((line + "\n").c_str(), to_);
  }
  /// Runs `n` frames and returns the dump of the last.
  nlohmann::json step(int n = 1) { return nlohmann::json::parse(stepText(n)); }
  /// The same dump as its text, for a reader that keeps only what it needs.
  std::string stepText(int n = 1) {
    send("run " + std::to_string(n));
    send("dump");
    std::fflush(to_);
    frame_ += n;
    std::string line;
    for (int c; (c = std::fgetc(from_)) != EOF && c != '\n';) line += static_cast<char>(c);
    if (line.empty()) throw std::runtime_error("the game sent no dump");
    return line;
  }
  /// The last frame run.
  long frame() const { return frame_; }
  /// Ends the input, so the game ends as --frames would; its exit code.
  int finish() {
    std::fclose(to_);
    to_ = nullptr;
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  std::FILE* to_ = nullptr;
  std::FILE* from_ = nullptr;
  long frame_ = 0;
};

}  // namespace testsupport
