#include "app/cli/cli_options.h"

#include <algorithm>
#include <functional>
#include <span>

#include "engine/key_derivation.h"
#include "engine/utils.h"

namespace {

using TApplied = TResult<void, TUsageError>;

// One option: its spellings, its values as the usage shows them, its help text (lines joined
// by '\n'), and what it does to the options with its values.
struct TOptionDefinition {
  std::vector<std::string> names;
  std::vector<std::string> values;
  std::string help;
  // Sets what the option says, or says why a value is malformed.
  std::function<TApplied(TCliOptions&, std::span<const std::string> values)> apply;
  // Given twice, the second would silently win (a script that appends options could switch
  // keys or records): a usage error instead.
  bool once = false;
};

const std::vector<TOptionDefinition>& Options() {
  static const std::vector<TOptionDefinition> options = {
      {{"--pair"}, {"ENCRYPTED", "ORIGINAL"},
       "learn the key from an encrypted file and its original\n(either order, each at least 640 bytes)",
       [](TCliOptions& o, std::span<const std::string> v) -> TApplied {
         o.pair = std::vector<std::string>{v[0], v[1]};
         return {};
       }, true},
      {{"--key"}, {"HEX"}, "use a known key: the 16 hexadecimal digits shown for it",
       [](TCliOptions& o, std::span<const std::string> v) -> TApplied {
         o.key_text = v[0];
         if (ParseKeyText(v[0])) return {};
         return TUsageError{"--key takes 16 hexadecimal digits, not \"" + PrintableName(v[0]) + "\""};
       }, true},
      {{"--find-key"}, {},
       "learn the key from the leading bytes of the encrypted files\nunder the PATHs (photos, documents, archives, ...)",
       [](TCliOptions& o, std::span<const std::string>) -> TApplied { o.find_key = true; return {}; }, true},
      {{"--dry-run"}, {}, "print the key and the encrypted files that would be\ndecrypted; write nothing",
       [](TCliOptions& o, std::span<const std::string>) -> TApplied { o.dry_run = true; return {}; }},
      {{"--delete-encrypted"}, {},
       "delete each encrypted file once it has been decrypted and\nchecked (encrypted files are kept by default)",
       [](TCliOptions& o, std::span<const std::string>) -> TApplied { o.delete_encrypted = true; return {}; }},
      {{"--no-overwrite"}, {}, "leave every existing output as it is (that file is skipped)",
       [](TCliOptions& o, std::span<const std::string>) -> TApplied { o.no_overwrite = true; return {}; }},
      {{"--jobs"}, {"N"},
       "restore up to N files at once (1 to 64; by default 16 on a\nnetwork share, 4 on a local disk, 2 on removable media); the\nlog, report and counts keep the walk's order",
       [](TCliOptions& o, std::span<const std::string> v) -> TApplied {
         const std::string& text = v[0];
         if (!text.empty() && text.size() <= 2 && std::all_of(text.begin(), text.end(), [](char c) {
               return c >= '0' && c <= '9';
             })) {
           const std::size_t jobs = std::stoul(text);
           if (jobs >= 1 && jobs <= 64) {
             o.jobs = jobs;
             return {};
           }
         }
         return TUsageError{"--jobs takes a number from 1 to 64, not \"" + PrintableName(text) + "\""};
       }, true},
      {{"--log"}, {"FILE"}, "also save the results log as FILE",
       [](TCliOptions& o, std::span<const std::string> v) -> TApplied {
         o.log_file = v[0];
         return {};
       }, true},
      {{"--report"}, {"FILE"}, "write one JSON line per encrypted file met to FILE",
       [](TCliOptions& o, std::span<const std::string> v) -> TApplied {
         o.report_file = v[0];
         return {};
       }, true},
      {{"--help", "-h"}, {}, "show this text",
       [](TCliOptions& o, std::span<const std::string>) -> TApplied { o.help = true; return {}; }},
      {{"--version"}, {}, "show the product name and version",
       [](TCliOptions& o, std::span<const std::string>) -> TApplied { o.version = true; return {}; }},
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

TResult<TCliOptions, TUsageError> ParseCliOptions(const std::vector<std::string>& arguments) {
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
      return TUsageError{"unknown option " + PrintableName(argument)};
    }
    if (definition->once && std::find(given.begin(), given.end(), definition) != given.end()) {
      return TUsageError{argument + " may be given only once"};
    }
    given.push_back(definition);
    const std::size_t count = definition->values.size();
    if (i + count >= arguments.size()) {
      return TUsageError{argument + " needs " + (count == 1 ? "a value" : std::to_string(count) + " values")};
    }
    if (auto applied = definition->apply(options, std::span(arguments).subspan(i + 1, count)); !applied) {
      return applied.Error();
    }
    i += count;
  }
  if (options.help || options.version) return options;
  const int key_sources = int{options.pair.has_value()} + int{options.key_text.has_value()} + int{options.find_key};
  if (key_sources != 1) {
    return TUsageError{"give one of --pair ENCRYPTED ORIGINAL, --key HEX or --find-key"};
  }
  if (options.dry_run && (options.log_file || options.report_file)) {
    return TUsageError{"--dry-run writes nothing: it takes no --log or --report"};
  }
  if (options.paths.empty()) {
    return TUsageError{"no PATH to decrypt given"};
  }
  return options;
}
