#pragma once

#include <cstddef>
#include <string_view>

namespace kestrova {

// What an input file holds, told from its first bytes, whatever its name: a copied or
// renamed memory dump is still a dump.
enum class InputKind { LoggedText, MemoryDump, Unknown };

// Enough of the input's start to tell the kinds apart: a dump's header and, in a text,
// the first record or probe answer.
constexpr std::size_t inputKindHeadSize = std::size_t(1) << 16;

// A dump header whose first probe block is valid and names a known probe.
bool looksLikeMemoryDump(std::string_view head);
// A probe answer or a measurement record somewhere in the head.
bool looksLikeLoggedText(std::string_view head);
// A dump first: the bytes of a dump's records may happen to spell a text's tags.
InputKind inputKindOf(std::string_view head);

} // namespace kestrova
