#pragma once

namespace kestrova {

// Registers GDAL's drivers, once per process, before the first GeoPackage is opened or made.
void registerGdalDrivers();

} // namespace kestrova
