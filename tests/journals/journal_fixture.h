// Small journal lists for index and matching tests, in the embedded format.
#pragma once

#include "journals/datasets.h"

namespace corvane::testing {

inline constexpr const char* kFixtureFt50 = R"(["Journal of Alpha","Gamma & Delta"])";

// 0 and 1 share an ISSN (the newer record first); 2 has a publisher name in
// its ISSN cell; 3 differs from 2 only by a leading "The"; 5 and 6 differ
// only by "&" against "and".
inline constexpr const char* kFixtureAbdc =
    R"([{"t":"Journal of Alpha","issn":"1234-5678","issn2":"","r":{"2025":"A","2022":"A"}},)"
    R"({"t":"Journal of Alpha","issn":"12345678","issn2":"8765-4321","r":{"2016":"B"}},)"
    R"({"t":"Review of Beta","issn":"Elsevier BV","r":{"2025":"C"}},)"
    R"({"t":"The Review of Beta","issn":"","r":{"2010":"B"}},)"
    R"({"t":"Economia","issn":"1111-2222\u200e","r":{"2025":"B"}},)"
    R"({"t":"Gamma & Delta","r":{"2025":"A*"}},)"
    R"({"t":"Gamma and Delta","r":{"2013":"A"}}])";

inline constexpr const char* kFixtureAbs =
    R"([{"t":"Economia","r":"2","issn":"1111-2222"},)"
    R"({"t":"Journal of Alpha","r":"3","eissn":"9999-0000"},)"
    R"({"t":"Omega Studies","r":"1","issn":"5555-5555"},)"
    R"({"t":"Omega","r":"4"}])";

// 0 and 1 share a title (both ambiguous); 2 has a blank title; 4 repeats
// the key of 3.
inline constexpr const char* kFixtureScopus =
    R"([{"normalizedTitle":"economia","ambiguousTitle":true,"title":"Economia","citeScore":1.1,)"
    R"("citeScoreQuartile":"Q1","highestPercentile":"90%","snip":1,"sjr":1,"publisher":"P1"},)"
    R"({"normalizedTitle":"economia","ambiguousTitle":true,"title":"Economia","citeScore":2.2,)"
    R"("citeScoreQuartile":"Q2","highestPercentile":"80%","snip":2,"sjr":2,"publisher":"P2"},)"
    R"({"normalizedTitle":"keyed by its normalized title","ambiguousTitle":false,"title":" \t",)"
    R"("citeScore":3.3,"citeScoreQuartile":"Q3"},)"
    R"({"normalizedTitle":"journal of alpha","ambiguousTitle":false,"title":"Journal of Alpha",)"
    R"("citeScore":4.4,"citeScoreQuartile":"Q1","highestPercentile":"99.0%\n1/100\nFinance",)"
    R"("snip":2.5,"sjr":null,"publisher":"Alpha Press"},)"
    R"({"normalizedTitle":"journal of alpha","ambiguousTitle":false,"title":"JOURNAL OF ALPHA",)"
    R"("citeScore":5.5}])";

inline constexpr const char* kFixtureMap = R"({"journal of alpha":"1234567x","gamma & delta":"00000001"})";

inline JournalLists::Texts fixture_texts() {
  return {kFixtureFt50, kFixtureScopus, kFixtureAbs, kFixtureAbdc, kFixtureMap};
}

}  // namespace corvane::testing
