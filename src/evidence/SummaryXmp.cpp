/*
 * Writes and reads back an XMP metadata packet that lists file names with their SHA-256 digests.
 * summaryXmp nests the elements into a buffer and wraps it in xpacket markers. filesFromSummaryXmp
 * scans raw PDF bytes for those markers, parses each packet in turn and returns the name-to-digest
 * map from the first one holding this namespace's files element. Writer and reader must keep kOwn
 * and the element names files, name and sha256 the same, or the digests written are never found
 * again.
 */
#include "evidence/SummaryXmp.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace tavrisk {
namespace {

const QString kRdf = QStringLiteral("http://www.w3.org/1999/02/22-rdf-syntax-ns#");
const QString kDc = QStringLiteral("http://purl.org/dc/elements/1.1/");
const QString kXmp = QStringLiteral("http://ns.adobe.com/xap/1.0/");
// The reader keys only on this URI, so elements of the same local name in other namespaces are
// ignored.
const QString kOwn = QStringLiteral("http://ns.pelmora.com/tavrisk/summary/1.0/");

}  // namespace

QByteArray summaryXmp(const QString& title, const QString& creator,
                      const std::vector<std::pair<QString, QString>>& files) {
    QByteArray body;
    QXmlStreamWriter xml(&body);
    xml.setAutoFormatting(true);
    xml.writeNamespace(kRdf, "rdf");
    xml.writeNamespace(kDc, "dc");
    xml.writeNamespace(kXmp, "xmp");
    xml.writeNamespace(kOwn, "tavrisk");
    xml.writeStartElement("adobe:ns:meta/", "xmpmeta");
    xml.writeStartElement(kRdf, "RDF");
    xml.writeStartElement(kRdf, "Description");
    xml.writeAttribute(kRdf, "about", "");
    xml.writeStartElement(kDc, "title");
    xml.writeStartElement(kRdf, "Alt");
    xml.writeStartElement(kRdf, "li");
    xml.writeAttribute("xml:lang", "x-default");
    xml.writeCharacters(title);
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeTextElement(kXmp, "CreatorTool", creator);
    xml.writeStartElement(kOwn, "files");
    xml.writeStartElement(kRdf, "Seq");
    // Each pair becomes one rdf:li resource with a name child before a sha256 child, in the
    // vector's order; the reader depends on name coming first.
    for (const auto& [name, hash] : files) {
        xml.writeStartElement(kRdf, "li");
        xml.writeAttribute(kRdf, "parseType", "Resource");
        xml.writeTextElement(kOwn, "name", name);
        xml.writeTextElement(kOwn, "sha256", hash);
        xml.writeEndElement();
    }
    // These five calls close, in order, Seq, files, Description, RDF and xmpmeta, leaving a
    // complete document before the end marker.
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndElement();
    // The packet wrapper lets tools find and rewrite the metadata in place.
    return QByteArray("<?xpacket begin=\"\xef\xbb\xbf\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n") + body +
           "\n<?xpacket end=\"w\"?>";
}

std::optional<QMap<QString, QString>> filesFromSummaryXmp(const QByteArray& pdf) {
    const QByteArray open = "<?xpacket begin=";
    const QByteArray close = "<?xpacket end=";
    // Searching again from from + 1 moves past the current begin marker, so each packet in the
    // file is tried once.
    for (int from = pdf.indexOf(open); from >= 0; from = pdf.indexOf(open, from + 1)) {
        const int to = pdf.indexOf(close, from);
        if (to < 0)
            return std::nullopt;
        // The slice ends just before the end marker, so the reader sees a whole document that does
        // not contain that processing instruction.
        QXmlStreamReader xml(pdf.mid(from, to - from));
        QMap<QString, QString> files;
        QString name;
        bool ours = false;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement || xml.namespaceUri() != kOwn)
                continue;
            // A sha256 is stored under the most recent name; a repeated name keeps its last
            // digest, and QMap returns the entries sorted by name, not in packet order.
            if (xml.name() == QLatin1String("files"))
                ours = true;
            else if (xml.name() == QLatin1String("name"))
                name = xml.readElementText();
            else if (xml.name() == QLatin1String("sha256"))
                files.insert(name, xml.readElementText());
        }
        // A packet without the files element, or one that fails to parse, is passed over and the
        // next begin marker is tried.
        if (ours && !xml.hasError())
            return files;
    }
    return std::nullopt;
}

}  // namespace tavrisk
