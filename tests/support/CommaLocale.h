#pragma once

// A C locale whose decimal separator is a comma, set for the life of the object, as a host
// program may set one. When none is installed, one is built from the system's locale
// sources (Debian's "locales" package) into a folder of this process; active() is false
// when that cannot be done either.

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace kestrova::test {

class CommaLocale {
public:
    CommaLocale() {
        saved_ = std::setlocale(LC_ALL, nullptr);
        if (setComma() || (buildOne() && setComma())) {
            active_ = true;
            return;
        }
        std::setlocale(LC_ALL, saved_.c_str());
    }
    ~CommaLocale() { std::setlocale(LC_ALL, saved_.c_str()); }
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;

    bool active() const { return active_; }

private:
    static bool setComma() {
        for (const char* name : {"de_DE.UTF-8", "it_IT.UTF-8", "de_DE.utf8", "it_IT.utf8"})
            if (std::setlocale(LC_ALL, name) && *std::localeconv()->decimal_point == ',')
                return true;
        return false;
    }

    // Once per process; the folder goes with the process's temporary files.
    static bool buildOne() {
        static const bool built = [] {
            const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                                 ("kestrova-locale-" + std::to_string(getpid()));
            std::error_code made;
            std::filesystem::create_directories(folder, made);
            const std::string command = "localedef -i de_DE -f UTF-8 '" +
                                        (folder / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
            if (std::system(command.c_str()) != 0)
                return false;
            setenv("LOCPATH", folder.c_str(), 1);
            std::atexit([] {
                std::error_code ignored;
                std::filesystem::remove_all(std::filesystem::temp_directory_path() /
                                                ("kestrova-locale-" + std::to_string(getpid())),
                                            ignored);
            });
            return true;
        }();
        return built;
    }

    std::string saved_;
    bool active_ = false;
};

} // namespace kestrova::test
