/*
 * Turns the compiler's type names into readable ones, falling back to the raw name when demangling
 * fails.
 */
#include "src/foundation/type_name.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace trickshot {

std::string FullTypeName(const std::type_info& type) {
  int status = 0;
  // __cxa_demangle allocates the buffer with malloc, so it must be released with free, not delete.
  std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                   std::free);
  return status == 0 && demangled ? std::string(demangled.get()) : std::string(type.name());
}

std::string NameWithoutNamespace(const std::string& fullName) {
  size_t at = fullName.rfind("::");
  return at == std::string::npos ? fullName : fullName.substr(at + 2);
}

}  // namespace trickshot
