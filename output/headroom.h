#pragma once

#include <cstddef>

namespace output {

// Whether `bytes` of address space can be had now, proven by taking and giving them back.
// Parts of Qt crash instead of failing when an allocation fails, so their callers ask first;
// under an address-space limit the answer holds for as long as nothing else allocates.
bool addressSpaceFree(std::size_t bytes);

} // namespace output
