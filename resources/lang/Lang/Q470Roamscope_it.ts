<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="it_IT">
<context>
    <name>DialogExport</name>
    <message>
        <source>Dialog</source>
        <translation>Esporta</translation>
    </message>
    <message>
        <source>Input</source>
        <translation>Ingresso</translation>
    </message>
    <message>
        <source>Download from Q470</source>
        <translation>Scarica i dati dal Q470</translation>
    </message>
    <message>
        <source>Upload from PC</source>
        <translation>Carica i dati dal PC</translation>
    </message>
    <message>
        <source>Output</source>
        <translation>Uscita</translation>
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
        <translation>Esporta</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Esci</translation>
    </message>
    <message>
        <source>Open file to export</source>
        <translation>Apri il file da esportare</translation>
    </message>
    <message>
        <source>Files (*.txt)</source>
        <translation>Files (*.txt)</translation>
    </message>
    <message>
        <source>%1 holds a malformed record at byte %2: %3.</source>
        <translation>%1 contiene un record non valido al byte %2: %3.</translation>
    </message>
    <message>
        <source>Please wait, data downloading.</source>
        <translation>Attendere, scaricamento dei dati in corso.</translation>
    </message>
    <message>
        <source>Open file error!</source>
        <translation>Errore di apertura del file!</translation>
    </message>
    <message>
        <source>The memory dump %1 could not be stored: %2.</source>
        <translation>Impossibile salvare i dati della memoria in %1: %2.</translation>
    </message>
    <message>
        <source>Save File</source>
        <translation>Salva il file</translation>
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
        <translation>Impossibile scrivere:</translation>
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
        <translation>Rapporto</translation>
    </message>
    <message>
        <source>%1 is the file the data comes from: it would be replaced. Nothing was written; choose another name.</source>
        <translation>%1 è il file da cui provengono i dati: verrebbe sostituito. Non è stato scritto nulla; scegliere un altro nome.</translation>
    </message>
    <message>
        <source>GeoJSON files (*.geojson)</source>
        <translation>File GeoJSON (*.geojson)</translation>
    </message>
    <message>
        <source>CSV files (*.csv)</source>
        <translation>File CSV (*.csv)</translation>
    </message>
    <message>
        <source>HTML reports (*.html)</source>
        <translation>Rapporti HTML (*.html)</translation>
    </message>
    <message>
        <source>A file of the same name that was there is left as it was.</source>
        <translation>Un file con lo stesso nome già presente è rimasto com&apos;era.</translation>
    </message>
    <message>
        <source>Open folder</source>
        <translation>Apri la cartella</translation>
    </message>
    <message>
        <source>Open report</source>
        <translation>Apri il rapporto</translation>
    </message>
    <message>
        <source>Open survey…</source>
        <translation>Apri rilievo…</translation>
    </message>
    <message>
        <source>KMZ</source>
        <translation>KMZ</translation>
    </message>
    <message>
        <source>KMZ files (*.kmz)</source>
        <translation>KMZ files (*.kmz)</translation>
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
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Urban (5m/S)</source>
        <translation>Urbano (5m/S)</translation>
    </message>
    <message>
        <source>Non urban (10m/S)</source>
        <translation>Extraurbano (10m/S)</translation>
    </message>
    <message>
        <source>User defined</source>
        <translation>Definito dall&apos;utente</translation>
    </message>
    <message>
        <source>7.5</source>
        <translation type="unfinished"></translation>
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
        <translation>Nessuna misura</translation>
    </message>
    <message>
        <source>Distance (km)</source>
        <translation>Distanza (km)</translation>
    </message>
    <message>
        <source>Limit %1 %2</source>
        <translation>Limite %1 %2</translation>
    </message>
</context>
<context>
    <name>LimitsDialog</name>
    <message>
        <source>Dialog</source>
        <translation>Limiti</translation>
    </message>
    <message>
        <source>Limits</source>
        <translation>Limiti</translation>
    </message>
    <message>
        <source>Wideband</source>
        <translation>Banda larga</translation>
    </message>
    <message>
        <source>000.000</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>V/m</source>
        <translation>V/m</translation>
    </message>
    <message>
        <source>E2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>E3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>E4</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>2140MHz</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1840MHz</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>940MHz</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LiveMap</name>
    <message>
        <source>Open an MBTiles file</source>
        <translation>Apri un file MBTiles</translation>
    </message>
    <message>
        <source>MBTiles files (*.mbtiles)</source>
        <translation>File MBTiles (*.mbtiles)</translation>
    </message>
    <message>
        <source>Map</source>
        <translation>Mappa</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>MainWindow</source>
        <translation>Finestra Principale</translation>
    </message>
    <message>
        <source>Connect</source>
        <translation>Connetti</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Esci</translation>
    </message>
</context>
<context>
    <name>MapCanvas</name>
    <message>
        <source>%1 – limit %2 %3</source>
        <translation>%1 – limite %2 %3</translation>
    </message>
    <message>
        <source>A value equal to the limit is in the range below it.</source>
        <translation>Un valore uguale al limite è nella fascia sotto di esso.</translation>
    </message>
</context>
<context>
    <name>MapWidget</name>
    <message>
        <source>Click a point for its time, position and values.</source>
        <translation>Fai clic su un punto per ora, posizione e valori.</translation>
    </message>
    <message>
        <source>Band:</source>
        <translation>Banda:</translation>
    </message>
    <message>
        <source>Zoom in</source>
        <translation>Ingrandisci</translation>
    </message>
    <message>
        <source>Zoom out</source>
        <translation>Riduci</translation>
    </message>
    <message>
        <source>Fit to survey</source>
        <translation>Adatta al rilievo</translation>
    </message>
    <message>
        <source>Follow</source>
        <translation>Segui</translation>
    </message>
    <message>
        <source>Keep the newest point in view while acquiring</source>
        <translation>Tieni in vista l&apos;ultimo punto durante l&apos;acquisizione</translation>
    </message>
</context>
<context>
    <name>SurveyFile</name>
    <message>
        <source>%1 cannot be read: %2.</source>
        <translation>Impossibile leggere %1: %2.</translation>
    </message>
    <message>
        <source>%1 is neither a logged-data text (a session log) nor an instrument memory dump.</source>
        <translation>%1 non è né un testo di dati registrati (un log di sessione) né una copia della memoria dello strumento.</translation>
    </message>
    <message>
        <source>%1 holds no measurement records.</source>
        <translation>%1 non contiene record di misura.</translation>
    </message>
</context>
<context>
    <name>SurveyWindow</name>
    <message>
        <source>Report…</source>
        <translation>Rapporto…</translation>
    </message>
    <message>
        <source>Survey – %1</source>
        <translation>Rilievo – %1</translation>
    </message>
    <message>
        <source>Probe %1</source>
        <translation>Sonda %1</translation>
    </message>
    <message>
        <source>%1 records</source>
        <translation>%1 record</translation>
    </message>
    <message>
        <source>%1 km driven</source>
        <translation>%1 km percorsi</translation>
    </message>
    <message>
        <source>Limit</source>
        <translation>Limite</translation>
    </message>
    <message>
        <source>Min</source>
        <translation>Min</translation>
    </message>
    <message>
        <source>Max</source>
        <translation>Max</translation>
    </message>
    <message>
        <source>Mean</source>
        <translation>Media</translation>
    </message>
    <message>
        <source>Open survey…</source>
        <translation>Apri rilievo…</translation>
    </message>
    <message>
        <source>Export:</source>
        <translation>Esporta:</translation>
    </message>
    <message>
        <source>95th pct.</source>
        <translation>95° perc.</translation>
    </message>
    <message>
        <source>≥ limit</source>
        <translation>≥ limite</translation>
    </message>
    <message>
        <source>% ≥ limit</source>
        <translation>% ≥ limite</translation>
    </message>
    <message>
        <source>km ≥ limit</source>
        <translation>km ≥ limite</translation>
    </message>
    <message>
        <source>Values</source>
        <translation>Valori</translation>
    </message>
</context>
<context>
    <name>TileSource</name>
    <message>
        <source>The map file %1 cannot be read: Qt&apos;s SQLite driver is not installed.</source>
        <translation>Impossibile leggere il file della mappa %1: il driver SQLite di Qt non è installato.</translation>
    </message>
    <message>
        <source>The map file %1 is not an MBTiles file.</source>
        <translation>Il file della mappa %1 non è un file MBTiles.</translation>
    </message>
    <message>
        <source>The map file %1 cannot be opened: it does not exist.</source>
        <translation>Impossibile aprire il file della mappa %1: non esiste.</translation>
    </message>
    <message>
        <source>The map file %1 cannot be opened: %2</source>
        <translation>Impossibile aprire il file della mappa %1: %2</translation>
    </message>
    <message>
        <source>The map file %1 holds vector tiles, which Kestrova cannot draw.</source>
        <translation>Il file della mappa %1 contiene tile vettoriali, che Kestrova non può disegnare.</translation>
    </message>
    <message>
        <source>© OpenStreetMap contributors</source>
        <translation>© contributori di OpenStreetMap</translation>
    </message>
    <message>
        <source>The tile address %1 needs {z}, {x} and {y} for the tile&apos;s zoom, column and row.</source>
        <translation>L&apos;indirizzo delle tile %1 deve contenere {z}, {x} e {y} per lo zoom, la colonna e la riga della tile.</translation>
    </message>
    <message>
        <source>The base map %1 is neither &quot;none&quot;, a tile address with {z}, {x} and {y}, nor an .mbtiles file.</source>
        <translation>La mappa di base %1 non è né &quot;none&quot;, né un indirizzo di tile con {z}, {x} e {y}, né un file .mbtiles.</translation>
    </message>
    <message>
        <source>The base map %1 is %2 characters long; a tile address or a map file&apos;s name may have at most %3.</source>
        <translation>La mappa di base %1 è lunga %2 caratteri; un indirizzo di tile o il nome di un file della mappa può averne al massimo %3.</translation>
    </message>
</context>
<context>
    <name>ViewerUi</name>
    <message>
        <source>Warning! Reduce speed.</source>
        <translation>Attenzione! Riduci la velocita.</translation>
    </message>
    <message>
        <source>Wideband</source>
        <translation>Banda larga</translation>
    </message>
    <message>
        <source>0.000</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>V/m</source>
        <translation>V/m</translation>
    </message>
    <message>
        <source>2140MHz</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1840MHz</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>940MHz</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>GPS 
 Connection</source>
        <translation>GPS 
 Connessione</translation>
    </message>
    <message>
        <source>Latitude</source>
        <translation>Latitudine</translation>
    </message>
    <message>
        <source>0.0000</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Longitude</source>
        <translation>Longitudine</translation>
    </message>
    <message>
        <source>Battery</source>
        <translation>Batteria</translation>
    </message>
    <message>
        <source>Connect</source>
        <translation>Connetti</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Avvia</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pausa</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Ferma</translation>
    </message>
    <message>
        <source>Load system 
date and time</source>
        <translation>Carica data e 
ora di sistema</translation>
    </message>
    <message>
        <source>Delete Memory</source>
        <translation>Cancella  memoria</translation>
    </message>
    <message>
        <source>Export data</source>
        <translation>Esporta</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Esci</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Impostazioni</translation>
    </message>
    <message>
        <source>Preferences</source>
        <translation>Preferenze</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Lingua</translation>
    </message>
    <message>
        <source>?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Info</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Limits</source>
        <translation>Limiti</translation>
    </message>
    <message>
        <source>Sample distance</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Alarm</source>
        <translation>Allarme</translation>
    </message>
    <message>
        <source>Release</source>
        <translation>Versione</translation>
    </message>
    <message>
        <source>Serial number</source>
        <translation>Numero seriale</translation>
    </message>
    <message>
        <source>Probe calibration date</source>
        <translation>Data di calibrazione della sonda</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Riferimenti</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Attenzione</translation>
    </message>
    <message>
        <source>Cannot open USB </source>
        <translation>Impossibile aprire la USB </translation>
    </message>
    <message>
        <source>Error while creating the log file.</source>
        <translation>Errore durante la creazione del file di log.</translation>
    </message>
    <message>
        <source>The ZMR-Q470-00 firmware is to old, please update it.</source>
        <translation>Il firmware dello ZMR-Q470-00 è troppo vecchio, aggiornarlo.</translation>
    </message>
    <message>
        <source>ZMR-Q470-00 is not connected to the PC.</source>
        <translation>Lo ZMR-Q470-00 non è collegato al PC.</translation>
    </message>
    <message>
        <source>Could not disable the wifi module</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Disconnect</source>
        <translation>Disconnetti</translation>
    </message>
    <message>
        <source>The model of probe connected to the station is not supported in mobile version</source>
        <translation>Il modello di sonda collegato alla centralina non è supportato nella versione mobile</translation>
    </message>
    <message>
        <source>The area monitor firmware is out of date. Please upgrade to 1.85 or newer.
<byte value="xd"/>The program will be closed now.</source>
        <translation>Il firmware della centralina è obsoleto. Aggiornarlo alla versione 1.85 o successiva.

Il programma verrà chiuso.</translation>
    </message>
    <message>
        <source>The software will be closed, 
 are you sure?
</source>
        <translation>Il programma verrà chiuso, 
 confermi?
</translation>
    </message>
    <message>
        <source>The probe connected to the station is changed.</source>
        <translation>La sonda collegata alla centralina è cambiata.</translation>
    </message>
    <message>
        <source>Please note that the memory will be deleted,
 continue?</source>
        <translation>Attenzione, la memoria verrà cancellata,
 continuare?</translation>
    </message>
    <message>
        <source>Please wait, memory erasing</source>
        <translation>Attendere, cancellazione della memoria</translation>
    </message>
    <message>
        <source>An error is occured while memory erasing.</source>
        <translation>Si è verificato un errore durante la cancellazione della memoria.</translation>
    </message>
    <message>
        <source>Low Batt</source>
        <translation>Batt. scarica</translation>
    </message>
    <message>
        <source>Instrument time updated </source>
        <translation>Ora dello strumento aggiornata </translation>
    </message>
    <message>
        <source>Error while changing time, please check the instrument connection</source>
        <translation>Errore durante l&apos;impostazione dell&apos;ora, controllare il collegamento dello strumento</translation>
    </message>
    <message>
        <source>Error, time not changed, please check the instrument connection</source>
        <translation>Errore, ora non modificata, controllare il collegamento dello strumento</translation>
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

Versione SW:</translation>
    </message>
    <message>
        <source>
Setup Release: </source>
        <translation>
Versione setup:</translation>
    </message>
    <message>
        <source>Probe name: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Data receiving: Timeout occured.</source>
        <translation>Ricezione dati: tempo scaduto.</translation>
    </message>
    <message>
        <source>The session log cannot be written: %1 (%2). Its entries are kept in memory and written as soon as the disk accepts them again. The instrument&apos;s memory still holds the measurements: they can be downloaded with &quot;Export data&quot;.</source>
        <translation>Impossibile scrivere il log di sessione: %1 (%2). Le sue voci sono tenute in memoria e scritte appena il disco le accetta di nuovo. La memoria dello strumento contiene ancora le misure: si possono scaricare con &quot;Esporta&quot;.</translation>
    </message>
    <message numerus="yes">
        <source>The session log %1 misses %n entries. The instrument&apos;s memory still holds them: download them with &quot;Export data&quot; before the next Start erases it.</source>
        <translation>
            <numerusform>Al log di sessione %1 manca %n voce. La memoria dello strumento la contiene ancora: scaricarla con &quot;Esporta&quot; prima che il prossimo &quot;Avvia&quot; la cancelli.</numerusform>
            <numerusform>Al log di sessione %1 mancano %n voci. La memoria dello strumento le contiene ancora: scaricarle con &quot;Esporta&quot; prima che il prossimo &quot;Avvia&quot; la cancelli.</numerusform>
        </translation>
    </message>
    <message>
        <source>no documents folder: HOME is not set</source>
        <translation>nessuna cartella Documenti: HOME non è impostata</translation>
    </message>
    <message>
        <source>no documents folder: the home folder is the file-system root</source>
        <translation>nessuna cartella Documenti: la cartella home è la radice del file system</translation>
    </message>
    <message>
        <source>no documents folder</source>
        <translation>nessuna cartella Documenti</translation>
    </message>
    <message>
        <source>%1 belongs to the group %2; add your user to it: sudo usermod -aG %2 %3, then log in again.</source>
        <translation>%1 appartiene al gruppo %2; aggiungi il tuo utente al gruppo: sudo usermod -aG %2 %3, poi esci e rientra nella sessione.</translation>
    </message>
    <message>
        <source>You have no permission to read and write %1.</source>
        <translation>Non hai il permesso di leggere e scrivere %1.</translation>
    </message>
    <message>
        <source>Not connected</source>
        <translation>Non connesso</translation>
    </message>
    <message>
        <source>S/N %1</source>
        <translation>S/N %1</translation>
    </message>
    <message>
        <source>Probe %1</source>
        <translation>Sonda %1</translation>
    </message>
    <message>
        <source>Stopped</source>
        <translation>Fermo</translation>
    </message>
    <message>
        <source>Recording %1</source>
        <translation>In registrazione %1</translation>
    </message>
    <message>
        <source>Paused %1</source>
        <translation>In pausa %1</translation>
    </message>
    <message numerus="yes">
        <source>%n blocks</source>
        <translation>
            <numerusform>%n blocco</numerusform>
            <numerusform>%n blocchi</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 km/h (max %2 km/h)</source>
        <translation>%1 km/h (max %2 km/h)</translation>
    </message>
    <message>
        <source>No data for %1 s</source>
        <translation>Nessun dato da %1 s</translation>
    </message>
    <message>
        <source>Waiting for data</source>
        <translation>In attesa di dati</translation>
    </message>
    <message>
        <source>Last block %1 s ago</source>
        <translation>Ultimo blocco %1 s fa</translation>
    </message>
    <message>
        <source>Map</source>
        <translation>Mappa</translation>
    </message>
    <message>
        <source>View</source>
        <translation>Visualizza</translation>
    </message>
    <message>
        <source>None</source>
        <translation>Nessuna</translation>
    </message>
    <message>
        <source>Online</source>
        <translation>Online</translation>
    </message>
    <message>
        <source>MBTiles file…</source>
        <translation>File MBTiles…</translation>
    </message>
    <message>
        <source>Open survey…</source>
        <translation>Apri rilievo…</translation>
    </message>
    <message>
        <source>Ctrl+O</source>
        <translation>Ctrl+O</translation>
    </message>
    <message>
        <source>Open survey</source>
        <translation>Apri rilievo</translation>
    </message>
    <message>
        <source>Session logs and memory dumps (*.txt *.bin);;All files (*)</source>
        <translation>Log di sessione e copie della memoria (*.txt *.bin);;Tutti i file (*)</translation>
    </message>
    <message>
        <source>no documents folder: HOME names no existing folder</source>
        <translation>nessuna cartella Documenti: HOME non indica una cartella esistente</translation>
    </message>
    <message>
        <source>It lacks the entry point %1.</source>
        <translation>Manca il punto di ingresso %1.</translation>
    </message>
    <message>
        <source>The USB driver library %1 cannot be used:</source>
        <translation>La libreria del driver USB %1 non può essere usata:</translation>
    </message>
    <message>
        <source>The converter is gone: no data since %1.</source>
        <translation>Il convertitore è scollegato: nessun dato dalle %1.</translation>
    </message>
    <message>
        <source>The converter is back: no data from %1 to %2.</source>
        <translation>Il convertitore è di nuovo collegato: nessun dato dalle %1 alle %2.</translation>
    </message>
    <message>
        <source>No USB converter &quot;%1&quot; was found. Plug the instrument&apos;s USB cable in, switch the instrument on and press Connect.</source>
        <translation>Nessun convertitore USB &quot;%1&quot; trovato. Collegare il cavo USB dello strumento, accendere lo strumento e premere Connetti.</translation>
    </message>
    <message>
        <source>The instrument is connected again. Go on recording?
Yes: the recording goes on, the memory is not erased.
No: the recording stops.</source>
        <translation>Lo strumento è di nuovo collegato. Continuare la registrazione?
Sì: la registrazione continua, la memoria non viene cancellata.
No: la registrazione si ferma.</translation>
    </message>
    <message numerus="yes">
        <source>%n without position</source>
        <translation>
            <numerusform>%n senza posizione</numerusform>
            <numerusform>%n senza posizione</numerusform>
        </translation>
    </message>
    <message>
        <source>No GPS fix – values held since %1</source>
        <translation>Nessun fix GPS – valori fermi dalle %1</translation>
    </message>
    <message>
        <source>No GPS fix – position held since %1</source>
        <translation>Nessun fix GPS – posizione ferma dalle %1</translation>
    </message>
</context>
<context>
    <name>frmAbout</name>
    <message>
        <source>MainWindow</source>
        <translation>Finestra Principale</translation>
    </message>
    <message>
        <source>Internet site</source>
        <translation>Sito internet</translation>
    </message>
    <message>
        <source>www.tavrin-vq.example</source>
        <translation>www.tavrin-vq.example</translation>
    </message>
    <message>
        <source>Customer Support</source>
        <translation>Supporto clienti</translation>
    </message>
    <message>
        <source>support@tavrin-vq.example</source>
        <translation>support@tavrin-vq.example</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Riferimenti</translation>
    </message>
</context>
<context>
    <name>frmPBar</name>
    <message>
        <source>MainWindow</source>
        <translation>Finestra Principale</translation>
    </message>
    <message>
        <source>Connection incoming</source>
        <translation>Coannessione in corso</translation>
    </message>
</context>
</TS>
