// Builds the five embedded journal lists from the files their owners
// publish, in the compact JSON forms that src/journals/datasets.h reads.
//
// The official files stay outside the source tree: a maintainer downloads
// them, corvane-lists turns them into a folder of lists, and the build
// embeds that folder through CORVANE_JOURNAL_DATA. Header rows are found by
// their column titles wherever they sit in a sheet, so title lines above a
// table and columns in another order do not matter.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "lists/table_reader.h"

namespace corvane::lists {

// One list, ready to be written.
struct BuiltList {
  std::string json;                // compact, one line
  std::size_t records = 0;         // array elements or object members
  std::vector<std::string> notes;  // what was left out or chosen, for the maintainer
  // The editions or year the list holds, as the manifest states them
  // ("2019, 2022, 2025"; "2024"); empty when the file does not say.
  std::string holds;
};

// One sheet of an ABDC workbook: a whole edition.
struct AbdcSheet {
  std::string file;  // the workbook's file name
  TableSheet sheet;
};

// ABDC: one record per journal and run of consecutive editions in which its
// title and its set of ISSNs stay the same. Records are ordered by their
// newest edition, newest first, then by the row order of that edition's
// sheet, so wherever records share an ISSN or a title the first of them
// carries the newest grades. Each record takes its publisher and field code
// from its newest edition. Sheets without a recognisable header are skipped;
// two sheets of one edition are an error. The edition is the year in the
// sheet's name, else the year in its grade column's title.
Result<BuiltList> build_abdc_list(const std::vector<AbdcSheet>& sheets);

// ABS/AJG: one record per row with a grade of 1, 2, 3, 4 or 4*, in file order.
// The guide's year is the one in its grade column's title ("AJG 2024"), else
// in the sheet's name.
Result<BuiltList> build_abs_list(const TableSheet& sheet);

// FT50: the titles of the title column, in file order. The list's year is
// the newest in a column titled "List", "Effective date", "Year" or
// "Edition", when the file has one.
Result<BuiltList> build_ft50_list(const TableSheet& sheet);

// Scopus sources: one record per titled row, in file order, with the
// metrics the sheet has columns for (others null). Journals of different
// publishers whose normalised titles coincide are marked ambiguous.
// `file_name` is recorded in each record's source files. The metrics' year
// is the one in the CiteScore column's title ("CiteScore 2023"), else in the
// sheet's or the file's name.
Result<BuiltList> build_scopus_list(const TableSheet& sheet, std::string_view file_name);

// Title-to-ISSN map: lower-case title → ISSN of 8 characters without hyphen,
// check character "x" in lower case. Each sheet needs a title column and at
// least one column whose title holds "ISSN"; a row gives the first valid
// ISSN of those columns, in column order. Sheets are read in the order
// given and the first title wins: a title whose key at the exact or the
// standard matching level is already taken is left out, so no two members
// ever compete for one key.
Result<BuiltList> build_title_issn_map(const std::vector<const TableSheet*>& sheets);

// The files to build from.
struct ListSources {
  std::vector<std::string> abdc;        // workbooks, one sheet per edition
  std::string ajg;                      // ABS/AJG guide, delimited or workbook
  std::string ft50;                     // FT50 list
  std::string scopus;                   // Scopus source titles and metrics
  std::vector<std::string> title_issn;  // further title/ISSN sources after the Scopus file
};

// Recognises the files of `folder` (searched recursively) by name, letter
// case aside: "abdc" for ABDC workbooks, "ajg" for the ABS/AJG guide, "ft50"
// for the FT50 list, "scopus" for the Scopus sources, and "issn" for further
// title/ISSN lists (any number, none needed). A file's own name is tried
// first; only when no file name has the word are the folder names within
// `folder` tried. Every list but ABDC and the title/ISSN lists needs exactly
// one file. Lists that `named` already gives files for are not searched.
Result<ListSources> find_list_sources(const std::string& folder, ListSources named = {});

struct BuildReport {
  std::vector<std::string> lines;  // one summary line per list, then the notes
};

// Reads every source, builds the five lists and writes them with
// MANIFEST.md into `out_folder` (created when missing). The manifest's
// "Data versions" section gives the editions or year of each ranking list,
// from which the build composes the text that screening runs store. Nothing is written
// unless every list builds; a file whose bytes would not change is left
// untouched, so a build that embeds the folder does not redo its work.
Result<BuildReport> write_journal_lists(const ListSources& sources, const std::string& out_folder);

}  // namespace corvane::lists
