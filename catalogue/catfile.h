// The catalogue text file: one header line and one tab-separated line per
// record, CP1251, lines ending CR LF.
//
// How this works: the file's code is split by concern, each part with its
// own header; this one brings them together for the programs that use
// several:
//   catnumber.h  numbers: how they are printed and read;
//   catline.h    one record line: its columns, bounds, faults and words;
//   catread.h    reading a file: encodings, lines, the header check,
//                separators and quoting, the next record line;
//   catwrite.h   writing a file: the header, record lines, and the output
//                file written beside the old one and put in its place;
//   catload.h    the window's loader.
#pragma once

#include "catline.h"
#include "catload.h"
#include "catnumber.h"
#include "catread.h"
#include "catwrite.h"
