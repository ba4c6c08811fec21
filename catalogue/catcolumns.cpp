// The columns of the catalogue file's record line.
#include "catcolumns.h"

// One table ties each column ahead of the item pairs to its title and cell kind; rows must stay in
// CatColumn order, as index 7 means COL_METAL.
const ColumnSpec CAT_COLUMNS[COL_FIRST_ITEM] = {
    {"Название кабеля", ColumnKind::Name},
    {"Диаметр(мм)", ColumnKind::Number},
    {"Сечение(мм2)", ColumnKind::Number},
    {"КУ", ColumnKind::Number},
    {"R погон(Ом/км)", ColumnKind::Number},
    {"Rcu удел(Ом*мм2/м)", ColumnKind::Number},
    {"Ral удел(Ом*мм2/м)", ColumnKind::Number},
    {"Металл ТПЖ", ColumnKind::Metal},
    {"Укрутка (K1*K2)", ColumnKind::Number},
    {"#", ColumnKind::ItemCount},
};
