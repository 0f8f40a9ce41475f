#include "app/cli/cli_options.h"

#include "engine/key_derivation.h"

const char* const kCliUsage =
    "Usage: quorvale-decrypt (--pair ENCRYPTED ORIGINAL | --key HEX) [--delete-encrypted] [--log FILE] PATH...\n"
    "\n"
    "Decrypts every .zonk file in the given files and folders (folders recursively) into a file\n"
    "beside it named without the .zonk extension.\n"
    "\n"
    "  --pair ENCRYPTED ORIGINAL  learn the key from an encrypted file and its original\n"
    "                             (either order, each at least 640 bytes)\n"
    "  --key HEX                  use a known key: the 16 hexadecimal digits shown for it\n"
    "  --delete-encrypted         delete each encrypted file once it has been decrypted\n"
    "                             (encrypted files are kept by default)\n"
    "  --log FILE                 also save the results log as FILE\n"
    "  --help                     show this text\n"
    "\n"
    "Exit codes: 0 every encrypted file met was decrypted; 1 no key; 2 usage error;\n"
    "3 some encrypted file was not decrypted; 130 aborted (Ctrl-C or SIGTERM).\n";

std::optional<TCliOptions> ParseCliOptions(const std::vector<std::string>& arguments, std::string& error) {
  TCliOptions options;
  bool options_ended = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    const auto needs = [&](std::size_t count) {
      if (i + count < arguments.size()) return true;
      error = argument + " needs " + (count == 1 ? "a value" : std::to_string(count) + " values");
      return false;
    };
    if (options_ended || argument.size() < 2 || argument[0] != '-') {
      options.paths.push_back(argument);
    } else if (argument == "--") {
      options_ended = true;
    } else if (argument == "--help" || argument == "-h") {
      options.help = true;
    } else if (argument == "--pair") {
      if (!needs(2)) return std::nullopt;
      options.pair = std::vector<std::string>{arguments[i + 1], arguments[i + 2]};
      i += 2;
    } else if (argument == "--key") {
      if (!needs(1)) return std::nullopt;
      options.key_text = arguments[++i];
      if (!ParseKeyText(*options.key_text)) {
        error = "--key takes 16 hexadecimal digits, not \"" + *options.key_text + "\"";
        return std::nullopt;
      }
    } else if (argument == "--delete-encrypted") {
      options.delete_encrypted = true;
    } else if (argument == "--log") {
      if (!needs(1)) return std::nullopt;
      options.log_file = arguments[++i];
    } else {
      error = "unknown option " + argument;
      return std::nullopt;
    }
  }
  if (options.help) return options;
  if (options.pair.has_value() == options.key_text.has_value()) {
    error = "give either --pair ENCRYPTED ORIGINAL or --key HEX";
    return std::nullopt;
  }
  if (options.paths.empty()) {
    error = "no PATH to decrypt given";
    return std::nullopt;
  }
  return options;
}
