#include "InputBytes.h"

#include <exception>

namespace kestrova {

std::optional<std::string> readAllBytes(std::istream& in) {
    if (!in.good())
        return std::nullopt;
    std::string bytes;
    // Size the buffer once when the stream can tell its length; fall back to chunks.
    const std::istream::pos_type start = in.tellg();
    if (start != std::istream::pos_type(-1) && in.seekg(0, std::ios::end)) {
        const std::istream::pos_type end = in.tellg();
        in.seekg(start);
        // A directory or device can report an absurd length: reserve only what is plausible.
        const std::streamoff length = end - start;
        if (end != std::istream::pos_type(-1) && length > 0 && length < (std::streamoff(1) << 40)) {
            try {
                bytes.reserve(static_cast<std::size_t>(length));
            } catch (const std::exception&) {
                // Not enough memory to reserve in one piece: let the chunks grow it.
            }
        }
    }
    in.clear();
    char chunk[1 << 16];
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        bytes.append(chunk, static_cast<std::size_t>(in.gcount()));
        if (in.eof())
            break;
    }
    if (in.bad())
        return std::nullopt;
    return bytes;
}

} // namespace kestrova
