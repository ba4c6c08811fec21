// The catalogue text file: one header line and one tab-separated line per
// record, CP1251, lines ending CR LF.
//
// How this works: the file's code is split by concern, each part with its
// own header:
//   catcolumns.h  the record line's columns: place, title and kind;
//   catnumber.h   numbers: how they are printed and read;
//   catline.h     one record line: its bounds, faults and words;
//   catrawline.h  lines as the file holds them, and the stop of a long
//                 reading;
//   catdecode.h   the file's encodings: code pages, UTF-8, UTF-16 LE and
//                 look-alikes (the reader's own: nothing else includes it);
//   catreader.h   the reader's state, shared by the reader and the decoding;
//   catread.h     reading a file: its encoding, rows, the header check,
//                 separators and quoting, the next record line;
//   catwrite.h    writing a file: the header, record lines, and the output
//                 file written beside the old one;
//   replace.h     putting a finished file in place of the old one;
//   catload.h     the window's loader.
// Code outside catalogue/ includes the parts it uses, so that what a file
// depends on shows in its includes.  This header brings the public parts
// together for the comparison (catdiff.cpp), which reads, writes and loads
// whole files with every part's rules.
#pragma once

#include "catline.h"
#include "catload.h"
#include "catnumber.h"
#include "catread.h"
#include "catwrite.h"
