#pragma once

#include "LaserCore/svg/SVGNode.h"

#include <QByteArray>

#include <cstddef>
#include <stop_token>

namespace kc {

// The bytes of an SVG file to its element tree. Only element names, attributes, nesting and the
// text of style sheets are kept; comments, processing instructions, document type declarations
// and other character data are dropped. External entities are never fetched, and entity
// expansion stays within the XML reader's own limit.
class SVGTreeParser {
public:
    // Throws SVGImporter::ImportError: invalidXML with the reader's description and line, or
    // tooComplex past `maxElements` elements; Cancelled soon after `stop` is requested.
    static SVGTree parse(const QByteArray& bytes, std::size_t maxElements, const std::stop_token& stop = {});
};

} // namespace kc
