#include "YesToEverything.h"

#include <cstdio>

namespace kestrova::bench {

void YesToEverything::information(QWidget*, const QString&, const QString& text) {
    note("information", text);
}

void YesToEverything::warning(QWidget*, const QString&, const QString& text) {
    note("warning", text);
}

void YesToEverything::critical(QWidget*, const QString&, const QString& text) {
    note("critical", text);
}

void YesToEverything::note(const char* kind, const QString& text) {
    std::fprintf(stderr, "message box (%s): %s\n", kind, qPrintable(text));
}

} // namespace kestrova::bench
