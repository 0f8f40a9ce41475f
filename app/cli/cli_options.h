// Command line of quorvale-decrypt:
//   quorvale-decrypt (--pair ENCRYPTED ORIGINAL | --key HEX) [--delete-encrypted] [--log FILE] PATH...
#pragma once

#include <optional>
#include <string>
#include <vector>

struct TCliOptions {
  std::optional<std::vector<std::string>> pair;  // the two files, in the order given
  std::optional<std::string> key_text;
  bool delete_encrypted = false;
  std::optional<std::string> log_file;
  std::vector<std::string> paths;
  bool help = false;
};

// Parses the arguments after the program name; on a usage error returns std::nullopt with a
// one-line reason in `error`.
std::optional<TCliOptions> ParseCliOptions(const std::vector<std::string>& arguments, std::string& error);

extern const char* const kCliUsage;
