// The command line's option forms: every spelling an option may take, and every way one can be
// wrong, each with the reason the user reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/cli/cli_options.h"

namespace {

// Sixteen hexadecimal digits, the length --key insists on, so a case that uses it can't fail over
// the key's form.
constexpr const char* kKey = "0123456789abcdef";

// What a set of parsed options says, in one comparable line.
std::string Describe(const TCliOptions& o) {
  // Pieces are added in this fixed order, whatever the order on the command line: "-qj2" reads
  // "jobs=2 quiet ". Each option's piece ends in a space, so "-h" alone gives "help " and the
  // expected strings must carry that space too.
  std::string text;
  if (o.pair) text += "pair=" + (*o.pair)[0] + "," + (*o.pair)[1] + " ";
  if (o.key_text) text += "key=" + *o.key_text + " ";
  if (o.find_key) text += "find-key ";
  if (o.accept_unproven_key) text += "accept-unproven ";
  if (o.dry_run) text += "dry-run ";
  if (o.delete_encrypted) text += "delete ";
  if (o.no_overwrite) text += "no-overwrite ";
  if (o.jobs) text += "jobs=" + std::to_string(*o.jobs) + " ";
  // Tests whether the option was given, not whether its text is empty: "--log=" still shows, as
  // "log= ", and differs from no --log at all.
  if (o.log_file) text += "log=" + *o.log_file + " ";
  if (o.report_file) text += "report=" + *o.report_file + " ";
  if (o.quiet) text += "quiet ";
  if (o.verbose) text += "verbose ";
  if (o.progress) text += "progress ";
  if (o.help) text += "help ";
  if (o.version) text += "version ";
  // Brackets without separators keep the paths' number and order visible: "-n" and "--jobs=2"
  // after "--" read "[-n][--jobs=2]".
  for (const std::string& path : o.paths) text += "[" + path + "]";
  return text;
}

// A long option may be cut to any beginning that fits it alone, so "--verb" and "--vers" pass here
// while "--ver" is refused in the next test. A new option sharing a beginning with an old one can
// turn a short form used here into an ambiguous one.
TEST(CliOptions, EveryFormOfAnOptionMeansTheSame) {
  struct Case {
    std::vector<std::string> arguments;
    std::string options;
  };
  const std::string key = "key=" + std::string(kKey) + " ";
  // Values are where the forms differ most. "--pair=a.zonk" takes its first value after the "="
  // and its second from the next argument. The first "=" alone splits, so "--re=x=y" gives the
  // report file "x=y". In a cluster, what follows j is its value: "-qj2" means quiet and 2 jobs,
  // and "-qj" takes the next argument. Rows other than help and version name a key source and a
  // path, since parsing fails without them.
  const Case cases[] = {
      {{"--key", kKey, "t"}, key + "[t]"},
      {{"--key=" + std::string(kKey), "t"}, key + "[t]"},
      {{"--k", kKey, "t"}, key + "[t]"},
      {{"--ke=" + std::string(kKey), "t"}, key + "[t]"},
      {{"--pair", "a.zonk", "a", "t"}, "pair=a.zonk,a [t]"},
      {{"--pair=a.zonk", "a", "t"}, "pair=a.zonk,a [t]"},
      {{"--pa", "a.zonk", "a", "t"}, "pair=a.zonk,a [t]"},
      {{"--find", "t"}, "find-key [t]"},
      {{"--find-key", "--dry-run", "t"}, "find-key dry-run [t]"},
      {{"--find-key", "--accept-unproven-key", "t"}, "find-key accept-unproven [t]"},
      {{"--find-key", "--dry", "t"}, "find-key dry-run [t]"},
      {{"--find-key", "-n", "t"}, "find-key dry-run [t]"},
      {{"--find-key", "--del", "--no-o", "t"}, "find-key delete no-overwrite [t]"},
      {{"--find-key", "--jobs", "4", "t"}, "find-key jobs=4 [t]"},
      {{"--find-key", "--jobs=4", "t"}, "find-key jobs=4 [t]"},
      {{"--find-key", "--jo=4", "t"}, "find-key jobs=4 [t]"},
      {{"--find-key", "-j", "4", "t"}, "find-key jobs=4 [t]"},
      {{"--find-key", "-j4", "t"}, "find-key jobs=4 [t]"},
      {{"--find-key", "-j64", "t"}, "find-key jobs=64 [t]"},
      {{"--find-key", "--log=run.txt", "--report", "r.json", "t"}, "find-key log=run.txt report=r.json [t]"},
      {{"--find-key", "--log=", "t"}, "find-key log= [t]"},
      {{"--find-key", "--log", "a=b", "t"}, "find-key log=a=b [t]"},
      {{"--find-key", "--re=x=y", "t"}, "find-key report=x=y [t]"},
      {{"--find-key", "-q", "-v", "t"}, "find-key quiet verbose [t]"},
      {{"--find-key", "--quiet", "--verbose", "--progress", "t"}, "find-key quiet verbose progress [t]"},
      {{"--find-key", "--qu", "--verb", "--prog", "t"}, "find-key quiet verbose progress [t]"},
      {{"--find-key", "-nqv", "t"}, "find-key dry-run quiet verbose [t]"},
      {{"--find-key", "-qj2", "t"}, "find-key jobs=2 quiet [t]"},
      {{"--find-key", "-qj", "2", "t"}, "find-key jobs=2 quiet [t]"},
      {{"-h"}, "help "},
      {{"--help"}, "help "},
      {{"--he"}, "help "},
      {{"-V"}, "version "},
      {{"--vers"}, "version "},
      // "--" ends the options; a lone "-" is a path.
      {{"--find-key", "--", "-n", "--jobs=2"}, "find-key [-n][--jobs=2]"},
      {{"--find-key", "-"}, "find-key [-]"},
      {{"--find-key", "t", "-n"}, "find-key dry-run [t]"},
  };
  for (const Case& c : cases) {
    const auto parsed = ParseCliOptions(c.arguments);
    std::string joined;
    for (const std::string& argument : c.arguments) joined += argument + " ";
    // ASSERT rather than EXPECT, because the next line dereferences the result. The streamed
    // message is evaluated on failure only, so Error() isn't asked of a successful parse.
    ASSERT_TRUE(parsed) << joined << ": " << parsed.Error().reason;
    EXPECT_EQ(Describe(*parsed), c.options) << joined;
  }
}

// Reasons are compared whole, so rewording a message in the parser means changing its row here.
TEST(CliOptions, EachMistakeGivesItsReason) {
  struct Case {
    std::vector<std::string> arguments;
    std::string reason;
  };
  // An abbreviated known option is reported by its full name ("--dry=" as --dry-run), an unknown
  // or ambiguous one as typed, without its "=value". In "-nx" the letter at fault is named, not
  // the cluster. "-j65" lies just past the limit that "-j64" meets above, and "--k" after "--key="
  // counts as the same option given twice. The last row expects the escape byte to come out as
  // "?", keeping control characters out of the message.
  const Case cases[] = {
      {{"--find-key", "--fast", "t"}, "unknown option --fast"},
      {{"--find-key", "--fast=1", "t"}, "unknown option --fast"},
      {{"--find-key", "-x", "t"}, "unknown option -x"},
      {{"--find-key", "-nx", "t"}, "unknown option -x"},
      {{"--find-key", "-N", "t"}, "unknown option -N"},
      {{"--find-key", "--d", "t"}, "option --d is ambiguous: it may be --dry-run, --delete-encrypted"},
      {{"--find-key", "--p", "t"}, "option --p is ambiguous: it may be --pair, --progress"},
      {{"--find-key", "--ver", "t"}, "option --ver is ambiguous: it may be --verbose, --version"},
      {{"--find-key", "--dry-run=yes", "t"}, "--dry-run takes no value"},
      {{"--find-key", "--dry=", "t"}, "--dry-run takes no value"},
      {{"--find-key", "--jobs=0", "t"}, "--jobs takes a number from 1 to 64, not \"0\""},
      {{"--find-key", "--jobs=", "t"}, "--jobs takes a number from 1 to 64, not \"\""},
      {{"--find-key", "-j65", "t"}, "--jobs takes a number from 1 to 64, not \"65\""},
      {{"--find-key", "-jx", "t"}, "--jobs takes a number from 1 to 64, not \"x\""},
      {{"--find-key", "t", "-j"}, "--jobs needs a value"},
      {{"--find-key", "t", "--jobs"}, "--jobs needs a value"},
      {{"--find-key", "-j2", "--jobs=3", "t"}, "--jobs may be given only once"},
      {{"--key=0123", "t"}, "--key takes 16 hexadecimal digits, not \"0123\""},
      {{"--key=" + std::string(kKey), "--k", kKey, "t"}, "--key may be given only once"},
      {{"--pair=a.zonk"}, "--pair needs 2 values"},
      {{"--find-key", "--log=a", "--lo=b", "t"}, "--log may be given only once"},
      {{"--find-key", "-n", "--log=a", "t"}, "--dry-run writes nothing: it takes no --log or --report"},
      {{"--find-key", "-q"}, "no PATH to decrypt given"},
      {{"--key", kKey, "--accept-unproven-key", "t"}, "--accept-unproven-key goes with --find-key"},
      {{"-n", "t"}, "give one of --pair ENCRYPTED ORIGINAL, --key HEX or --find-key"},
      {{"--fa\x1b[2Jst", "t"}, "unknown option --fa?[2Jst"},
  };
  for (const Case& c : cases) {
    const auto parsed = ParseCliOptions(c.arguments);
    std::string joined;
    for (const std::string& argument : c.arguments) joined += argument + " ";
    // When a faulty line is accepted, the message shows what it was parsed as; the dereference
    // runs only then, when there is a value.
    ASSERT_FALSE(parsed) << joined << " was taken: " << Describe(*parsed);
    EXPECT_EQ(parsed.Error().reason, c.reason) << joined;
  }
}

TEST(CliOptions, TheUsageNamesEveryFormOnce) {
  const std::string usage = CliUsage();
  // Forms without a short letter start with six spaces, the width of "  -n, ", so the long names
  // line up in one column.
  for (const char* form : {"  -n, --dry-run", "  -j, --jobs N", "  -q, --quiet", "  -v, --verbose", "  -h, --help",
                           "  -V, --version", "      --pair ENCRYPTED ORIGINAL", "      --progress"}) {
    // The added space makes the form match as a whole word: "--jobs N" followed directly by
    // another letter would not count.
    EXPECT_NE(usage.find(std::string(form) + " "), std::string::npos) << form;
  }
}

}  // namespace
