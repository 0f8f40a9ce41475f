#include "app/cli/cli_options.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <span>

#include "engine/key_derivation.h"
#include "engine/utils.h"
#include "run/file_pool.h"

namespace {

using TApplied = TResult<void, TUsageError>;

// One option: its spellings, its values as the usage shows them, its help text (lines joined
// by '\n'), and what it does to the options with its values.
struct TOptionDefinition {
  std::string name;       // the long form, "--name"
  char short_name = 0;    // the conventional one-letter form, or 0
  std::vector<std::string> values;
  std::string help;
  // Sets what the option says, or says why a value is malformed.
  std::function<TApplied(TCliOptions&, std::span<const std::string> values)> apply;
  // Given twice, the second would silently win (a script that appends options could switch
  // keys or records): a usage error instead.
  bool once = false;
};

// How many files a run restores at once where --jobs does not say, in the run's own figures, so
// that --help cannot tell another number than the run uses (the README and the manual page are
// held against --help).
std::string DefaultJobsText() {
  const auto jobs = [](platform::VolumeKind kind) { return std::to_string(DefaultJobsFor(kind)); };
  return "by default " + jobs(platform::VolumeKind::Network) + " on a\nnetwork share, " +
         jobs(platform::VolumeKind::LocalDisk) + " on a local disk, " + jobs(platform::VolumeKind::Removable) +
         " on removable media";
}

const std::vector<TOptionDefinition>& Options() {
  static const std::vector<TOptionDefinition> options = {
      {"--pair", 0, {"ENCRYPTED", "ORIGINAL"},
       "learn the key from an encrypted file and its original\n(either order, each at least 640 bytes)",
       [](TCliOptions& o, std::span<const std::string> v) -> TApplied {
         o.pair = std::vector<std::string>{v[0], v[1]};
         return {};
       }, true},
      {"--key", 0, {"HEX"}, "use a known key: the 16 hexadecimal digits shown for it",
       [](TCliOptions& o, std::span<const std::string> v) -> TApplied {
         o.key_text = v[0];
         if (ParseKeyText(v[0])) return {};
         return TUsageError{"--key takes 16 hexadecimal digits, not \"" + PrintableName(v[0]) + "\""};
       }, true},
      {"--find-key", 0, {},
       "learn the key from the leading bytes of the encrypted files\nunder the PATHs (photos, documents, archives, ...)",
       [](TCliOptions& o, std::span<const std::string>) -> TApplied { o.find_key = true; return {}; }, true},
      {"--accept-unproven-key", 0, {},
       "with --find-key, when only text files give a key: decrypt\nwith it although no check can prove it (every output is\nreported unproven; no encrypted file is deleted)",
       [](TCliOptions& o, std::span<const std::string>) -> TApplied {
         o.accept_unproven_key = true;
         return {};
       }},
      {"--dry-run", 'n', {}, "print the key and the encrypted files that would be\ndecrypted; write nothing",
       [](TCliOptions& o, std::span<const std::string>) -> TApplied { o.dry_run = true; return {}; }},
      {"--delete-encrypted", 0, {},
       "delete each encrypted file once it has been decrypted and\nchecked (encrypted files are kept by default)",
       [](TCliOptions& o, std::span<const std::string>) -> TApplied { o.delete_encrypted = true; return {}; }},
      {"--no-overwrite", 0, {}, "leave every existing output as it is (that file is skipped)",
       [](TCliOptions& o, std::span<const std::string>) -> TApplied { o.no_overwrite = true; return {}; }},
      {"--jobs", 'j', {"N"},
       "restore up to N files at once (1 to 64; " + DefaultJobsText() + "); the\nlog, report and counts keep the walk's order",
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
      {"--log", 0, {"FILE"}, "also save the results log as FILE",
       [](TCliOptions& o, std::span<const std::string> v) -> TApplied {
         o.log_file = v[0];
         return {};
       }, true},
      {"--report", 0, {"FILE"}, "write one JSON line per encrypted file met to FILE",
       [](TCliOptions& o, std::span<const std::string> v) -> TApplied {
         o.report_file = v[0];
         return {};
       }, true},
      {"--quiet", 'q', {}, "leave the results log off standard output (--log, --report,\nerrors and the summary stay)",
       [](TCliOptions& o, std::span<const std::string>) -> TApplied { o.quiet = true; return {}; }},
      {"--verbose", 'v', {}, "name every file on standard error that was skipped, kept\nor refused (by default each kind is named a few times, then\ncounted in the summary)",
       [](TCliOptions& o, std::span<const std::string>) -> TApplied { o.verbose = true; return {}; }},
      {"--progress", 0, {}, "show progress on standard error also when it is no terminal,\none plain line at a time",
       [](TCliOptions& o, std::span<const std::string>) -> TApplied { o.progress = true; return {}; }},
      {"--help", 'h', {}, "show this text",
       [](TCliOptions& o, std::span<const std::string>) -> TApplied { o.help = true; return {}; }},
      {"--version", 'V', {}, "show the product name and version",
       [](TCliOptions& o, std::span<const std::string>) -> TApplied { o.version = true; return {}; }},
  };
  return options;
}

// The option a long form names: itself, or the one option it is the start of; the usage error
// when it names none or several.
TResult<const TOptionDefinition*, TUsageError> FindLong(const std::string& name) {
  std::vector<const TOptionDefinition*> candidates;
  for (const TOptionDefinition& definition : Options()) {
    if (definition.name == name) return &definition;
    if (definition.name.starts_with(name)) candidates.push_back(&definition);
  }
  if (candidates.size() == 1) return candidates.front();
  if (candidates.empty()) return TUsageError{"unknown option " + PrintableName(name)};
  std::string names;
  for (const TOptionDefinition* candidate : candidates) names += (names.empty() ? "" : ", ") + candidate->name;
  return TUsageError{"option " + PrintableName(name) + " is ambiguous: it may be " + names};
}

const TOptionDefinition* FindShort(char letter) {
  for (const TOptionDefinition& definition : Options()) {
    if (definition.short_name != 0 && definition.short_name == letter) return &definition;
  }
  return nullptr;
}

std::string Synopsis(const TOptionDefinition& definition) {
  std::string text = definition.short_name != 0 ? std::string("-") + definition.short_name + ", " : "    ";
  text += definition.name;
  for (const std::string& value : definition.values) text += " " + value;
  return text;
}

// Reads the options one argument at a time: "--name", "--name=value", a unique start of a long
// name, "-x", "-xVALUE", "-x VALUE" and letters run together ("-nq").
class TOptionReader {
 public:
  TOptionReader(const std::vector<std::string>& arguments, TCliOptions& options)
      : arguments_(arguments), options_(options) {}

  TApplied Read() {
    bool options_ended = false;
    for (next_ = 0; next_ < arguments_.size();) {
      const std::string& argument = arguments_[next_++];
      if (options_ended || argument.size() < 2 || argument[0] != '-') {
        options_.paths.push_back(argument);
      } else if (argument == "--") {
        options_ended = true;
      } else if (auto read = argument[1] == '-' ? ReadLong(argument) : ReadShort(argument); !read) {
        return read;
      }
    }
    return {};
  }

 private:
  TApplied ReadLong(const std::string& argument) {
    const std::size_t equals = argument.find('=');
    const std::string name = argument.substr(0, equals);
    const auto found = FindLong(name);
    if (!found) return found.Error();
    const TOptionDefinition& definition = **found;
    if (equals == std::string::npos) return Apply(definition, {});
    if (definition.values.empty()) return TUsageError{definition.name + " takes no value"};
    return Apply(definition, argument.substr(equals + 1));
  }

  TApplied ReadShort(const std::string& argument) {
    for (std::size_t i = 1; i < argument.size(); ++i) {
      const TOptionDefinition* definition = FindShort(argument[i]);
      if (definition == nullptr) {
        return TUsageError{"unknown option " + PrintableName(std::string("-") + argument[i])};
      }
      if (!definition->values.empty()) {
        // The rest of the argument is its value, when there is a rest.
        return Apply(*definition, i + 1 < argument.size() ? std::optional(argument.substr(i + 1)) : std::nullopt);
      }
      if (auto applied = Apply(*definition, {}); !applied) return applied;
    }
    return {};
  }

  // `attached`: the value written into the same argument; the others follow it.
  TApplied Apply(const TOptionDefinition& definition, std::optional<std::string> attached) {
    if (definition.once && std::find(given_.begin(), given_.end(), &definition) != given_.end()) {
      return TUsageError{definition.name + " may be given only once"};
    }
    given_.push_back(&definition);
    std::vector<std::string> values;
    if (attached) values.push_back(std::move(*attached));
    while (values.size() < definition.values.size()) {
      if (next_ >= arguments_.size()) {
        const std::size_t count = definition.values.size();
        return TUsageError{definition.name + " needs " +
                           (count == 1 ? "a value" : std::to_string(count) + " values")};
      }
      values.push_back(arguments_[next_++]);
    }
    return definition.apply(options_, values);
  }

  const std::vector<std::string>& arguments_;
  TCliOptions& options_;
  std::size_t next_ = 0;
  std::vector<const TOptionDefinition*> given_;
};

}  // namespace

std::string CliUsage() {
  constexpr std::size_t kColumn = 33;
  std::string text =
      "Usage: quorvale-decrypt (--pair ENCRYPTED ORIGINAL | --key HEX | --find-key) [OPTION]... PATH...\n"
      "\n"
      "Decrypts every .zonk file in the given files and folders (folders recursively) into a file\n"
      "beside it named without the .zonk extension, and checks each decrypted file against what its\n"
      "type must begin with.\n"
      "\n"
      "A long option may be shortened to any start that names it alone, and its value may follow\n"
      "an equals sign (--jobs=4); one-letter forms may run together (-nq, -j4).\n"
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
  if (auto read = TOptionReader(arguments, options).Read(); !read) return read.Error();
  if (options.help || options.version) return options;
  const int key_sources = int{options.pair.has_value()} + int{options.key_text.has_value()} + int{options.find_key};
  if (key_sources != 1) {
    return TUsageError{"give one of --pair ENCRYPTED ORIGINAL, --key HEX or --find-key"};
  }
  if (options.accept_unproven_key && !options.find_key) {
    return TUsageError{"--accept-unproven-key goes with --find-key"};
  }
  if (options.dry_run && (options.log_file || options.report_file)) {
    return TUsageError{"--dry-run writes nothing: it takes no --log or --report"};
  }
  if (options.paths.empty()) {
    return TUsageError{"no PATH to decrypt given"};
  }
  return options;
}
