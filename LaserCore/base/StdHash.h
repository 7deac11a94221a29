#pragma once

#include <cstddef>

namespace kc {

// The std::hash of a type that has a qHash overload, so that the standard unordered containers
// key on it as QHash does:  template <> struct std::hash<kc::Layer> : kc::HashByQHash<kc::Layer> {};
template <typename T>
struct HashByQHash {
    std::size_t operator()(const T& value) const noexcept { return qHash(value); }
};

} // namespace kc
