<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>DialogExport</name>
    <message>
        <source>Dialog</source>
        <translation>Dialog</translation>
    </message>
    <message>
        <source>Input</source>
        <translation>Input</translation>
    </message>
    <message>
        <source>Download from Q470</source>
        <translation>Download from Q470</translation>
    </message>
    <message>
        <source>Upload from PC</source>
        <translation>Upload from PC</translation>
    </message>
    <message>
        <source>Output</source>
        <translation>Output</translation>
    </message>
    <message>
        <source>GPX</source>
        <translation>GPX</translation>
    </message>
    <message>
        <source>KML</source>
        <translation>KML</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Open file to export</source>
        <translation>Open file to export</translation>
    </message>
    <message>
        <source>Files (*.txt)</source>
        <translation>Files (*.txt)</translation>
    </message>
    <message>
        <source>%1 holds a malformed record at byte %2: %3.</source>
        <translation>%1 holds a malformed record at byte %2: %3.</translation>
    </message>
    <message>
        <source>Please wait, data downloading.</source>
        <translation>Please wait, data downloading.</translation>
    </message>
    <message>
        <source>Open file error!</source>
        <translation>Open file error!</translation>
    </message>
    <message>
        <source>The memory dump %1 could not be stored: %2.</source>
        <translation>The memory dump %1 could not be stored: %2.</translation>
    </message>
    <message>
        <source>Save File</source>
        <translation>Save file</translation>
    </message>
    <message>
        <source>GPX files (*.gpx)</source>
        <translation>GPX files (*.gpx)</translation>
    </message>
    <message>
        <source>KML files (*.kml)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not write:</source>
        <translation>Could not write:</translation>
    </message>
    <message>
        <source>GeoJSON</source>
        <translation>GeoJSON</translation>
    </message>
    <message>
        <source>CSV</source>
        <translation>CSV</translation>
    </message>
    <message>
        <source>Report</source>
        <translation>Report</translation>
    </message>
    <message>
        <source>%1 is the file the data comes from: it would be replaced. Nothing was written; choose another name.</source>
        <translation>%1 is the file the data comes from: it would be replaced. Nothing was written; choose another name.</translation>
    </message>
    <message>
        <source>GeoJSON files (*.geojson)</source>
        <translation>GeoJSON files (*.geojson)</translation>
    </message>
    <message>
        <source>CSV files (*.csv)</source>
        <translation>CSV files (*.csv)</translation>
    </message>
    <message>
        <source>HTML reports (*.html)</source>
        <translation>HTML reports (*.html)</translation>
    </message>
    <message>
        <source>A file of the same name that was there is left as it was.</source>
        <translation>A file of the same name that was there is left as it was.</translation>
    </message>
    <message>
        <source>Open folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open report</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open survey…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>KMZ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>KMZ files (*.kmz)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DialogSampleDistance</name>
    <message>
        <source>Sample Distance </source>
        <translation>Sample Distance </translation>
    </message>
    <message>
        <source>ITU-T K113  6.1</source>
        <translation>ITU-T K113  6.1</translation>
    </message>
    <message>
        <source>Urban (5m/S)</source>
        <translation>Urban (5m/S)</translation>
    </message>
    <message>
        <source>Non urban (10m/S)</source>
        <translation>Non urban (10m/S)</translation>
    </message>
    <message>
        <source>User defined</source>
        <translation>User defined</translation>
    </message>
    <message>
        <source>7.5</source>
        <translation>7.5</translation>
    </message>
    <message>
        <source>m/S</source>
        <translation>m/S</translation>
    </message>
</context>
<context>
    <name>LevelChart</name>
    <message>
        <source>No measurements</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Distance (km)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Limit %1 %2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LimitsDialog</name>
    <message>
        <source>Dialog</source>
        <translation>Dialog</translation>
    </message>
    <message>
        <source>Limits</source>
        <translation>Limits</translation>
    </message>
    <message>
        <source>Wideband</source>
        <translation>Wideband</translation>
    </message>
    <message>
        <source>000.000</source>
        <translation>000.000</translation>
    </message>
    <message>
        <source>V/m</source>
        <translation>V/m</translation>
    </message>
    <message>
        <source>E2</source>
        <translation>E2</translation>
    </message>
    <message>
        <source>E3</source>
        <translation>E3</translation>
    </message>
    <message>
        <source>E4</source>
        <translation>E4</translation>
    </message>
    <message>
        <source>2140MHz</source>
        <translation>2140MHz</translation>
    </message>
    <message>
        <source>1840MHz</source>
        <translation>1840MHz</translation>
    </message>
    <message>
        <source>940MHz</source>
        <translation>940MHz</translation>
    </message>
</context>
<context>
    <name>LiveMap</name>
    <message>
        <source>Open an MBTiles file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>MBTiles files (*.mbtiles)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Map</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>MainWindow</source>
        <translation>MainWindow</translation>
    </message>
    <message>
        <source>Connect</source>
        <translation>Connect</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Exit</translation>
    </message>
</context>
<context>
    <name>MapCanvas</name>
    <message>
        <source>%1 – limit %2 %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A value equal to the limit is in the range below it.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MapWidget</name>
    <message>
        <source>Click a point for its time, position and values.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Band:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zoom in</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zoom out</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fit to survey</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Follow</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Keep the newest point in view while acquiring</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SurveyFile</name>
    <message>
        <source>%1 cannot be read: %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is neither a logged-data text (a session log) nor an instrument memory dump.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 holds no measurement records.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SurveyWindow</name>
    <message>
        <source>Survey – %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Probe %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 records</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 km driven</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Limit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Min</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Max</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mean</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open survey…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Report…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>95th pct.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>≥ limit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>% ≥ limit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>km ≥ limit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Values</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TileSource</name>
    <message>
        <source>The map file %1 cannot be read: Qt&apos;s SQLite driver is not installed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The map file %1 is not an MBTiles file.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The map file %1 cannot be opened: it does not exist.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The map file %1 cannot be opened: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The map file %1 holds vector tiles, which Kestrova cannot draw.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>© OpenStreetMap contributors</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The tile address %1 needs {z}, {x} and {y} for the tile&apos;s zoom, column and row.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The base map %1 is neither &quot;none&quot;, a tile address with {z}, {x} and {y}, nor an .mbtiles file.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The base map %1 is %2 characters long; a tile address or a map file&apos;s name may have at most %3.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ViewerUi</name>
    <message>
        <source>Warning! Reduce speed.</source>
        <translation>Warning! Reduce speed.</translation>
    </message>
    <message>
        <source>Wideband</source>
        <translation>Wideband</translation>
    </message>
    <message>
        <source>0.000</source>
        <translation>0.000</translation>
    </message>
    <message>
        <source>V/m</source>
        <translation>V/m</translation>
    </message>
    <message>
        <source>2140MHz</source>
        <translation>2140MHz</translation>
    </message>
    <message>
        <source>1840MHz</source>
        <translation>1840MHz</translation>
    </message>
    <message>
        <source>940MHz</source>
        <translation>940MHz</translation>
    </message>
    <message>
        <source>GPS 
 Connection</source>
        <translation>GPS 
 Connection</translation>
    </message>
    <message>
        <source>Latitude</source>
        <translation>Latitude</translation>
    </message>
    <message>
        <source>0.0000</source>
        <translation>0.0000</translation>
    </message>
    <message>
        <source>Longitude</source>
        <translation>Longitude</translation>
    </message>
    <message>
        <source>Battery</source>
        <translation>Battery</translation>
    </message>
    <message>
        <source>Connect</source>
        <translation>Connect</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>Load system 
date and time</source>
        <translation>Load system 
date and time</translation>
    </message>
    <message>
        <source>Delete Memory</source>
        <translation>Delete Memory</translation>
    </message>
    <message>
        <source>Export data</source>
        <translation>Export data</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Preferences</source>
        <translation>Preferences</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>?</source>
        <translation>?</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>Info</translation>
    </message>
    <message>
        <source>Limits</source>
        <translation>Limits</translation>
    </message>
    <message>
        <source>Sample distance</source>
        <translation>Sample distance</translation>
    </message>
    <message>
        <source>Alarm</source>
        <translation>Alarm</translation>
    </message>
    <message>
        <source>Release</source>
        <translation>Release</translation>
    </message>
    <message>
        <source>Serial number</source>
        <translation>Serial number</translation>
    </message>
    <message>
        <source>Probe calibration date</source>
        <translation>Probe calibration date</translation>
    </message>
    <message>
        <source>About</source>
        <translation>About</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>Cannot open USB </source>
        <translation>Cannot open USB </translation>
    </message>
    <message>
        <source>Error while creating the log file.</source>
        <translation>Error while creating the log file.</translation>
    </message>
    <message>
        <source>The ZMR-Q470-00 firmware is to old, please update it.</source>
        <translation>The ZMR-Q470-00 firmware is to old, please update it.</translation>
    </message>
    <message>
        <source>ZMR-Q470-00 is not connected to the PC.</source>
        <translation>ZMR-Q470-00 is not connected to the PC.</translation>
    </message>
    <message>
        <source>Could not disable the wifi module</source>
        <translation>Could not disable the wifi module</translation>
    </message>
    <message>
        <source>Disconnect</source>
        <translation>Disconnect</translation>
    </message>
    <message>
        <source>The model of probe connected to the station is not supported in mobile version</source>
        <translation>The model of probe connected to the station is not supported in mobile version</translation>
    </message>
    <message>
        <source>The area monitor firmware is out of date. Please upgrade to 1.85 or newer.
<byte value="xd"/>The program will be closed now.</source>
        <translation>The area monitor firmware is out of date. Please upgrade to 1.85 or newer.

The program will be closed now.</translation>
    </message>
    <message>
        <source>The software will be closed, 
 are you sure?
</source>
        <translation>The software will be closed, 
 are you sure?
</translation>
    </message>
    <message>
        <source>The probe connected to the station is changed.</source>
        <translation>The probe connected to the station is changed.</translation>
    </message>
    <message>
        <source>Please note that the memory will be deleted,
 continue?</source>
        <translation>Please note that the memory will be deleted,
 continue?</translation>
    </message>
    <message>
        <source>Please wait, memory erasing</source>
        <translation>Please wait, memory erasing</translation>
    </message>
    <message>
        <source>An error is occured while memory erasing.</source>
        <translation>An error is occured while memory erasing.</translation>
    </message>
    <message>
        <source>Low Batt</source>
        <translation>Low Batt</translation>
    </message>
    <message>
        <source>Instrument time updated </source>
        <translation>Instrument time updated </translation>
    </message>
    <message>
        <source>Error while changing time, please check the instrument connection</source>
        <translation>Error while changing time, please check the instrument connection</translation>
    </message>
    <message>
        <source>Error, time not changed, please check the instrument connection</source>
        <translation>Error, time not changed, please check the instrument connection</translation>
    </message>
    <message>
        <source>
FW: </source>
        <translation>
FW: </translation>
    </message>
    <message>
        <source>

SW Release: </source>
        <translation>

SW Release: </translation>
    </message>
    <message>
        <source>
Setup Release: </source>
        <translation>
Setup Release: </translation>
    </message>
    <message>
        <source>Probe name: %1</source>
        <translation>Probe name: %1</translation>
    </message>
    <message>
        <source>Data receiving: Timeout occured.</source>
        <translation>Data receiving: Timeout occured.</translation>
    </message>
    <message>
        <source>The session log cannot be written: %1 (%2). Its entries are kept in memory and written as soon as the disk accepts them again. The instrument&apos;s memory still holds the measurements: they can be downloaded with &quot;Export data&quot;.</source>
        <translation>The session log cannot be written: %1 (%2). Its entries are kept in memory and written as soon as the disk accepts them again. The instrument&apos;s memory still holds the measurements: they can be downloaded with &quot;Export data&quot;.</translation>
    </message>
    <message numerus="yes">
        <source>The session log %1 misses %n entries. The instrument&apos;s memory still holds them: download them with &quot;Export data&quot; before the next Start erases it.</source>
        <translation>
            <numerusform>The session log %1 misses %n entry. The instrument&apos;s memory still holds it: download it with &quot;Export data&quot; before the next Start erases it.</numerusform>
            <numerusform>The session log %1 misses %n entries. The instrument&apos;s memory still holds them: download them with &quot;Export data&quot; before the next Start erases it.</numerusform>
        </translation>
    </message>
    <message>
        <source>no documents folder: HOME is not set</source>
        <translation>no documents folder: HOME is not set</translation>
    </message>
    <message>
        <source>no documents folder: the home folder is the file-system root</source>
        <translation>no documents folder: the home folder is the file-system root</translation>
    </message>
    <message>
        <source>no documents folder</source>
        <translation>no documents folder</translation>
    </message>
    <message>
        <source>%1 belongs to the group %2; add your user to it: sudo usermod -aG %2 %3, then log in again.</source>
        <translation>%1 belongs to the group %2; add your user to it: sudo usermod -aG %2 %3, then log in again.</translation>
    </message>
    <message>
        <source>You have no permission to read and write %1.</source>
        <translation>You have no permission to read and write %1.</translation>
    </message>
    <message>
        <source>Not connected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>S/N %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Probe %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stopped</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Recording %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Paused %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>%n blocks</source>
        <translation>
            <numerusform>%n block</numerusform>
            <numerusform>%n blocks</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 km/h (max %2 km/h)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No data for %1 s</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Waiting for data</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Last block %1 s ago</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Map</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>View</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>None</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Online</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>MBTiles file…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open survey…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ctrl+O</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open survey</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Session logs and memory dumps (*.txt *.bin);;All files (*)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no documents folder: HOME names no existing folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>It lacks the entry point %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The USB driver library %1 cannot be used:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The converter is gone: no data since %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The converter is back: no data from %1 to %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No USB converter &quot;%1&quot; was found. Plug the instrument&apos;s USB cable in, switch the instrument on and press Connect.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The instrument is connected again. Go on recording?
Yes: the recording goes on, the memory is not erased.
No: the recording stops.</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>%n without position</source>
        <translation>
            <numerusform>%n without position</numerusform>
            <numerusform>%n without position</numerusform>
        </translation>
    </message>
    <message>
        <source>No GPS fix – values held since %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No GPS fix – position held since %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>frmAbout</name>
    <message>
        <source>MainWindow</source>
        <translation>MainWindow</translation>
    </message>
    <message>
        <source>Internet site</source>
        <translation>Internet site</translation>
    </message>
    <message>
        <source>www.tavrin-vq.example</source>
        <translation>www.tavrin-vq.example</translation>
    </message>
    <message>
        <source>Customer Support</source>
        <translation>Customer Support</translation>
    </message>
    <message>
        <source>support@tavrin-vq.example</source>
        <translation>support@tavrin-vq.example</translation>
    </message>
    <message>
        <source>About</source>
        <translation>About</translation>
    </message>
</context>
<context>
    <name>frmPBar</name>
    <message>
        <source>MainWindow</source>
        <translation>MainWindow</translation>
    </message>
    <message>
        <source>Connection incoming</source>
        <translation>Connection incoming</translation>
    </message>
</context>
</TS>
