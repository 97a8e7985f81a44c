#pragma once

// A strict XML 1.0 reader, stricter than the writers' own library: it refuses bytes that
// are not UTF-8 and characters XML 1.0 forbids, as map and GIS programs do.

#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <string>

namespace kestrova::test {

// Empty when the bytes are a well-formed XML 1.0 document, else the reader's complaint.
inline std::string xmlProblem(const std::string& bytes) {
    xmlDocPtr doc =
        xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), "output.xml", nullptr,
                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE);
    if (doc) {
        xmlFreeDoc(doc);
        return {};
    }
    const xmlError* error = xmlGetLastError();
    return error && error->message ? std::string(error->message) : std::string("not well-formed");
}

} // namespace kestrova::test
