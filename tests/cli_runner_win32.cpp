// The Windows runner: the program starts through CreateProcessW on this program's console and in
// its process group (a group of its own would start with Ctrl-C ignored), with one thread per
// captured pipe so that neither pipe can fill while the other is waited on.
#include <windows.h>

#include <filesystem>
#include <stdexcept>
#include <thread>

#include "tests/cli_runner.h"

namespace testing_support {
namespace {

std::wstring Wide(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end())).wstring();
}

// How CommandLineToArgvW and the C runtime split a command line: an argument with a blank or a
// quote is quoted; backslashes count only before a quote, where each is doubled and the quote
// escaped.
void AppendArgument(std::wstring& line, const std::wstring& argument) {
  if (!line.empty()) line += L' ';
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += argument;
    return;
  }
  line += L'"';
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    line.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(2 * backslashes, L'\\');
  line += L'"';
}

// The program lies in the build folder beside this test program's; QD_CLI_PATH is relative to
// this program's folder, so the pair can be moved together.
std::wstring ProgramPath() {
  std::wstring self(32768, L'\0');
  self.resize(::GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
  return (std::filesystem::path(self).parent_path() / std::filesystem::path(QD_CLI_PATH)).lexically_normal().wstring();
}

class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() { Close(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return handle_; }
  HANDLE* out() { return &handle_; }
  void Close() {
    if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
    handle_ = nullptr;
  }

 private:
  HANDLE handle_ = nullptr;
};

// A pipe whose writing end the child inherits.
void MakePipe(Handle& read_end, Handle& write_end) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  if (!::CreatePipe(read_end.out(), write_end.out(), &inherit, 0)) throw std::runtime_error("CreatePipe");
  ::SetHandleInformation(read_end.get(), HANDLE_FLAG_INHERIT, 0);
}

void ReadAll(HANDLE pipe, std::string& into, const std::function<void()>& on_first = {}) {
  char buffer[4096];
  DWORD got = 0;
  bool first = true;
  while (::ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) {
    into.append(buffer, got);
    if (first && on_first) on_first();
    first = false;
  }
}

// Standard error is a text stream of the C runtime, which ends its lines in CR LF on Windows.
std::string WithLineFeeds(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' || i + 1 == text.size() || text[i + 1] != '\n') out += text[i];
  }
  return out;
}

}  // namespace

const char* const kLogFileStart = "";

Outcome RunCli(const std::vector<std::string>& arguments, const RunOptions& options) {
  Handle out_read, out_write, err_read, err_write;
  MakePipe(err_read, err_write);
  if (options.output != ChildOutput::kClosed) MakePipe(out_read, out_write);
  if (options.output == ChildOutput::kReaderGone) out_read.Close();
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  Handle input(::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0,
                             nullptr));

  const std::wstring program = ProgramPath();
  std::wstring command_line;
  AppendArgument(command_line, program);
  for (const std::string& argument : arguments) AppendArgument(command_line, Wide(argument));

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input.get();
  startup.hStdOutput = out_write.get();
  startup.hStdError = err_write.get();
  PROCESS_INFORMATION process{};
  // Wine, when the machine is loaded, now and then fails to start a process with
  // ERROR_INTERNAL_ERROR before the program runs at all; the start is tried again, any other
  // error ends the test.
  for (int attempt = 1;; ++attempt) {
    if (::CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                         &process)) {
      break;
    }
    const DWORD error = ::GetLastError();
    if (error != ERROR_INTERNAL_ERROR || attempt == 5) {
      throw std::runtime_error("CreateProcessW failed: " + std::to_string(error));
    }
    ::Sleep(200);
  }
  Handle child(process.hProcess);
  Handle thread(process.hThread);
  // Only the child may hold the writing ends now, so the reads below end when it does.
  out_write.Close();
  err_write.Close();
  input.Close();

  Outcome outcome;
  std::thread error_reader([&] { ReadAll(err_read.get(), outcome.err); });
  if (out_read.get() != nullptr) {
    ReadAll(out_read.get(), outcome.out, [&] {
      if (options.on_first_output) options.on_first_output(static_cast<ChildProcess>(process.dwProcessId));
    });
  }
  error_reader.join();
  ::WaitForSingleObject(child.get(), INFINITE);
  DWORD exit_code = 0;
  ::GetExitCodeProcess(child.get(), &exit_code);
  outcome.exit_code = static_cast<int>(exit_code);
  outcome.err = WithLineFeeds(outcome.err);
  return outcome;
}

}  // namespace testing_support
