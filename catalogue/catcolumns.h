// The columns of the catalogue file's record line.
//
// How this works: a record line has ten columns of its own and then a
// label and a value column for each of the hundred coefficient items.
// CatColumn names each of the ten by its place (counted from 0, as the
// header counts them), and CAT_COLUMNS gives, in that order, its title as
// the header holds it and the kind of cell it holds.  The header, the
// writer, the readers' line rules, the comparison (vist_diff) and the
// parameter table (PARAMS, whose `column` is a CatColumn) all take a
// column's place, title and kind from here, so that each is written once.
// A number column's field, bounds and formats are in PARAMS (record.h);
// numbers are printed as catnumber.h says.
#pragma once

#include <cstddef>

enum CatColumn : size_t {
    COL_NAME,        // the cable name, its bytes as stored
    COL_DIAMETER,    // the six parameters, in the order the frames carry them
    COL_SECTION,
    COL_KU,
    COL_RKM,
    COL_RCU,
    COL_RAL,
    COL_METAL,       // the metal's table text
    COL_TWIST,       // the twist factor
    COL_ITEM_COUNT,  // "#": the instrument's item count
    COL_FIRST_ITEM,  // item k's label is in COL_FIRST_ITEM + 2k, its value in the column after it
};

enum class ColumnKind { Name, Number, Metal, ItemCount };

struct ColumnSpec {
    const char* title;   // UTF-8, as the header holds it (CP1251 there)
    ColumnKind kind;
};
// The ten columns before the items, indexed by CatColumn.
extern const ColumnSpec CAT_COLUMNS[COL_FIRST_ITEM];

// Item pairs of a record line, and the columns of a whole line.
constexpr size_t CATLINE_ITEMS = 100;
constexpr size_t CATLINE_COLUMNS = COL_FIRST_ITEM + 2 * CATLINE_ITEMS;

// The label column of item `k` (0..99); its value is in the next column.
constexpr size_t ItemLabelColumn(size_t k) { return COL_FIRST_ITEM + 2 * k; }
// True when `column` holds an item's label.
constexpr bool IsItemLabelColumn(size_t column) {
    return column >= COL_FIRST_ITEM && column < CATLINE_COLUMNS && (column - COL_FIRST_ITEM) % 2 == 0;
}
