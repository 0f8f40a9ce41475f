// The running program: its arguments as UTF-8 and the version it carries.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The arguments after the program's name, as UTF-8. On Windows they are read again from the
// process's UTF-16 command line, since `argv` there is in the ANSI code page and would lose every
// character outside it.
std::vector<std::string> ProgramArguments(int argc, char** argv);

struct FileVersion {
  std::uint16_t major = 0;
  std::uint16_t minor = 0;
  std::uint16_t release = 0;
  std::uint16_t build = 0;
  bool pre_release = false;
};

// The version of the program file at `path`: on Windows its version resource (the file version
// of the fixed part; `pre_release` is the flag as stored, whatever the flags mask says),
// std::nullopt when it has none or cannot be read. Other systems keep no version in program
// files: always std::nullopt.
std::optional<FileVersion> ProgramFileVersion(const std::string& path);
// This program's version: on Windows read back from its own file as above, elsewhere the
// version it was built with.
std::optional<FileVersion> OwnProgramVersion();

}  // namespace platform
