#include "LaserCore/svg/SVGTreeParser.h"

#include "LaserCore/base/UserError.h"
#include "LaserCore/svg/SVGImporter.h"

#include <QXmlStreamReader>

namespace kc {

namespace {

// The last non-empty piece of the written name between colons, so that a prefix disappears;
// the name as written when no piece is left.
std::string localName(QStringView qualifiedName)
{
    const QStringView name = qualifiedName;
    qsizetype end = name.size();
    while (end > 0) {
        const qsizetype colon = name.left(end).lastIndexOf(QLatin1Char(':'));
        const QStringView piece = name.mid(colon + 1, end - colon - 1);
        if (!piece.isEmpty())
            return piece.toString().toStdString();
        if (colon < 0)
            break;
        end = colon;
    }
    return qualifiedName.toString().toStdString();
}

SVGNode makeNode(const QXmlStreamReader& reader)
{
    SVGNode node;
    node.name = localName(reader.qualifiedName());
    const QXmlStreamAttributes attributes = reader.attributes();
    node.attributes.reserve(std::size_t(attributes.size()));
    for (const QXmlStreamAttribute& attribute : attributes)
        node.attributes.emplace_back(attribute.qualifiedName().toString().toStdString(),
                                     attribute.value().toString().toStdString());
    return node;
}

} // namespace

SVGTree SVGTreeParser::parse(const QByteArray& bytes, std::size_t maxElements, const std::stop_token& stop)
{
    // A file of tens of megabytes takes seconds to read: the stop is looked at every so many
    // pieces the reader hands back.
    constexpr unsigned piecesBetweenStopLooks = 4096;
    unsigned untilStopLook = piecesBetweenStopLooks;
    QXmlStreamReader reader(bytes);
    // Names arrive as written, prefix included, and an undeclared prefix is no error.
    reader.setNamespaceProcessing(false);

    SVGTree tree;
    std::vector<int> open; // elements not yet closed, innermost last
    while (!reader.atEnd()) {
        if (--untilStopLook == 0) {
            untilStopLook = piecesBetweenStopLooks;
            if (stop.stop_requested())
                throw Cancelled();
        }
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            if (tree.nodes.size() >= maxElements)
                throw SVGImporter::ImportError::tooComplex();
            const int index = int(tree.nodes.size());
            tree.nodes.push_back(makeNode(reader));
            if (!open.empty())
                tree.nodes[std::size_t(open.back())].children.push_back(index);
            open.push_back(index);
            break;
        }
        case QXmlStreamReader::EndElement:
            if (!open.empty())
                open.pop_back();
            break;
        case QXmlStreamReader::Characters:
            // Plain text and CDATA blocks alike; only a style sheet keeps its text.
            if (!open.empty()) {
                SVGNode& node = tree.nodes[std::size_t(open.back())];
                if (node.name == "style")
                    node.text += reader.text().toString().toStdString();
            }
            break;
        default:
            break;
        }
    }

    if (!reader.hasError() && !tree.nodes.empty())
        return tree;
    QString description = reader.hasError() ? reader.errorString() : QString();
    if (description.isEmpty())
        description = QStringLiteral("no root element");
    if (reader.lineNumber() > 0)
        description += QStringLiteral(" (line %1)").arg(reader.lineNumber());
    throw SVGImporter::ImportError::invalidXML(description);
}

} // namespace kc
