/*
 * Holds the report's wording in English and Italian as two constant tables, picks one by language
 * and fills arguments into its texts. The tables are initialised by position, so both must list
 * their entries in the member order of ReportTexts; two texts swapped would still compile and show
 * up under the wrong heading. Texts with %1 are patterns for substituted, and a translation has to
 * keep the %1 or the argument is lost.
 */
#include "ReportTexts.h"

namespace kestrova {

namespace {

// UTF-8 throughout: the report declares its encoding.
const ReportTexts english = {
    "en",
    '.',
    false,

    "Field survey report",
    "Survey",
    "Probe",
    "Unit",
    "Period",
    "Duration",
    "Distance driven",
    "Records",
    "Segments",
    "Instrument serial number",
    "Probe calibration date",
    "not recorded",
    "Method",
    "Drive test (ITU-T K.113 \xC2\xA7"
    "6.1): one record every %1 driven, the sample distance.",
    "Drive test (ITU-T K.113 \xC2\xA7"
    "6.1); the sample distance in use is not known.",
    "%1 d",
    "UTC",
    "\xE2\x80\x94",

    "Band statistics",
    "Values in %1.",
    "Alarm limit",
    "Records",
    "Values left out (infinite or no number)",
    "Minimum",
    "Maximum",
    "Time of the maximum",
    "Position of the maximum",
    "Mean",
    "Root mean square",
    "Median",
    "95th percentile",
    "Records at or above the limit",
    "Share at or above the limit",
    "Distance at or above the limit",
    "\xE2\x96\xB2 marks a value at or above the band's alarm limit.",
    "Open this position in a web map",

    "Route map",
    "Each point is coloured by the range of %1 its value falls in.",
    "Drawn from the logged positions alone, north up; no base map.",
    "Drawn in the Web Mercator projection, north up, on the base map.",
    "Base map: %1",
    "Where points crowd together, each spot shows its highest value.",
    "Start",
    "End",
    "N",
    "S",
    "E",
    "W",
    "Ranges of %1",
    "Range",
    "A range holds the values above its lower end up to and including its upper end, as the "
    "KML map's ranges do: a value equal to the alarm limit lies in the range that ends at the "
    "limit. Every count of values at or above the limit, and every \xE2\x96\xB2, takes a value "
    "equal to the limit as reaching it, as the live window does.",

    "Level along the route",
    "Values against the distance driven along the route; the dashed line is the band's "
    "alarm limit.",
    "Values against the record number (the route has no length); the dashed line is the "
    "band's alarm limit.",
    "Distance along the route (km)",
    "Record number",
    "limit %1",
    "limit %1, above the chart",
    "Long tracks are drawn thinned: each column of a chart shows the lowest and the highest "
    "value that falls in it.",
    "No chart for %1: none of its values is a finite number.",
    "No chart for %1: its values are too large for their differences to be drawn.",

    "Records per range",

    "The ten highest records of %1",
    "No.",
    "Time (UTC)",
    "Time",
    "Position",

    "No records.",
    "Made with Kestrova.",
};

// The first three entries are the language code, the decimal separator and whether the day comes
// first in dates, so 16 December 2026 reads 16/12/2026 here. The literals after \xA7 are split on
// purpose: a hexadecimal escape takes in as many hex digits as follow, so 6.1 written directly
// behind it would become part of the escape. Adjacent literals are joined into one entry, which
// also means that a comma forgotten between two entries merges them and shifts all later ones by
// one.
const ReportTexts italian = {
    "it",
    ',',
    true,

    "Rapporto di rilevamento del campo",
    "Rilevamento",
    "Sonda",
    "Unit\xC3\xA0 di misura",
    "Periodo",
    "Durata",
    "Distanza percorsa",
    "Misure",
    "Tratti",
    "Numero di serie dello strumento",
    "Data di calibrazione della sonda",
    "non registrato",
    "Metodo",
    "Rilevamento in movimento (drive test, ITU-T K.113 \xC2\xA7"
    "6.1): una misura ogni %1 "
    "percorsi, la distanza di campionamento.",
    "Rilevamento in movimento (drive test, ITU-T K.113 \xC2\xA7"
    "6.1); la distanza di "
    "campionamento usata non \xC3\xA8 nota.",
    "%1 g",
    "UTC",
    "\xE2\x80\x94",

    "Statistiche per banda",
    "Valori in %1.",
    "Limite di allarme",
    "Misure",
    "Valori esclusi (infiniti o non numerici)",
    "Minimo",
    "Massimo",
    "Ora del massimo",
    "Posizione del massimo",
    "Media",
    "Valore quadratico medio",
    "Mediana",
    "95\xC2\xB0 percentile",
    "Misure pari o superiori al limite",
    "Quota pari o superiore al limite",
    "Distanza con valori pari o superiori al limite",
    "\xE2\x96\xB2 indica un valore pari o superiore al limite di allarme della banda.",
    "Apri questa posizione in una mappa web",

    "Mappa del percorso",
    "Ogni punto ha il colore dell'intervallo di %1 in cui cade il suo valore.",
    "Disegnata soltanto dalle posizioni registrate, con il nord in alto; senza mappa di base.",
    "Disegnata nella proiezione Web Mercator, con il nord in alto, sulla mappa di base.",
    "Mappa di base: %1",
    "Dove i punti si affollano, ogni punto mostra il valore pi\xC3\xB9 alto della zona.",
    "Inizio",
    "Fine",
    "N",
    "S",
    "E",
    "O",
    "Intervalli di %1",
    "Intervallo",
    "Un intervallo contiene i valori oltre il suo estremo inferiore fino al suo estremo "
    "superiore compreso, come gli intervalli della mappa KML: un valore pari al limite di "
    "allarme cade nell'intervallo che termina al limite. Ogni conteggio dei valori pari o "
    "superiori al limite, e ogni \xE2\x96\xB2, considera un valore pari al limite come valore "
    "che lo raggiunge, come la finestra di misura.",

    "Livello lungo il percorso",
    "Valori in funzione della distanza percorsa; la linea tratteggiata \xC3\xA8 il limite di "
    "allarme della banda.",
    "Valori in funzione del numero di misura (il percorso non ha lunghezza); la linea "
    "tratteggiata \xC3\xA8 il limite di allarme della banda.",
    "Distanza lungo il percorso (km)",
    "Numero di misura",
    "limite %1",
    "limite %1, sopra il grafico",
    "I percorsi lunghi sono disegnati sfoltiti: ogni colonna di un grafico mostra il valore "
    "pi\xC3\xB9 basso e quello pi\xC3\xB9 alto che vi cadono.",
    "Nessun grafico per %1: nessuno dei suoi valori \xC3\xA8 un numero finito.",
    "Nessun grafico per %1: i suoi valori sono troppo grandi perch\xC3\xA9 le loro differenze "
    "si possano disegnare.",

    "Misure per intervallo",

    "Le dieci misure pi\xC3\xB9 alte di %1",
    "N.",
    "Ora (UTC)",
    "Ora",
    "Posizione",

    "Nessuna misura.",
    "Creato con Kestrova.",
};

} // namespace

// Every value other than Italian gets the English table. The tables have static storage, so the
// returned reference stays valid while the program runs, and classes such as ReportRouteMap can
// keep it as a member.
const ReportTexts& reportTexts(ReportLanguage language) {
    return language == ReportLanguage::Italian ? italian : english;
}

// Copies text and puts argument in place of each %1: "%1 d" with "3" gives "3 d". Nothing is
// escaped here, so a caller writing HTML escapes the result, as the route map does with the base
// map's credit, or passes only text that needs none. text must not be null.
std::string substituted(const char* text, const std::string& argument) {
    std::string out;
    for (const char* c = text; *c; ++c) {
        // At the last character c[1] is the terminating zero, so the test stays within the string;
        // a percent sign without a 1 behind it is copied as it stands.
        if (c[0] == '%' && c[1] == '1') {
            // The argument goes straight to the output and is not searched again, so a %1 inside
            // it remains as written.
            out += argument;
            // Steps over the 1; the loop's own increment then moves on from there.
            ++c;
        } else {
            out += *c;
        }
    }
    return out;
}

} // namespace kestrova
