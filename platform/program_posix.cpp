/*
 * Takes the arguments straight from argv and the version from build-time constants, so nothing
 * here opens a file.
 */
#include "platform/program.h"

namespace platform {

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  // With argc 0, argv + 1 would lie past argv + argc, an invalid range.
  if (argc < 1) return {};
  return std::vector<std::string>(argv + 1, argv + argc);
}

std::optional<FileVersion> ProgramFileVersion(const std::string&) { return std::nullopt; }

std::optional<FileVersion> OwnProgramVersion() {
  FileVersion version;
  version.major = QD_VERSION_MAJOR;
  version.minor = QD_VERSION_MINOR;
  version.release = QD_VERSION_PATCH;
  version.build = QD_VERSION_TWEAK;
  version.pre_release = QD_VERSION_PRERELEASE != 0;
  return version;
}

}  // namespace platform
