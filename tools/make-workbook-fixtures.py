#!/usr/bin/python3
"""Writes the small workbooks that tests/import reads.

Needs Debian's python3-openpyxl, python3-xlwt and libreoffice-calc-nogui (soffice), and node with the npm package "xlsx"
installed outside the repository (only for the binary workbooks):

    mkdir -p /tmp/fixture-gen && (cd /tmp/fixture-gen && npm install xlsx)
    XLSX_MODULE=/tmp/fixture-gen/node_modules/xlsx tools/make-workbook-fixtures.py

Files are written to tests/fixtures/workbook/. The tests state what each
file holds, so a change here must be matched there.
"""
import datetime
import os
import shutil
import subprocess
import sys
import tempfile
import zipfile

import openpyxl
import xlwt

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "tests", "fixtures", "workbook")
XLSX_MODULE = os.environ.get("XLSX_MODULE", "/tmp/fixture-gen/node_modules/xlsx")
WORK = tempfile.mkdtemp(prefix="workbook-fixtures-")


def out(name):
    return os.path.join(OUT, name)


def soffice(src, filter_spec, ext):
    """Converts `src` with LibreOffice; returns the path of the result."""
    conv = os.path.join(WORK, "converted")
    subprocess.run(["soffice", "--headless", "--convert-to", filter_spec, "--outdir", conv, src],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return os.path.join(conv, os.path.splitext(os.path.basename(src))[0] + "." + ext)


def to_xlsb(src, dst, shared_strings=False):
    script = ("const X=require(process.argv[1]);"
              "const wb=X.readFile(process.argv[2],{cellFormula:true});"
              "X.writeFile(wb,process.argv[3],{bookType:'xlsb',bookSST:process.argv[4]==='1'});")
    subprocess.run(["node", "-e", script, XLSX_MODULE, src, dst, "1" if shared_strings else "0"], check=True)


def save(wb, name):
    path = os.path.join(WORK, name)
    wb.save(path)
    return path


def zip_parts(name, parts, first=None):
    """A zip container from {part name: text}; `first` is stored uncompressed first."""
    with zipfile.ZipFile(out(name), "w", zipfile.ZIP_DEFLATED) as z:
        if first:
            z.writestr(zipfile.ZipInfo(first[0]), first[1], compress_type=zipfile.ZIP_STORED)
        for part, text in parts.items():
            z.writestr(part, text)


# --- The same table in five kinds -----------------------------------------

def same_table():
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Records"
    rows = [
        ["Title", "Authors", "Year", "Source title", "Cited by", "DOI", "Score",
         "Formula text", "Formula number", "Formula error"],
        ["  Deep learning for reviews  ", "Smith, J.; Doe, A.", 2021, "Journal of Tests", 12,
         "10.1000/xyz", 12.5, '=CONCATENATE("Re","view")', "=2+3", "=1/0"],
        [None] * 10,
        ["Ünïcödé — “quoted” 文献", "Ng, K.", 2019, "Revue", 0, None, 0.1,
         '=CONCATENATE("a","")', "=0.5*3", "=NA()"],
        [" ", None, None, "   "],
        [0],
        ["Big", "Z", -44, "S", 7, None, 1e20],
    ]
    for r in rows:
        ws.append(r)
    src = save(wb, "same-table-source.xlsx")
    # LibreOffice computes the formulas and stores their results.
    for ext, spec in [("xlsx", "xlsx"), ("xls", "xls"), ("ods", "ods"),
                      ("xlsm", "xlsm:Calc MS Excel 2007 VBA XML")]:
        shutil.copy(soffice(src, spec, ext), out("same-table." + ext))
    to_xlsb(out("same-table.xlsx"), out("same-table.xlsb"))


def booleans_and_dates():
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Typed"
    ws.append(["Title", "Flag", "Published", "Stamp"])
    ws.append(["a", True, datetime.date(2024, 1, 1), datetime.datetime(2024, 1, 1, 12, 0)])
    ws.append(["b", False, datetime.date(2020, 2, 29), datetime.datetime(2020, 2, 29, 6, 0)])
    src = save(wb, "typed.xlsx")
    shutil.copy(src, out("typed.xlsx"))
    shutil.copy(soffice(src, "xls", "xls"), out("typed.xls"))
    shutil.copy(soffice(src, "ods", "ods"), out("typed.ods"))
    to_xlsb(src, out("typed.xlsb"), shared_strings=True)


# --- Layout of the first sheet ----------------------------------------------

def layouts():
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Offset"
    header = ["Title", "Authors", "Year", "Journal"]
    for i, h in enumerate(header):
        ws.cell(row=5, column=3 + i, value=h)
    for r in range(6, 21):
        if r == 10:
            continue  # a blank row inside the table
        ws.cell(row=r, column=3, value=f"Paper {r}")
        ws.cell(row=r, column=4, value=f"Author {r}")
        ws.cell(row=r, column=5, value=2000 + r)
        ws.cell(row=r, column=6, value="J")
    save(wb, "offset.xlsx")
    shutil.copy(os.path.join(WORK, "offset.xlsx"), out("offset.xlsx"))

    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Stray"
    ws.append(["Title", "Authors"])
    ws.append(["x", "y"])
    ws["XFD1048576"] = "far"
    wb.save(out("stray.xlsx"))

    wb = openpyxl.Workbook()
    wb.active.title = "Empty"
    wb.active["B2"].number_format = "0.00"  # formatted, no value
    ws = wb.create_sheet("Data")
    ws.append(["Title", "Authors"])
    ws.append(["x", "y"])
    wb.save(out("first-empty.xlsx"))

    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Hidden"
    ws.sheet_state = "hidden"
    ws.append(["Title", "Authors"])
    ws.append(["hidden row", "h"])
    wb.create_sheet("Visible").append(["Title", "Authors"])
    wb.active = 1
    wb.save(out("hidden-first.xlsx"))

    wb = openpyxl.Workbook()
    data = wb.active
    data.title = "Data"
    data.append(["Title", "Value"])
    data.append(["x", 1])
    chart_sheet = wb.create_chartsheet("Chart", 0)
    chart = openpyxl.chart.BarChart()
    chart.add_data(openpyxl.chart.Reference(data, min_col=2, min_row=1, max_row=2), titles_from_data=True)
    chart_sheet.add_chart(chart)
    wb.save(out("chart-first.xlsx"))

    wb = openpyxl.Workbook()
    wb.active.title = "Only"
    wb.active.append(["Title", "Authors", "Year"])
    wb.save(out("one-row.xlsx"))

    # Column choice: a title and a DOI alone are not enough; a journal is.
    for name, header in [("title-doi.xlsx", ["Title", "DOI"]),
                         ("title-doi-journal.xlsx", ["Title", "DOI", "Journal"])]:
        wb = openpyxl.Workbook()
        ws = wb.active
        ws.title = "Sheet1"
        ws.append(header)
        ws.append(["A paper", "10.1/a", "J. Tests"][:len(header)])
        wb.save(out(name))


# --- Hand-written Office Open XML -------------------------------------------

MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
PKG = "http://schemas.openxmlformats.org/package/2006/relationships"
CT = """<?xml version="1.0" encoding="UTF-8"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">
<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>
<Default Extension="xml" ContentType="application/xml"/>
<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>
</Types>"""
ROOT_RELS = f"""<?xml version="1.0" encoding="UTF-8"?>
<Relationships xmlns="{PKG}"><Relationship Id="rId1" Type="{REL}/officeDocument" Target="xl/workbook.xml"/></Relationships>"""


def workbook_xml(sheets):
    items = "".join(f'<sheet name="{n}" sheetId="{i + 1}" r:id="{rid}"/>' for i, (n, rid) in enumerate(sheets))
    return f'<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="{MAIN}" xmlns:r="{REL}"><sheets>{items}</sheets></workbook>'


def rels_xml(rels):
    items = "".join(f'<Relationship Id="{i}" Type="{REL}/{t}" Target="{target}"/>' for i, t, target in rels)
    return f'<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="{PKG}">{items}</Relationships>'


def crafted_xlsx():
    strings = f"""<?xml version="1.0" encoding="UTF-8"?>
<sst xmlns="{MAIN}" count="6" uniqueCount="6">
<si><t>Title</t></si>
<si><r><t xml:space="preserve">Rich </t></r><r><rPr><b/></rPr><t>text</t></r><rPh sb="0" eb="4"><t>PHONETIC</t></rPh><phoneticPr fontId="1"/></si>
<si><t>a_x0009_b_x005F_x0041_c_xD83D__xDE00_</t></si>
<si><t xml:space="preserve">  spaced  </t></si>
<si><t></t></si>
<si><t>Second sheet</t></si>
</sst>"""
    # The first sheet in workbook order is sheet2.xml, written with a
    # namespace prefix; its rows and cells partly lack their references.
    first = f"""<?xml version="1.0" encoding="UTF-8"?>
<x:worksheet xmlns:x="{MAIN}"><x:dimension ref="A2:E9"/><x:sheetData>
<x:row r="2"><x:c r="B2" t="s"><x:v>0</x:v></x:c><x:c r="C2" t="inlineStr"><x:is><x:r><x:t>In</x:t></x:r><x:r><x:t>line</x:t></x:r><x:rPh sb="0" eb="1"><x:t>YOMI</x:t></x:rPh></x:is></x:c><x:c r="D2" t="str"><x:f>"Com"&amp;"puted"</x:f><x:v>Computed</x:v></x:c><x:c r="E2" t="inlineStr"><x:is><x:t>Kind</x:t></x:is></x:c></x:row>
<x:row r="3"><x:c r="B3" t="s"><x:v>1</x:v></x:c><x:c r="C3" t="s"><x:v>2</x:v></x:c><x:c r="D3" t="b"><x:v>1</x:v></x:c><x:c r="E3" t="e"><x:v>#N/A</x:v></x:c></x:row>
<x:row><x:c><x:v>7</x:v></x:c><x:c t="str"><x:v>next</x:v></x:c></x:row>
<x:row r="5"><x:c r="B5" t="e"><x:v>#GETTING_DATA</x:v></x:c><x:c r="C5" t="d"><x:v>2024-01-01T00:00:00</x:v></x:c><x:c r="D5"><x:v>1.5E-3</x:v></x:c><x:c r="E5" t="s"><x:v>3</x:v></x:c></x:row>
<x:row r="6"><x:c r="B6" t="s"><x:v>4</x:v></x:c><x:c r="C6" s="1"/></x:row>
<x:row r="7"><x:c r="B7" s="2"/><x:c r="C7"><x:v>-0</x:v></x:c><x:c r="D7" t="b"><x:v>0</x:v></x:c><x:c r="E7"><x:f>1/0</x:f></x:c></x:row>
<x:row r="9"><x:c r="E9"><x:v>45292.5</x:v></x:c></x:row>
</x:sheetData></x:worksheet>"""
    second = f"""<?xml version="1.0" encoding="UTF-8"?>
<worksheet xmlns="{MAIN}"><sheetData><row r="1"><c r="A1" t="s"><v>5</v></c></row></sheetData></worksheet>"""
    zip_parts("crafted.xlsx", {
        "[Content_Types].xml": CT,
        "_rels/.rels": ROOT_RELS,
        "xl/workbook.xml": workbook_xml([("First", "rId7"), ("Second", "rId1")]),
        "xl/_rels/workbook.xml.rels": rels_xml([
            ("rId1", "worksheet", "worksheets/sheet1.xml"),
            ("rId7", "worksheet", "/xl/worksheets/sheet2.xml"),
            ("rId3", "sharedStrings", "sharedStrings.xml")]),
        "xl/sharedStrings.xml": strings,
        "xl/worksheets/sheet1.xml": second,
        "xl/worksheets/sheet2.xml": first,
    })

    zip_parts("no-sheets.xlsx", {
        "[Content_Types].xml": CT,
        "_rels/.rels": ROOT_RELS,
        "xl/workbook.xml": workbook_xml([]),
        "xl/_rels/workbook.xml.rels": rels_xml([]),
    })

    zip_parts("damaged-sheet.xlsx", {
        "[Content_Types].xml": CT,
        "_rels/.rels": ROOT_RELS,
        "xl/workbook.xml": workbook_xml([("Broken", "rId1")]),
        "xl/_rels/workbook.xml.rels": rels_xml([("rId1", "worksheet", "worksheets/sheet1.xml")]),
        "xl/worksheets/sheet1.xml": f'<worksheet xmlns="{MAIN}"><sheetData><row r="1"><c r="A1"><v>1</v></c></row><row r="2"><c r="A2">',
    })


# --- Hand-written OpenDocument ------------------------------------------------

def crafted_ods():
    ns = ('xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
          'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
          'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
          'xmlns:dc="http://purl.org/dc/elements/1.1/" '
          'xmlns:calcext="urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0"')

    def s(v):
        return f'<table:table-cell office:value-type="string" calcext:value-type="string"><text:p>{v}</text:p></table:table-cell>'

    def f(v):
        return f'<table:table-cell office:value-type="float" office:value="{v}"><text:p>{v}</text:p></table:table-cell>'

    empty2 = '<table:table-cell table:number-columns-repeated="2"/>'
    tail = '<table:table-cell table:number-columns-repeated="16370"/>'
    content = f"""<?xml version="1.0" encoding="UTF-8"?>
<office:document-content {ns} office:version="1.3"><office:body><office:spreadsheet>
<table:table table:name="Sheet A"><table:table-column table:number-columns-repeated="16384"/>
<table:table-row table:number-rows-repeated="2"><table:table-cell table:number-columns-repeated="16384"/></table:table-row>
<table:table-header-rows><table:table-row>{empty2}{s("Title")}{s("Authors")}{s("Year")}{s("When")}{s("Time")}{s("Flag")}{s("Err")}{s("Note")}{tail}</table:table-row></table:table-header-rows>
<table:table-row>{empty2}<table:table-cell office:value-type="string"><text:p> <text:s/> A<text:s text:c="2"/>study<text:tab/>x </text:p></table:table-cell>{f("2021")}<table:table-cell office:value-type="date" office:date-value="2024-01-01"><text:p>01/01/24</text:p></table:table-cell><table:table-cell office:value-type="time" office:time-value="PT12H30M00S"><text:p>12:30</text:p></table:table-cell><table:table-cell office:value-type="boolean" office:boolean-value="true"><text:p>TRUE</text:p></table:table-cell><table:table-cell table:formula="of:=NA()" office:value-type="string" office:string-value="" calcext:value-type="error"><text:p>#N/A</text:p></table:table-cell><table:table-cell office:value-type="string"><office:annotation><dc:creator>me</dc:creator><text:p>a comment</text:p></office:annotation><text:p>line1</text:p><text:p>line<text:span>2</text:span></text:p></table:table-cell>{tail}</table:table-row>
<table:table-row table:number-rows-repeated="1000000"><table:table-cell table:number-columns-repeated="16384"/></table:table-row>
<table:table-row table:number-rows-repeated="3">{empty2}{s("Same")}<table:table-cell office:value-type="percentage" office:value="0.25"><text:p>25%</text:p></table:table-cell>{tail}</table:table-row>
<table:table-row>{empty2}<table:table-cell office:value-type="string" table:number-columns-repeated="3"><text:p>r</text:p></table:table-cell><table:covered-table-cell office:value-type="boolean" office:boolean-value="false"/><table:table-cell office:value-type="currency" office:currency="EUR" office:value="-0"><text:p>-0 €</text:p></table:table-cell>{tail}</table:table-row>
<table:table-row table:number-rows-repeated="48569"><table:table-cell table:number-columns-repeated="16384"/></table:table-row>
</table:table>
<table:table table:name="Sheet B"><table:table-row>{s("not read")}</table:table-row></table:table>
</office:spreadsheet></office:body></office:document-content>"""
    mimetype = ("mimetype", "application/vnd.oasis.opendocument.spreadsheet")
    zip_parts("crafted.ods", {"content.xml": content}, first=mimetype)

    empty = f"""<?xml version="1.0" encoding="UTF-8"?>
<office:document-content {ns}><office:body><office:spreadsheet>
<table:table table:name="Blank"><table:table-row table:number-rows-repeated="1048576"><table:table-cell table:number-columns-repeated="16384"/></table:table-row></table:table>
<table:table table:name="Data"><table:table-row>{s("Title")}</table:table-row></table:table>
</office:spreadsheet></office:body></office:document-content>"""
    zip_parts("first-empty.ods", {"content.xml": empty}, first=mimetype)

    # One row of values repeated past the cell limit of the reader.
    big = f"""<?xml version="1.0" encoding="UTF-8"?>
<office:document-content {ns}><office:body><office:spreadsheet>
<table:table table:name="Big"><table:table-row>{s("Title")}{s("Authors")}</table:table-row>
<table:table-row table:number-rows-repeated="20000000">{s("x")}{s("y")}</table:table-row></table:table>
</office:spreadsheet></office:body></office:document-content>"""
    zip_parts("too-big.ods", {"content.xml": big}, first=mimetype)


# --- Legacy workbooks -----------------------------------------------------------

def sst_title(i):
    """The title of row i of sst-continue.xls (the test computes the same)."""
    if i % 2 == 0:
        return f"Paper number {i:04d} about structured reviews and more words here"
    return f"論文 {i:04d} — systematic mapping étude ünïcode"


def legacy():
    wb = xlwt.Workbook(encoding="utf-8")
    ws = wb.add_sheet("Strings")
    ws.write(0, 0, "Title")
    ws.write(0, 1, "Number")
    for i in range(1, 801):
        ws.write(i, 0, sst_title(i))
        ws.write(i, 1, i * 1.5)
    wb.save(out("sst-continue.xls"))

    # A workbook protected with a password starts its globals with a
    # FILEPASS record; put one in place of a record of the same length.
    wb = xlwt.Workbook()
    wb.add_sheet("Secret").write(0, 0, "Title")
    path = os.path.join(WORK, "plain.xls")
    wb.save(path)
    data = bytearray(open(path, "rb").read())
    at = data.find(b"\x5c\x00\x70\x00")  # WRITEACCESS, 112 bytes
    assert at > 0
    data[at:at + 2] = b"\x2f\x00"
    open(out("encrypted.xls"), "wb").write(bytes(data))


def main():
    for tool in ("soffice", "node"):
        if not shutil.which(tool):
            sys.exit(f"missing tool: {tool}")
    os.makedirs(OUT, exist_ok=True)
    same_table()
    booleans_and_dates()
    layouts()
    crafted_xlsx()
    crafted_ods()
    legacy()
    shutil.rmtree(WORK, ignore_errors=True)
    print("fixtures written to", OUT)


if __name__ == "__main__":
    main()
