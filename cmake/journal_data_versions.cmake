# Composes the data-version text that every screening run stores and every
# decisions export prints, from the MANIFEST.md of the lists being embedded:
# for each ranking list the editions or year it holds and the start of its
# file's SHA-256, then the manifest's edition note when it has one, e.g.
#
#   ABDC editions 2019, 2022, 2025 (sha256 910a2f6d1c4e); ABS/AJG 2024 (sha256 …);
#   Scopus (sha256 …); FT50 (sha256 …) — reference edition, not the official lists
#
# Run at build time by cmake/parts/20-journal-data.cmake:
#   cmake -DMANIFEST=DIR/MANIFEST.md -DOUTPUT=FILE -P journal_data_versions.cmake
cmake_minimum_required(VERSION 3.25)

if(NOT MANIFEST OR NOT OUTPUT)
  message(FATAL_ERROR "usage: cmake -DMANIFEST=... -DOUTPUT=... -P journal_data_versions.cmake")
endif()
file(READ "${MANIFEST}" manifest)
# Rows are found by a line break before them.
string(PREPEND manifest "\n")
set(rewrite "tools/journal_data/manifest.py or corvane-lists writes it")

# The section "## Data versions", up to the next heading.
string(FIND "${manifest}" "\n## Data versions\n" start)
if(start EQUAL -1)
  message(FATAL_ERROR "${MANIFEST} has no section \"## Data versions\" (${rewrite}).")
endif()
math(EXPR start "${start} + 1")
string(SUBSTRING "${manifest}" ${start} -1 versions)
string(FIND "${versions}" "\n## " end)
if(NOT end EQUAL -1)
  string(SUBSTRING "${versions}" 0 ${end} versions)
endif()

set(text "")
foreach(pair "ABDC=ABDC editions" "ABS/AJG=ABS/AJG" "Scopus=Scopus" "FT50=FT50")
  string(FIND "${pair}" "=" cut)
  string(SUBSTRING "${pair}" 0 ${cut} list)
  math(EXPR cut "${cut} + 1")
  string(SUBSTRING "${pair}" ${cut} -1 words)

  # "| ABDC | abdc.json | 2019, 2022, 2025 |" under "## Data versions"
  if(NOT versions MATCHES "\n\\| *${list} *\\| *([^ |\n]+) *\\|([^|\n]*)\\|")
    message(FATAL_ERROR "${MANIFEST} does not say which data the ${list} list holds (${rewrite}).")
  endif()
  set(file "${CMAKE_MATCH_1}")
  string(STRIP "${CMAKE_MATCH_2}" holds)

  # "| abdc.json | 525 | <sha256> |" in the table of files
  string(REPLACE "." "\\." file_pattern "${file}")
  if(NOT manifest MATCHES "\n\\| *${file_pattern} *\\| *[0-9]+ *\\| *([0-9a-f]+) *\\|")
    message(FATAL_ERROR "${MANIFEST} gives no SHA-256 for ${file} (${rewrite}).")
  endif()
  set(digest "${CMAKE_MATCH_1}")
  string(LENGTH "${digest}" digest_length)
  if(NOT digest_length EQUAL 64)
    message(FATAL_ERROR "${MANIFEST}: the SHA-256 of ${file} is not 64 hexadecimal digits.")
  endif()
  string(SUBSTRING "${digest}" 0 12 short)

  if(NOT text STREQUAL "")
    string(APPEND text "; ")
  endif()
  if(holds STREQUAL "")
    # Nothing stated: the list's name alone, never a word that claims more.
    string(REPLACE " editions" "" words "${words}")
    string(APPEND text "${words} (sha256 ${short})")
  else()
    string(APPEND text "${words} ${holds} (sha256 ${short})")
  endif()
endforeach()

if(versions MATCHES "\nEdition: *([^\n]*)")
  string(STRIP "${CMAKE_MATCH_1}" edition)
  if(NOT edition STREQUAL "")
    string(APPEND text " — ${edition}")
  endif()
endif()

file(WRITE "${OUTPUT}" "${text}")
