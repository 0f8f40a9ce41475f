// The window's pure helpers: version text, status-path shortening, printable names,
// templates, anchoring.
#include <gtest/gtest.h>

#include "ui/anchors.h"
#include "ui/minimum_size.h"
#include "ui/printable_name.h"
#include "ui/status_path.h"
#include "ui/text_template.h"
#include "ui/version_string.h"

namespace {

TEST(GetVersionString, HasTheThreeForms) {
  struct TCase {
    std::optional<TFileVersionInfo> info;
    const char* expected;
  };
  const TCase cases[] = {
      {TFileVersionInfo{4, 2, 0, 1093, false}, "4.2.0.1093"},
      {TFileVersionInfo{2, 1, 0, 7, true}, "2.1.0.7 [Beta]"},
      {TFileVersionInfo{65535, 0, 300, 0, false}, "65535.0.300.0"},
      {std::nullopt, "Error when reading version info!"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(GetVersionString([&] { return c.info; }).toStdString(), c.expected);
  }
  EXPECT_EQ(GetVersionString(TVersionSource{}).toStdString(), "Error when reading version info!");
}

TEST(GetVersionString, ComesFromTheBuild) { EXPECT_EQ(GetVersionString().toStdString(), QD_EXPECTED_VERSION); }

TEST(ShortenStatusPath, CutsOuterFoldersKeepingRootAndInnermost) {
  // One unit per character makes the widths easy to read.
  const TTextWidth width = [](const QString& text) { return static_cast<int>(text.size()); };
  struct TCase {
    const char* folder;
    int maxWidth;
    const char* expected;
  };
  const TCase cases[] = {
      {"/home/user/Documents/Old/", 100, "/home/user/Documents/Old/"},
      {"/home/user/Documents/Old/", 25, "/home/user/Documents/Old/"},
      {"/home/user/Documents/Old/", 24, "/.../user/Documents/Old/"},
      {"/home/user/Documents/Old/", 19, "/.../Documents/Old/"},
      {"/home/user/Documents/Old/", 18, "/.../Old/"},
      {"/home/user/Documents/Old/", 8, ".../Old/"},
      {"/home/user/Documents/VeryLongName/", 10, "...ngName/"},
  };
  for (const TCase& c : cases) {
    const QString shortened = ShortenStatusPath(QString::fromUtf8(c.folder), width, c.maxWidth);
    EXPECT_EQ(shortened.toStdString(), c.expected) << c.folder << " in " << c.maxWidth;
    EXPECT_LE(width(shortened), c.maxWidth);
  }
}

TEST(ShortenStatusPath, KeepsTheDriveOrShareOfWindowsPaths) {
  const TTextWidth width = [](const QString& text) { return static_cast<int>(text.size()); };
  const TPathStyle windows{QLatin1Char('\\'), QStringLiteral("\\/"), true};
  struct TCase {
    const char* folder;
    int maxWidth;
    const char* expected;
  };
  const TCase cases[] = {
      {R"(C:\Users\Public\Documents\)", 100, R"(C:\Users\Public\Documents\)"},
      {R"(C:\Users\Public\Documents\)", 25, R"(C:\...\Public\Documents\)"},
      {R"(C:\Users\Public\Documents\)", 18, R"(C:\...\Documents\)"},
      {R"(C:\Users\Public\Documents\)", 14, R"(...\Documents\)"},
      // A walk below a folder given with "/" shows the system's separator wherever it cuts.
      {R"(C:/Users/Public\Documents\)", 25, R"(C:\...\Public\Documents\)"},
      {R"(\\server\share\Scans\2024\May\)", 27, R"(\\server\share\...\May\)"},
      // A drive alone is no name to cut.
      {R"(C:\VeryLongFolderName\)", 12, R"(...lderName\)"},
  };
  for (const TCase& c : cases) {
    const QString shortened = ShortenStatusPath(QString::fromUtf8(c.folder), width, c.maxWidth, windows);
    EXPECT_EQ(shortened.toStdString(), c.expected) << c.folder << " in " << c.maxWidth;
    EXPECT_LE(width(shortened), c.maxWidth);
  }
}

TEST(ShortenStatusPath, ReadsOnlySlashesAndNoDrivesOnLinux) {
  // A backslash and a colon are characters of names there.
  const TTextWidth width = [](const QString& text) { return static_cast<int>(text.size()); };
  const TPathStyle posix{QLatin1Char('/'), QStringLiteral("/"), false};
  EXPECT_EQ(ShortenStatusPath(QStringLiteral("/mnt/C:/a\\b/Old/"), width, 15, posix).toStdString(), "/.../a\\b/Old/");
  EXPECT_EQ(ShortenStatusPath(QStringLiteral("C:/x/Old/"), width, 8, posix).toStdString(), ".../Old/");
}

TEST(MinimumClientSize, IsTheOuterSmallestSizeLessTheFrame) {
  struct TCase {
    QSize frame;
    QSize expected;
  };
  const TCase cases[] = {
      {{13, 34}, {587, 410}},  // Windows' frame of the design
      {{16, 39}, {584, 405}},  // a thicker one
      {{4, 4}, {587, 410}},    // thinner: never more than the design client size
      {{2, 40}, {587, 404}},   // thinner at the sides only
      {{0, 0}, {587, 410}},    // no frame reported: the design frame
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(MinimumClientSize(c.frame), c.expected) << c.frame.width() << " x " << c.frame.height();
  }
}

TEST(PrintableText, ShowsControlCharactersOfAToolkitTextAsQuestionMarks) {
  EXPECT_EQ(ui::PrintableText(QString::fromUtf8("/Fotos/\xE5\x86\x99\tneu\x7F")),
            QString::fromUtf8("/Fotos/\xE5\x86\x99?neu?"));
}

TEST(ReplaceAllTokens, ReplacesEveryOccurrenceOnceWithoutRescanning) {
  struct TCase {
    const char* text;
    const char* token;
    const char* value;
    const char* expected;
  };
  const TCase cases[] = {
      {"a%x%b%x%", "%x%", "Q", "aQbQ"},
      {"no token", "%x%", "Q", "no token"},
      {"%X% stays", "%x%", "Q", "%X% stays"},
      {"%x%", "%x%", "%x%%x%", "%x%%x%"},
      {"<BR><BR>", "<BR>", "\r\n", "\r\n\r\n"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(ReplaceAllTokens(QString::fromUtf8(c.text), QString::fromUtf8(c.token), QString::fromUtf8(c.value)).toStdString(),
              c.expected);
  }
}

TEST(TAnchors, FollowsTheAnchoredEdges) {
  const QSize design(562, 272);
  const QSize larger(662, 322);  // 100 wider, 50 higher
  struct TCase {
    unsigned anchors;
    QRect expected;
  };
  const QRect start(434, 244, 121, 25);
  const TCase cases[] = {
      {akLeftTop, {434, 244, 121, 25}},
      {akRight | akBottom, {534, 294, 121, 25}},
      {akLeft | akBottom, {434, 294, 121, 25}},
      {akAll, {434, 244, 221, 75}},
      {akLeft | akRight | akBottom, {434, 294, 221, 25}},
      {0, {484, 269, 121, 25}},
  };
  for (const TCase& c : cases) EXPECT_EQ(TAnchors::Follow(start, c.anchors, design, larger), c.expected) << c.anchors;
}

}  // namespace
