# Prints the events Python's SAX reader reports for an XML file, one a line, fields split by
# tabs, adjacent character data joined: the reference the library's reader is checked against.
import sys
import xml.sax


def esc(s):
    return s.replace("\\", "\\\\").replace("\n", "\\n").replace("\t", "\\t").replace("\r", "\\r")


class Events(xml.sax.ContentHandler):
    def __init__(self):
        super().__init__()
        self.text = ""

    def flush(self):
        if self.text:
            out.write("C\t" + esc(self.text) + "\n")
            self.text = ""

    def startElement(self, name, attrs):
        self.flush()
        fields = ["S", name] + [esc(x) for k in attrs.getNames() for x in (k, attrs.getValue(k))]
        out.write("\t".join(fields) + "\n")

    def endElement(self, name):
        self.flush()
        out.write("E\t" + name + "\n")

    def characters(self, content):
        self.text += content


out = open(sys.stdout.fileno(), "w", encoding="utf-8", closefd=False)
handler = Events()
parser = xml.sax.make_parser()
parser.setFeature(xml.sax.handler.feature_external_ges, False)
parser.setContentHandler(handler)
parser.parse(sys.argv[1])
handler.flush()
out.flush()
