#include "engine/type_registry.h"

#include <stdexcept>
#include <string>

#include "engine/file_names.h"

TTypeRegistry::TTypeRegistry(std::vector<TFileType> types) : types_(std::move(types)) {
  for (const TFileType& type : types_) {
    for (const std::string_view extension : type.extensions) {
      if (!by_extension_.emplace(extension, &type).second)
        throw std::invalid_argument("the extension " + std::string(extension) + " has two types");
    }
    for (const THeadFacts& facts : type.head) {
      for (const TTypePiece& piece : facts.pieces) {
        if (piece.offset + piece.bytes.size() > kSignatureHeadLength)
          throw std::invalid_argument(std::string(facts.name) + " has head facts past the head");
      }
    }
  }
}

const TFileType* TTypeRegistry::ForExtension(std::string_view extension) const {
  const auto it = by_extension_.find(extension);
  return it == by_extension_.end() ? nullptr : it->second;
}

const TFileType* TTypeRegistry::ForName(std::string_view output_name) const {
  const std::string extension = LastExtension(output_name);
  return extension.empty() ? nullptr : ForExtension(extension);
}
