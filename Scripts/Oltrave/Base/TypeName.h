#pragma once
// The simple name of a class: no namespace and no template arguments' namespaces ("StreamMgr").
#include <cxxabi.h>

#include <cstdlib>
#include <string>
#include <typeinfo>

namespace Vantor {

template <class T>
const std::string& SimpleTypeName() {
  static const std::string name = [] {
    int status = 0;
    char* demangled = abi::__cxa_demangle(typeid(T).name(), nullptr, nullptr, &status);
    std::string full = (status == 0 && demangled) ? demangled : typeid(T).name();
    std::free(demangled);
    size_t end = full.find('<');
    size_t colon = full.rfind("::", end);
    return colon == std::string::npos ? full : full.substr(colon + 2);
  }();
  return name;
}

}  // namespace Vantor
