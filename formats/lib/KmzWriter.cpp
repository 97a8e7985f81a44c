#include "KmzWriter.h"

#include "OutputFile.h"
#include "XmlOutput.h"

#include <zip.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <memory>
#include <new>
#include <string>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace kestrova {

const char* const kmzMapName = "doc.kml";

namespace {

struct SourceFree {
    void operator()(zip_source_t* source) const { zip_source_free(source); }
};
struct ArchiveDiscard {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using SourceHandle = std::unique_ptr<zip_source_t, SourceFree>;
using ArchiveHandle = std::unique_ptr<zip_t, ArchiveDiscard>;

// The system's error number of a zip error, or EIO when it has none. The library's own
// shortage of memory is the program's: it ends the export as any other does.
int errorNumberOf(zip_error_t* error) {
    if (zip_error_code_zip(error) == ZIP_ER_MEMORY)
        throw std::bad_alloc();
    if (zip_error_system_type(error) == ZIP_ET_SYS && zip_error_code_system(error) != 0)
        return zip_error_code_system(error);
    return EIO;
}

// The map's date in the archive: the same for every export, so that the same survey
// always gives the same bytes. Local midnight of the first day a zip entry can carry.
std::time_t entryTime() {
    std::tm day{};
    day.tm_year = 80;
    day.tm_mday = 1;
    day.tm_isdst = -1;
    return std::mktime(&day);
}

// A second stream over the scratch file's bytes, from their start, for the archive to
// read and close.
std::FILE* readerOf(std::FILE* scratch) {
#ifdef _WIN32
    (void)scratch;
    errno = ENOTSUP;
    return nullptr;
#else
    const int descriptor = ::dup(::fileno(scratch));
    if (descriptor < 0)
        return nullptr;
    std::FILE* reader = ::fdopen(descriptor, "rb");
    if (!reader) {
        const int error = errno;
        ::close(descriptor);
        errno = error;
        return nullptr;
    }
    std::rewind(reader);
    return reader;
#endif
}

// Packs the finished map into an archive in memory (deflated, a small part of the map's
// size) and returns it open for reading, or sets error.
SourceHandle packMap(std::FILE* map, int& error) {
    zip_error_t zipError;
    zip_error_init(&zipError);
    const auto fail = [&](zip_error_t* cause) {
        error = errorNumberOf(cause);
        return SourceHandle();
    };
    SourceHandle bytes(zip_source_buffer_create(nullptr, 0, 0, &zipError));
    if (!bytes)
        return fail(&zipError);
    ArchiveHandle archive(zip_open_from_source(bytes.get(), ZIP_TRUNCATE, &zipError));
    if (!archive)
        return fail(&zipError);
    // The archive frees its source when it closes; the bytes are read afterwards.
    zip_source_keep(bytes.get());

    std::FILE* reader = readerOf(map);
    if (!reader) {
        error = errno;
        return SourceHandle();
    }
    SourceHandle entry(zip_source_filep_create(reader, 0, -1, &zipError));
    if (!entry) {
        std::fclose(reader);
        return fail(&zipError);
    }
    const zip_int64_t index =
        zip_file_add(archive.get(), kmzMapName, entry.get(), ZIP_FL_ENC_UTF_8);
    if (index < 0)
        return fail(zip_get_error(archive.get()));
    entry.release(); // the archive's now
    const auto entryIndex = static_cast<zip_uint64_t>(index);
    if (zip_set_file_compression(archive.get(), entryIndex, ZIP_CM_DEFLATE, 0) != 0 ||
        zip_file_set_mtime(archive.get(), entryIndex, entryTime(), 0) != 0)
        return fail(zip_get_error(archive.get()));
    // The map is read and deflated here.
    if (zip_close(archive.get()) != 0)
        return fail(zip_get_error(archive.get()));
    archive.release(); // closed

    if (zip_source_open(bytes.get()) != 0)
        return fail(zip_source_error(bytes.get()));
    return bytes;
}

} // namespace

WriteOutcome exportKmz(const std::string& path, const LoggedTrack& track,
                       const std::vector<ColourLevel>& levels,
                       const std::array<float, channelSlots>& limits) {
    OutputFile out(path);
    return exportKmz(out, track, levels, limits);
}

WriteOutcome exportKmz(OutputFile& out, const LoggedTrack& track,
                       const std::vector<ColourLevel>& levels,
                       const std::array<float, channelSlots>& limits) {
    WriteOutcome outcome;
    const auto failed = [&](int error) {
        out.fail();
        out.finish(); // drops the unfinished file
        outcome.failures.push_back({out.name(), error});
        return outcome;
    };
    if (!out.isOpen())
        return failed(out.error());

    // The map is written whole to a scratch file first: the archive records its size and
    // checksum before its bytes, and a long survey's map is too large to hold in memory.
    XmlOutput map(OutputFile::Scratch{}, out.name());
    if (!exportKml(map, track, levels, limits))
        return failed(map.error());

    int error = 0;
    SourceHandle archive = packMap(map.scratchFile(), error);
    if (!archive)
        return failed(error);
    std::string piece(OutputFile::pieceSize, '\0');
    while (true) {
        const zip_int64_t got = zip_source_read(archive.get(), piece.data(), piece.size());
        if (got < 0)
            return failed(errorNumberOf(zip_source_error(archive.get())));
        if (got == 0)
            break;
        out.write(piece.data(), static_cast<std::size_t>(got));
    }
    zip_source_close(archive.get());
    if (!out.finish())
        outcome.failures.push_back({out.name(), out.error()});
    return outcome;
}

} // namespace kestrova
