// Cells a person may type or a spreadsheet may save in a number column,
// and what the readers make of each: a number (its value before the
// column's bounds apply) or a refused line.  One table for the console's
// write session, the window's loader and vist_diff.
#pragma once

struct CellCase {
    const char* text;   // UTF-8
    bool number;        // read as a number; false: the line is refused
    double value;
};

inline const CellCase CELL_CASES[] = {
    {"1,5", true, 1.5},
    {"1.5", true, 1.5},
    {" 2,25 ", true, 2.25},   // blanks around
    {".5", true, 0.5},
    {"5,", true, 5},
    {"+3", true, 3},
    {"1e1", true, 10},
    {"1,5E-1", true, 0.15},
    {"1 234,5", true, 1234.5},            // a Russian spreadsheet's thousands blank
    {"1\u00A0234,5", true, 1234.5},       // ... or its no-break space
    {"12 345 678", true, 12345678},
    {"30", true, 30},                     // out of range: brought to the bound, and said
    // Not wholly a number: refused, never the number it starts with.
    {"1,75%", false, 0},
    {"2,25 мм", false, 0},
    {"1,234.5", false, 0},                // a thousands comma
    {"abc", false, 0},
    {"", false, 0},                       // our writers always write a number
    {"   ", false, 0},
    {"0x1A", false, 0},
    {"12:30", false, 0},
    {"ИСТИНА", false, 0},
    {"1 23", false, 0},                   // groups of exactly three
    {"1234 567", false, 0},
    {"1 234 5", false, 0},
    {"1,5,5", false, 0},
    {"1e", false, 0},
    {"--1", false, 0},
    {"1.5.", false, 0},
};
