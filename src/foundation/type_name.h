// Type names for log lines: the full name with its namespace, and the bare class name.
#pragma once

#include <string>
#include <typeinfo>

namespace trickshot {

// "trickshot::FPSAverage" for trickshot::FPSAverage.
std::string FullTypeName(const std::type_info& type);
// The full name cut after its last "::" ("FPSAverage").
std::string NameWithoutNamespace(const std::string& fullName);

template <class T> std::string FullTypeName() { return FullTypeName(typeid(T)); }
template <class T> std::string ClassNameWithoutNamespace() { return NameWithoutNamespace(FullTypeName<T>()); }

}  // namespace trickshot
