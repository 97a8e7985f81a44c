#pragma once

#include <string>

class GDALDataset;

namespace kestrova {

// A GeoPackage being written through GDAL, by the rule every output of the program follows:
// GDAL makes it as a temporary file beside the final name (".NAME.PID.part"), and finish()
// puts it in place only once it is complete and on the disk (or hands it to an open
// OutputBatch, which puts it in place later). Dropped unfinished, or when anything fails, the
// temporary file is removed and a previous file of that name stays as it was. A name that is
// a link writes the file it leads to; a replaced file keeps its permissions (and, run as
// root, its owner and group).
//
// SQLite keeps no journal and does not wait for the disk while the file is written: nobody
// else sees the temporary file, and on a failure it is removed whole; finish() hands it to
// the disk once, before it takes the final name.
class GeoPackageOutput {
public:
    enum class Start {
        Empty,          // a new GeoPackage
        CopyOfExisting, // a copy of the existing file of that name, to add to
    };
    // Throws GeoPackageError naming the file and the reason (a folder that does not exist or
    // takes no new file; for a copy, a file that cannot be read or is no GeoPackage).
    GeoPackageOutput(const std::string& path, Start start);
    ~GeoPackageOutput();
    GeoPackageOutput(const GeoPackageOutput&) = delete;
    GeoPackageOutput& operator=(const GeoPackageOutput&) = delete;

    GDALDataset& dataset() { return *dataset_; }
    // The name it was given, as messages show it.
    const std::string& name() const { return name_; }

    // Closes the dataset and puts the file in place. Throws GeoPackageError when GDAL
    // reported a failure while the file was written, or it could not be put in place; the
    // temporary file is gone then.
    void finish();

    // Throws GeoPackageError for a failure of the writing: "cannot write NAME: reason" (for a
    // copy to add to: "cannot add to NAME: reason"), once the temporary file is removed.
    [[noreturn]] void fail(const std::string& reason, int error = 0);

private:
    void dropTemporary();

    std::string name_;
    std::string path_;      // where it goes: the name, or the file a link of that name leads to
    std::string temporary_; // empty once put in place or handed on
    std::string doing_;     // "write" or "add to", as messages say it
    bool replacing_ = false;
    GDALDataset* dataset_ = nullptr;
};

} // namespace kestrova
