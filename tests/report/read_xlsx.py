"""Prints a workbook's first sheet as JSON: cells with type and format, widths, formulas."""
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
print(json.dumps({"sheets": book.sheetnames, "cells": cells, "widths": widths, "formulas": formulas,
                  "max_row": sheet.max_row}))
