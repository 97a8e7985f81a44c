/*
 * Holds the report's CSS as one string constant. Its selectors are tied to the markup by class
 * name: table.legend, td.count and svg.swatch, for example, match what the route map writes, so a
 * class renamed on one side loses its styling on the other.
 */
#include "ReportStyle.h"

namespace kestrova {

// The header's extern declaration gives this constant external linkage; a const object at
// namespace scope would otherwise be local to its source file. The order of the rules matters: the
// print block comes last, so that its body and footer rules win over the equally specific ones
// above. print-color-adjust keeps backgrounds, such as that of td.over, which browsers may drop on
// paper.
const char* const reportStyleSheet = R"(
body { font-family: "DejaVu Sans", "Segoe UI", Arial, Helvetica, sans-serif; font-size: 10.5pt;
  color: #1a1a1a; max-width: 190mm; margin: 1.5em auto; padding: 0 1em; }
h1 { font-size: 18pt; margin: 0 0 0.6em; }
h2 { font-size: 13pt; margin: 1.6em 0 0.5em; padding-bottom: 2px; border-bottom: 1px solid #888;
  break-after: avoid; page-break-after: avoid; }
h3 { font-size: 11pt; margin: 1em 0 0.3em; break-after: avoid; page-break-after: avoid; }
table { border-collapse: collapse; margin: 0.3em 0; break-inside: avoid; page-break-inside: avoid; }
th, td { border: 1px solid #b8bec6; padding: 2px 7px; vertical-align: top; }
thead th { background: #e8edf3; }
th { text-align: left; font-weight: 600; }
table.statistics { width: 100%; }
table.statistics tbody th { min-width: 11em; }
table.statistics td { white-space: normal; }
td { text-align: right; white-space: nowrap; }
td.text { text-align: left; }
table.facts { width: 100%; }
table.facts th { background: #e8edf3; width: 30%; }
table.facts td { text-align: left; white-space: normal; }
td.over { background: #f9d6d2; color: #8b1a10; font-weight: bold; }
figure { margin: 0.4em 0 1.2em; break-inside: avoid; page-break-inside: avoid; }
figcaption { font-size: 9.5pt; color: #333; margin-bottom: 0.2em; }
figcaption b { color: #1a1a1a; }
svg.picture { display: block; width: 100%; max-width: 100%; height: auto; }
svg text { font-size: 11px; fill: #222; }
svg.swatch { display: inline-block; vertical-align: middle; }
table.legend td { text-align: left; }
table.legend td.count { text-align: right; }
p.note { font-size: 9pt; color: #444; margin: 0.3em 0; }
a { color: #1f4e9c; }
footer { margin-top: 2em; font-size: 8.5pt; color: #666; }
@page { size: A4; margin: 15mm; }
@media print {
  body { max-width: none; margin: 0; padding: 0; font-size: 9.5pt; }
  a { color: inherit; text-decoration: none; }
  footer { display: none; }
  table, figure, svg.picture { max-width: 100%; }
  table.statistics { font-size: 8.5pt; }
  * { -webkit-print-color-adjust: exact; print-color-adjust: exact; }
}
)";

} // namespace kestrova
