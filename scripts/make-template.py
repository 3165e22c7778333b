#!/usr/bin/env python3
"""Writes the shipped spreadsheet template, templates/Sondel Data.xlsx.

The workbook has the four data sheets the export fills (Temperature_Data,
Humidity_Data, Magnitude_Data, Phase_Data). Each sheet carries a title in A1
(a shared string in bold), a wide column A for the time stamps and a frozen
first row and column. The export writes titles into B1.., time stamps into
A2.. and readings into B2..; everything else is left as written here.

Usage: make-template.py [OUTPUT]   (default: templates/Sondel Data.xlsx
beside this script's folder). The output is byte-for-byte reproducible.
"""
import os
import sys
import zipfile

SHEETS = [
    ("Temperature_Data", "Sondel Temperature Data"),
    ("Humidity_Data", "Sondel Relative Humidity Data (% RH)"),
    ("Magnitude_Data", "Sondel Conductivity Magnitude Data"),
    ("Phase_Data", "Sondel Conductivity Phase Data"),
]
STAMP = (2024, 1, 1, 0, 0, 0)
HEADER = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
NS_MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
NS_REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
NS_PKG_REL = "http://schemas.openxmlformats.org/package/2006/relationships"


def content_types():
    sheets = "".join(
        f'<Override PartName="/xl/worksheets/sheet{i}.xml" '
        'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>'
        for i in range(1, len(SHEETS) + 1))
    return (HEADER +
            '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
            '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
            '<Default Extension="xml" ContentType="application/xml"/>'
            '<Override PartName="/xl/workbook.xml" '
            'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
            + sheets +
            '<Override PartName="/xl/styles.xml" '
            'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>'
            '<Override PartName="/xl/sharedStrings.xml" '
            'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>'
            '<Override PartName="/docProps/core.xml" '
            'ContentType="application/vnd.openxmlformats-package.core-properties+xml"/>'
            '<Override PartName="/docProps/app.xml" '
            'ContentType="application/vnd.openxmlformats-officedocument.extended-properties+xml"/>'
            '</Types>')


def root_rels():
    return (HEADER + f'<Relationships xmlns="{NS_PKG_REL}">'
            '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/'
            'relationships/officeDocument" Target="xl/workbook.xml"/>'
            '<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/package/2006/'
            'relationships/metadata/core-properties" Target="docProps/core.xml"/>'
            '<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/'
            'relationships/extended-properties" Target="docProps/app.xml"/>'
            '</Relationships>')


def workbook():
    sheets = "".join(f'<sheet name="{name}" sheetId="{i}" r:id="rId{i}"/>'
                     for i, (name, _) in enumerate(SHEETS, 1))
    return (HEADER + f'<workbook xmlns="{NS_MAIN}" xmlns:r="{NS_REL}">'
            '<bookViews><workbookView xWindow="0" yWindow="0" windowWidth="16000" windowHeight="9000"/></bookViews>'
            f'<sheets>{sheets}</sheets><calcPr calcId="0" fullCalcOnLoad="1"/></workbook>')


def workbook_rels():
    base = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
    rels = "".join(f'<Relationship Id="rId{i}" Type="{base}worksheet" Target="worksheets/sheet{i}.xml"/>'
                   for i in range(1, len(SHEETS) + 1))
    n = len(SHEETS)
    rels += f'<Relationship Id="rId{n + 1}" Type="{base}styles" Target="styles.xml"/>'
    rels += f'<Relationship Id="rId{n + 2}" Type="{base}sharedStrings" Target="sharedStrings.xml"/>'
    return HEADER + f'<Relationships xmlns="{NS_PKG_REL}">{rels}</Relationships>'


def worksheet(index):
    return (HEADER + f'<worksheet xmlns="{NS_MAIN}" xmlns:r="{NS_REL}">'
            '<dimension ref="A1"/>'
            '<sheetViews><sheetView workbookViewId="0">'
            '<pane xSplit="1" ySplit="1" topLeftCell="B2" activePane="bottomRight" state="frozen"/>'
            '</sheetView></sheetViews>'
            '<sheetFormatPr defaultRowHeight="15"/>'
            '<cols><col min="1" max="1" width="20" customWidth="1"/>'
            '<col min="2" max="64" width="14" customWidth="1"/></cols>'
            f'<sheetData><row r="1"><c r="A1" s="1" t="s"><v>{index}</v></c></row></sheetData>'
            '<pageMargins left="0.7" right="0.7" top="0.75" bottom="0.75" header="0.3" footer="0.3"/>'
            '</worksheet>')


def styles():
    return (HEADER + f'<styleSheet xmlns="{NS_MAIN}">'
            '<fonts count="2"><font><sz val="11"/><name val="Calibri"/></font>'
            '<font><b/><sz val="11"/><name val="Calibri"/></font></fonts>'
            '<fills count="2"><fill><patternFill patternType="none"/></fill>'
            '<fill><patternFill patternType="gray125"/></fill></fills>'
            '<borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>'
            '<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>'
            '<cellXfs count="2"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>'
            '<xf numFmtId="0" fontId="1" fillId="0" borderId="0" xfId="0" applyFont="1"/></cellXfs>'
            '<cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles>'
            '</styleSheet>')


def shared_strings():
    items = "".join(f"<si><t>{title}</t></si>" for _, title in SHEETS)
    return (HEADER + f'<sst xmlns="{NS_MAIN}" count="{len(SHEETS)}" uniqueCount="{len(SHEETS)}">'
            f'{items}</sst>')


def core():
    return (HEADER +
            '<cp:coreProperties xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/core-properties" '
            'xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:dcterms="http://purl.org/dc/terms/" '
            'xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">'
            '<dc:title>Sondel Data</dc:title><dc:creator>Sondel</dc:creator>'
            '<dcterms:created xsi:type="dcterms:W3CDTF">2024-01-01T00:00:00Z</dcterms:created>'
            '</cp:coreProperties>')


def app():
    return (HEADER +
            '<Properties xmlns="http://schemas.openxmlformats.org/officeDocument/2006/extended-properties">'
            '<Application>Sondel</Application></Properties>')


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "templates", "Sondel Data.xlsx")
    parts = [("[Content_Types].xml", content_types()), ("_rels/.rels", root_rels()),
             ("docProps/core.xml", core()), ("docProps/app.xml", app()),
             ("xl/workbook.xml", workbook()), ("xl/_rels/workbook.xml.rels", workbook_rels()),
             ("xl/styles.xml", styles()), ("xl/sharedStrings.xml", shared_strings())]
    parts += [(f"xl/worksheets/sheet{i}.xml", worksheet(i - 1)) for i in range(1, len(SHEETS) + 1)]
    os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
    tmp = out + ".tmp"
    with zipfile.ZipFile(tmp, "w", zipfile.ZIP_DEFLATED) as z:
        for name, text in parts:
            info = zipfile.ZipInfo(name, date_time=STAMP)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            z.writestr(info, text.encode("utf-8"))
    os.replace(tmp, out)


if __name__ == "__main__":
    main()
