// Types checked by what they fix at their start alone: each alternative is a set of pieces (an
// offset and the bytes there), and a file of the type matches one of them. No size field,
// version or reserved byte is among the pieces.
#include "engine/formats/format_check.h"

#include <vector>

namespace restored_check {

namespace {

struct TPiece {
  std::uint64_t offset;
  std::string_view bytes;
};

struct TSignatureType {
  std::string_view type;
  std::vector<std::vector<TPiece>> alternatives;
};

using namespace std::string_view_literals;

const std::vector<TSignatureType>& Types() {
  static const std::vector<TSignatureType> types = {
      {"TIFF", {{{0, "II*\0"sv}}, {{0, "MM\0*"sv}}, {{0, "II+\0\x08\0\0\0"sv}}, {{0, "MM\0+\0\x08\0\0"sv}}}},
      {"WebP", {{{0, "RIFF"sv}, {8, "WEBPVP8"sv}}}},
      {"ISO media", {{{4, "ftyp"sv}}}},
      {"QuickTime", {{{4, "ftyp"sv}}, {{4, "moov"sv}}, {{4, "mdat"sv}}, {{4, "wide"sv}}, {{4, "free"sv}},
                     {{4, "skip"sv}}, {{4, "pnot"sv}}}},
      {"MP3", {{{0, "ID3"sv}}, {{0, "\xFF"sv}}}},
      // Big-endian RIFX files are written by common audio libraries and read by them too.
      {"WAV", {{{0, "RIFF"sv}, {8, "WAVE"sv}}, {{0, "RIFX"sv}, {8, "WAVE"sv}}, {{0, "RF64"sv}, {8, "WAVE"sv}},
               {{0, "BW64"sv}, {8, "WAVE"sv}}}},
      {"AVI", {{{0, "RIFF"sv}, {8, "AVI "sv}}}},
      {"FLAC", {{{0, "fLaC"sv}, {5, "\0\0\x22"sv}}}},
      // Readers accept an RTF whose version number is left out ("{\\rtf\\ansi"), and writers do so.
      {"RTF", {{{0, "{\\rtf"sv}}}},
      {"RAR", {{{0, "Rar!\x1A\x07\0"sv}}, {{0, "Rar!\x1A\x07\x01\0"sv}}}},
      {"PST", {{{0, "!BDN"sv}, {8, "SM"sv}}}},
      {"PSD", {{{0, "8BPS\0\x01"sv}}}},
      {"PSB", {{{0, "8BPS\0\x02"sv}}}},
  };
  return types;
}

}  // namespace

TFormatResult CheckSignature(const TKept& kept, std::string_view type) {
  for (const TSignatureType& entry : Types()) {
    if (entry.type != type) continue;
    std::uint64_t shortest = UINT64_MAX;
    for (const auto& pieces : entry.alternatives) {
      std::uint64_t needed = 0;
      for (const TPiece& piece : pieces) needed = std::max(needed, piece.offset + piece.bytes.size());
      shortest = std::min(shortest, needed);
      bool all = true;
      for (const TPiece& piece : pieces) all = all && kept.Equals(piece.offset, piece.bytes);
      if (!all) continue;
      TFormatResult result;
      for (const TPiece& piece : pieces) result.facts.Fixed(piece.offset, piece.bytes.size());
      return result;
    }
    if (kept.Size() < shortest) return TooShortForType();
    return Contradiction("it does not begin as a " + std::string(type) + " file does");
  }
  return TFormatResult{};
}

}  // namespace restored_check
