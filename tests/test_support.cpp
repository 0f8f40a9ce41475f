#include "tests/test_support.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace testing_support {
namespace {

// Test paths are UTF-8: a narrow path would be read in the ANSI code page on Windows (on POSIX
// the bytes pass as they are).
std::filesystem::path Native(const std::string& path) { return std::u8string(path.begin(), path.end()); }

}  // namespace

std::string Bytes(std::size_t count, unsigned seed) {
  std::mt19937 random(seed);
  std::string data(count, '\0');
  for (char& c : data) c = static_cast<char>(random() & 0xFF);
  return data;
}

std::string PngLike(std::size_t tail, unsigned seed) {
  static const std::string kHead("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x10\0\0\0\x10\x08\x02\0\0\0", 29);
  return kHead + Bytes(tail, seed);
}

std::string Xor(const std::string& data, const TDecryptionKey& key) {
  std::string out = data;
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<char>(out[i] ^ static_cast<char>(key[i % 8]));
  return out;
}

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream out(Native(path), std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(Native(path), std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void MakeDirs(const std::string& path) { std::filesystem::create_directories(Native(path)); }

}  // namespace testing_support
