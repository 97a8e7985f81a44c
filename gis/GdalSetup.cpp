#include "GdalSetup.h"

#include <gdal.h>

#include <mutex>

namespace kestrova {

void registerGdalDrivers() {
    static std::once_flag once;
    std::call_once(once, [] { GDALAllRegister(); });
}

} // namespace kestrova
