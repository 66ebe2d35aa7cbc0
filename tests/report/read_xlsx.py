"""Prints a workbook's first sheet as JSON: cells with type and format, widths, formulas,
merged ranges and print settings."""
import json
import sys

import openpyxl

book = openpyxl.load_workbook(sys.argv[1])
sheet = book.worksheets[0]
cells = {}
formulas = 0
for row in sheet.iter_rows():
    for cell in row:
        if cell.value is None:
            continue
        if cell.data_type == "f":
            formulas += 1
        cells[cell.coordinate] = {
            "value": cell.value,
            "type": cell.data_type,
            "bold": bool(cell.font.b),
            "align": cell.alignment.horizontal,
            "format": cell.number_format,
        }
widths = {letter: sheet.column_dimensions[letter].width for letter in "ABCDEF"}
setup = sheet.page_setup
fit = sheet.sheet_properties.pageSetUpPr
printing = {
    "orientation": setup.orientation,
    "fit_to_page": bool(fit and fit.fitToPage),
    # An absent count of pages is the format's default, 1; 0 leaves that direction free.
    "fit_width": 1 if setup.fitToWidth is None else int(setup.fitToWidth),
    "fit_height": 1 if setup.fitToHeight is None else int(setup.fitToHeight),
    "title_rows": sheet.print_title_rows,
}
print(json.dumps({"sheets": book.sheetnames, "cells": cells, "widths": widths, "formulas": formulas,
                  "max_row": sheet.max_row, "merged": sorted(str(r) for r in sheet.merged_cells.ranges),
                  "printing": printing}))
