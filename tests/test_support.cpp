#include "tests/test_support.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include <zlib.h>

#include "platform/file_system.h"

namespace testing_support {

std::string Sep() { return std::string(1, platform::PathSeparator()); }

std::string Native(std::string path) {
  std::replace(path.begin(), path.end(), '/', platform::PathSeparator());
  return path;
}

std::string TempDir::operator/(const std::string& name) const {
  std::string joined = path_;
  joined.push_back(platform::PathSeparator());
  joined.append(Native(name));
  return joined;
}

std::string Bytes(std::size_t count, unsigned seed) {
  std::mt19937 random(seed);
  std::string data(count, '\0');
  for (char& c : data) c = static_cast<char>(random() & 0xFF);
  return data;
}

namespace {

std::string PngChunk(std::string_view type, const std::string& data) {
  std::string chunk;
  const auto length = static_cast<std::uint32_t>(data.size());
  for (const int shift : {24, 16, 8, 0}) chunk.push_back(static_cast<char>(length >> shift));
  chunk.append(type).append(data);
  const auto crc = static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(chunk.data() + 4), static_cast<uInt>(chunk.size() - 4)));
  for (const int shift : {24, 16, 8, 0}) chunk.push_back(static_cast<char>(crc >> shift));
  return chunk;
}

}  // namespace

std::string PngLike(std::size_t tail, unsigned seed) {
  static const std::string kSignature("\x89PNG\r\n\x1a\n", 8);
  static const std::string kHeader("\0\0\0\x10\0\0\0\x10\x08\x02\0\0\0", 13);
  return kSignature + PngChunk("IHDR", kHeader) + PngChunk("IDAT", Bytes(tail, seed)) + PngChunk("IEND", "");
}

std::string Xor(const std::string& data, const TDecryptionKey& key) {
  std::string out = data;
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<char>(out[i] ^ static_cast<char>(key[i % 8]));
  return out;
}

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream out(PathOf(path), std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(PathOf(path), std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void MakeDirs(const std::string& path) { std::filesystem::create_directories(PathOf(path)); }

std::vector<std::string> NamesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(PathOf(folder))) {
    names.push_back(TextOf(entry.path().filename()));
  }
  return names;
}

}  // namespace testing_support
