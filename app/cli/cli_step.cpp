#include "app/cli/cli_step.h"

#include <iostream>

void Report(const std::string& text) { std::cerr << "quorvale-decrypt: " << text << '\n'; }

TExitCode UsageError(const std::string& reason) {
  std::cerr << "quorvale-decrypt: " << reason << "\nTry 'quorvale-decrypt --help' for more information.\n";
  return {kExitUsage};
}

std::string Counted(std::size_t count, const std::string& noun) {
  return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}
