#include "app/cli/cli_options.h"

#include <algorithm>
#include <functional>
#include <span>

#include "engine/key_derivation.h"
#include "engine/utils.h"

namespace {

// One option: its spellings, its values as the usage shows them, its help text (lines joined
// by '\n'), and what it does to the options with its values.
struct TOptionDefinition {
  std::vector<std::string> names;
  std::vector<std::string> values;
  std::string help;
  // Sets what the option says; false with `error` set when a value is malformed.
  std::function<bool(TCliOptions&, std::span<const std::string> values, std::string& error)> apply;
  // Given twice, the second would silently win (a script that appends options could switch
  // keys or records): a usage error instead.
  bool once = false;
};

const std::vector<TOptionDefinition>& Options() {
  static const std::vector<TOptionDefinition> options = {
      {{"--pair"}, {"ENCRYPTED", "ORIGINAL"},
       "learn the key from an encrypted file and its original\n(either order, each at least 640 bytes)",
       [](TCliOptions& o, std::span<const std::string> v, std::string&) {
         o.pair = std::vector<std::string>{v[0], v[1]};
         return true;
       }, true},
      {{"--key"}, {"HEX"}, "use a known key: the 16 hexadecimal digits shown for it",
       [](TCliOptions& o, std::span<const std::string> v, std::string& error) {
         o.key_text = v[0];
         if (ParseKeyText(v[0])) return true;
         error = "--key takes 16 hexadecimal digits, not \"" + PrintableName(v[0]) + "\"";
         return false;
       }, true},
      {{"--find-key"}, {},
       "learn the key from the leading bytes of the encrypted files\nunder the PATHs (photos, documents, archives, ...)",
       [](TCliOptions& o, std::span<const std::string>, std::string&) { return o.find_key = true; }, true},
      {{"--dry-run"}, {}, "print the key and the encrypted files that would be\ndecrypted; write nothing",
       [](TCliOptions& o, std::span<const std::string>, std::string&) { return o.dry_run = true; }},
      {{"--delete-encrypted"}, {},
       "delete each encrypted file once it has been decrypted and\nchecked (encrypted files are kept by default)",
       [](TCliOptions& o, std::span<const std::string>, std::string&) { return o.delete_encrypted = true; }},
      {{"--no-overwrite"}, {}, "leave every existing output as it is (that file is skipped)",
       [](TCliOptions& o, std::span<const std::string>, std::string&) { return o.no_overwrite = true; }},
      {{"--jobs"}, {"N"},
       "restore up to N files at once (1 to 64; by default 16 on a\nnetwork share, 4 on a local disk, 2 on a spinning or removable\none); the log, report and counts keep the walk's order",
       [](TCliOptions& o, std::span<const std::string> v, std::string& error) {
         const std::string& text = v[0];
         if (!text.empty() && text.size() <= 2 && std::all_of(text.begin(), text.end(), [](char c) {
               return c >= '0' && c <= '9';
             })) {
           const std::size_t jobs = std::stoul(text);
           if (jobs >= 1 && jobs <= 64) {
             o.jobs = jobs;
             return true;
           }
         }
         error = "--jobs takes a number from 1 to 64, not \"" + PrintableName(text) + "\"";
         return false;
       }, true},
      {{"--log"}, {"FILE"}, "also save the results log as FILE",
       [](TCliOptions& o, std::span<const std::string> v, std::string&) {
         o.log_file = v[0];
         return true;
       }, true},
      {{"--report"}, {"FILE"}, "write one JSON line per encrypted file met to FILE",
       [](TCliOptions& o, std::span<const std::string> v, std::string&) {
         o.report_file = v[0];
         return true;
       }, true},
      {{"--help", "-h"}, {}, "show this text",
       [](TCliOptions& o, std::span<const std::string>, std::string&) { return o.help = true; }},
      {{"--version"}, {}, "show the product name and version",
       [](TCliOptions& o, std::span<const std::string>, std::string&) { return o.version = true; }},
  };
  return options;
}

const TOptionDefinition* Find(const std::string& argument) {
  for (const TOptionDefinition& definition : Options()) {
    for (const std::string& name : definition.names) {
      if (name == argument) return &definition;
    }
  }
  return nullptr;
}

std::string Synopsis(const TOptionDefinition& definition) {
  std::string text = definition.names.front();
  for (const std::string& value : definition.values) text += " " + value;
  return text;
}

}  // namespace

std::string CliUsage() {
  constexpr std::size_t kColumn = 29;
  std::string text =
      "Usage: quorvale-decrypt (--pair ENCRYPTED ORIGINAL | --key HEX | --find-key) [--dry-run]\n"
      "                        [--delete-encrypted] [--no-overwrite] [--jobs N] [--log FILE] [--report FILE]\n"
      "                        PATH...\n"
      "\n"
      "Decrypts every .zonk file in the given files and folders (folders recursively) into a file\n"
      "beside it named without the .zonk extension, and checks each decrypted file against what its\n"
      "type must begin with.\n"
      "\n";
  for (const TOptionDefinition& definition : Options()) {
    std::string line = "  " + Synopsis(definition);
    line.resize(std::max(line.size() + 2, kColumn), ' ');
    std::size_t start = 0;
    for (;;) {
      const std::size_t end = definition.help.find('\n', start);
      text += line + definition.help.substr(start, end - start) + "\n";
      if (end == std::string::npos) break;
      start = end + 1;
      line.assign(kColumn, ' ');
    }
  }
  text +=
      "\n"
      "Exit codes: 0 every encrypted file met was decrypted (or, with --dry-run, the key is known);\n"
      "1 no key; 2 usage error; 3 some encrypted file was not decrypted or failed its check;\n"
      "130 aborted (Ctrl-C or SIGTERM).\n";
  return text;
}

std::optional<TCliOptions> ParseCliOptions(const std::vector<std::string>& arguments, std::string& error) {
  TCliOptions options;
  bool options_ended = false;
  std::vector<const TOptionDefinition*> given;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (options_ended || argument.size() < 2 || argument[0] != '-') {
      options.paths.push_back(argument);
      continue;
    }
    if (argument == "--") {
      options_ended = true;
      continue;
    }
    const TOptionDefinition* definition = Find(argument);
    if (definition == nullptr) {
      error = "unknown option " + PrintableName(argument);
      return std::nullopt;
    }
    if (definition->once && std::find(given.begin(), given.end(), definition) != given.end()) {
      error = argument + " may be given only once";
      return std::nullopt;
    }
    given.push_back(definition);
    const std::size_t count = definition->values.size();
    if (i + count >= arguments.size()) {
      error = argument + " needs " + (count == 1 ? "a value" : std::to_string(count) + " values");
      return std::nullopt;
    }
    if (!definition->apply(options, std::span(arguments).subspan(i + 1, count), error)) return std::nullopt;
    i += count;
  }
  if (options.help || options.version) return options;
  const int key_sources = int{options.pair.has_value()} + int{options.key_text.has_value()} + int{options.find_key};
  if (key_sources != 1) {
    error = "give one of --pair ENCRYPTED ORIGINAL, --key HEX or --find-key";
    return std::nullopt;
  }
  if (options.dry_run && (options.log_file || options.report_file)) {
    error = "--dry-run writes nothing: it takes no --log or --report";
    return std::nullopt;
  }
  if (options.paths.empty()) {
    error = "no PATH to decrypt given";
    return std::nullopt;
  }
  return options;
}
