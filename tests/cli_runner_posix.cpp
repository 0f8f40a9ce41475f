/*
 * Forks a child that puts pipes on its standard output and error and then executes the program,
 * while the parent drains both pipes in one poll loop, so that neither can fill and stall the
 * child. The parent drops its own writing ends right after the fork; otherwise end of file would
 * never arrive. Only after both streams end does it reap the child.
 */
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

#include "tests/cli_runner_posix.h"

namespace testing_support {
namespace {

Outcome Run(const std::vector<std::string>& arguments, const RunOptions& options,
            const std::function<void()>& in_child) {
  int out_pipe[2];
  int err_pipe[2];
  if (::pipe(out_pipe) != 0 || ::pipe(err_pipe) != 0) throw std::runtime_error("pipe");
  // Closed before the fork, so the child inherits no reading end and its writes find a broken
  // pipe.
  if (options.output == ChildOutput::kReaderGone) {
    ::close(out_pipe[0]);
    out_pipe[0] = -1;
  }
  const pid_t child = ::fork();
  if (child == 0) {
    if (options.output == ChildOutput::kClosed) {
      ::close(1);
    } else {
      ::dup2(out_pipe[1], 1);
    }
    ::dup2(err_pipe[1], 2);
    if (out_pipe[0] >= 0) ::close(out_pipe[0]);
    ::close(out_pipe[1]);
    ::close(err_pipe[0]);
    ::close(err_pipe[1]);
    std::vector<char*> argv;
    static char program[] = QD_CLI_PATH;
    argv.push_back(program);
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    ::setenv("LC_ALL", "C.UTF-8", 1);
    // Runs after the redirection, so the hook can still replace descriptor 1 or 2.
    if (in_child) in_child();
    ::execv(program, argv.data());
    ::_exit(127);
  }
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  Outcome outcome;
  bool acted = false;
  // poll skips negative descriptors, so a reader already gone (-1) needs no special case.
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  int open_streams = out_pipe[0] >= 0 ? 2 : 1;
  while (open_streams > 0) {
    ::poll(fds, 2, -1);
    for (pollfd& fd : fds) {
      // At end of file POLLHUP may come without POLLIN; the read then returns 0 and retires the
      // stream.
      if (fd.fd < 0 || (fd.revents & (POLLIN | POLLHUP)) == 0) continue;
      char buffer[4096];
      const ssize_t got = ::read(fd.fd, buffer, sizeof buffer);
      if (got <= 0) {
        ::close(fd.fd);
        fd.fd = -1;
        --open_streams;
        continue;
      }
      (fd.fd == out_pipe[0] ? outcome.out : outcome.err).append(buffer, static_cast<std::size_t>(got));
      if (fd.fd == out_pipe[0] && !acted && options.on_first_output) {
        acted = true;
        options.on_first_output(child);
      }
    }
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // A child killed by SIGINT (2) yields 130; a failed execv yields 127.
  outcome.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return outcome;
}

}  // namespace

const char* const kLogFileStart = "\xEF\xBB\xBF";

Outcome RunCli(const std::vector<std::string>& arguments, const RunOptions& options) {
  return Run(arguments, options, {});
}

Outcome RunCliPreparedBy(const std::vector<std::string>& arguments, const std::function<void()>& in_child) {
  return Run(arguments, {}, in_child);
}

}  // namespace testing_support
