/*
 * Tries the dump test, then the tag search, on the same head; whatever fails both is Unknown.
 */
#include "InputKind.h"

#include "MemoryDump.h"

namespace kestrova {

bool looksLikeMemoryDump(std::string_view head) {
    const ProbeDescriptor probe = readProbeDescriptor(head, 0);
    // channelCountOfProbe gives 0 for a name it does not list, so a valid block alone is not
    // enough.
    return head.size() >= dumpHeaderSize && probe.valid && channelCountOfProbe(probe.name) > 0;
}

bool looksLikeLoggedText(std::string_view head) {
    return head.find("PRB=") != std::string_view::npos ||
           head.find("MES=") != std::string_view::npos;
}

InputKind inputKindOf(std::string_view head) {
    if (looksLikeMemoryDump(head))
        return InputKind::MemoryDump;
    if (looksLikeLoggedText(head))
        return InputKind::LoggedText;
    return InputKind::Unknown;
}

} // namespace kestrova
