/*
 * Turns the rule argument from JSON into a QualityRule and writes a rule back as compact JSON. A
 * rule, and each criterion inside it, may come as an object with named keys or as an array whose
 * positions follow declaration order; both forms of the rule go through read_field, so a value is
 * decoded alike either way. Decoding stops at the first failure, which is handed up unchanged.
 * Only shape and type are checked here: whether a grade or edition exists is not.
 */
#include "families/screening/quality_rule.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "base/decode.h"

namespace corvane::screening {

namespace {

// A criterion: its struct name and its keys in declaration order.
template <std::size_t N>
struct CriterionShape {
  // The names and expectation texts go into failure messages, while the order of the keys also
  // fixes the array positions and the slots of the result that the read_abdc_criterion family
  // picks out by number.
  std::string_view name;
  std::array<std::string_view, N> keys;
  std::string_view length_expectation;
};

// Both forms yield the texts in the order of shape.keys. Unknown object keys are ignored, whereas
// extra array elements are refused.
template <std::size_t N>
Result<std::array<std::string, N>> read_criterion(const Json& value, const CriterionShape<N>& shape) {
  std::array<std::string, N> out;
  if (value.is_object()) {
    std::array<bool, N> seen{};
    for (const auto& [key, member] : value.items()) {  // key order
      for (std::size_t i = 0; i < N; ++i) {
        if (key != shape.keys[i]) continue;
        auto text = decode::text(member);
        if (!text) return text.failure();
        out[i] = std::move(*text);
        seen[i] = true;
      }
    }
    // Runs after every member has been read, so a member of the wrong type is reported before a
    // missing one. For the ABDC shape, an object with only "edition" leaves seen as {true, false}
    // and fails on "minGrade".
    for (std::size_t i = 0; i < N; ++i) {
      if (!seen[i]) return fail(FailureKind::Invalid, decode::missing_field(shape.keys[i]));
    }
    return out;
  }
  if (value.is_array()) {
    // Elements are decoded before the length is judged, so for the ABDC shape [5] is passed to
    // decode::text first and the length is reported only if that succeeds. Three texts give n = 2,
    // then fail as too long.
    const std::size_t n = std::min(value.size(), N);
    for (std::size_t i = 0; i < n; ++i) {
      auto text = decode::text(value[i]);
      if (!text) return text.failure();
      out[i] = std::move(*text);
    }
    if (value.size() < N) return fail(FailureKind::Invalid, decode::invalid_length(value.size(), shape.length_expectation));
    if (value.size() > N) return fail(FailureKind::Invalid, decode::invalid_length(value.size(), "fewer elements in array"));
    return out;
  }
  return fail(FailureKind::Invalid, decode::invalid_type(value, std::string("struct ") + std::string(shape.name)));
}

const CriterionShape<2> kAbdcShape{"AbdcCriterion", {"edition", "minGrade"},
                                    "struct AbdcCriterion with 2 elements"};
const CriterionShape<1> kAbsShape{"AbsCriterion", {"minGrade"}, "struct AbsCriterion with 1 element"};
const CriterionShape<1> kScopusShape{"ScopusCriterion", {"minQuartile"},
                                      "struct ScopusCriterion with 1 element"};

// The order must match kRuleKeys and the array form of the rule: both readers cast a position
// straight to a Field, so moving one entry alone would put values into the wrong member.
enum class Field { Abdc, Abs, Scopus, Ft50, YearFrom, YearTo, DocumentTypes, Languages };
constexpr std::array<std::string_view, 8> kRuleKeys = {
    "abdc", "abs", "scopus", "ft50", "yearFrom", "yearTo", "documentTypes", "languages"};

Status read_field(QualityRule& rule, Field field, const Json& value) {
  switch (field) {
    case Field::Abdc: {
      // A null means the criterion is not set, and the rule keeps its empty optional. The same
      // holds for the other two criteria below.
      if (value.is_null()) return {};
      auto c = read_abdc_criterion(value);
      if (!c) return c.failure();
      rule.abdc = std::move(*c);
      return {};
    }
    case Field::Abs: {
      if (value.is_null()) return {};
      auto c = read_abs_criterion(value);
      if (!c) return c.failure();
      rule.abs = std::move(*c);
      return {};
    }
    case Field::Scopus: {
      if (value.is_null()) return {};
      auto c = read_scopus_criterion(value);
      if (!c) return c.failure();
      rule.scopus = std::move(*c);
      return {};
    }
    case Field::Ft50: {
      // Unlike the criteria and the years, null gets no special treatment here and goes to the
      // decoder like any other value.
      auto b = decode::boolean(value);
      if (!b) return b.failure();
      rule.ft50 = *b;
      return {};
    }
    case Field::YearFrom:
    case Field::YearTo: {
      // Stays empty for null, so the assignment below clears the bound rather than leaving an
      // earlier value in place.
      std::optional<std::int32_t> year;
      if (!value.is_null()) {
        auto y = decode::i32(value);
        if (!y) return y.failure();
        year = *y;
      }
      (field == Field::YearFrom ? rule.year_from : rule.year_to) = year;
      return {};
    }
    case Field::DocumentTypes:
    case Field::Languages: {
      auto list = decode::text_list(value);
      if (!list) return list.failure();
      (field == Field::DocumentTypes ? rule.document_types : rule.languages) = std::move(*list);
      return {};
    }
  }
  return {};
}

void write_criterion_text(JsonWriter& w, std::string_view key, const std::string& value) {
  w.key(key).string(value);
}

}  // namespace

// The slots follow kAbdcShape: 0 is the edition, 1 the minimum grade.
Result<AbdcCriterion> read_abdc_criterion(const Json& value) {
  auto c = read_criterion(value, kAbdcShape);
  if (!c) return c.failure();
  return AbdcCriterion{std::move((*c)[0]), std::move((*c)[1])};
}

Result<AbsCriterion> read_abs_criterion(const Json& value) {
  auto c = read_criterion(value, kAbsShape);
  if (!c) return c.failure();
  return AbsCriterion{std::move((*c)[0])};
}

Result<ScopusCriterion> read_scopus_criterion(const Json& value) {
  auto c = read_criterion(value, kScopusShape);
  if (!c) return c.failure();
  return ScopusCriterion{std::move((*c)[0])};
}

// Expects an object. Unknown keys are skipped and absent ones keep their defaults, so {} gives a
// rule with no criteria at all; refusing that is left to validate_quality_rule. With several bad
// values, the one whose key sorts first is reported.
Result<QualityRule> read_quality_rule(const Json& object) {
  QualityRule rule;
  for (const auto& [key, value] : object.items()) {  // ascending key order
    for (std::size_t i = 0; i < kRuleKeys.size(); ++i) {
      if (key != kRuleKeys[i]) continue;
      if (auto st = read_field(rule, static_cast<Field>(i), value); !st) return st.failure();
    }
  }
  return rule;
}

Result<QualityRule> read_quality_rule_array(const Json& array) {
  QualityRule rule;
  // Capped at eight so that the cast to Field stays in range; a longer array is refused further
  // down, after its first eight elements have been read.
  const std::size_t n = std::min<std::size_t>(array.size(), kRuleKeys.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (auto st = read_field(rule, static_cast<Field>(i), array[i]); !st) return st.failure();
  }
  // The three criteria must be present, even if null; the five fields after them may be left off
  // and keep their defaults. So [null, null, null] is accepted, while [null, null] fails with
  // length 2.
  if (array.size() < 3) {
    return fail(FailureKind::Invalid, decode::invalid_length(array.size(), "struct QualityRule with 8 elements"));
  }
  if (array.size() > kRuleKeys.size()) {
    return fail(FailureKind::Invalid, decode::invalid_length(array.size(), "fewer elements in array"));
  }
  return rule;
}

Result<QualityRule> read_quality_rule_value(const Json& value) {
  if (value.is_object()) return read_quality_rule(value);
  if (value.is_array()) return read_quality_rule_array(value);
  return fail(FailureKind::Invalid, decode::invalid_type(value, "struct QualityRule"));
}

// The keys repeat those in kRuleKeys and the criterion shapes, and must change together with them,
// or stored rules would no longer read back. An unset criterion is written as null, which
// read_field takes as unset.
std::string quality_rule_json(const QualityRule& rule) {
  std::string out;
  JsonWriter w(out);
  w.begin_object();
  w.key("abdc");
  if (rule.abdc) {
    w.begin_object();
    write_criterion_text(w, "edition", rule.abdc->edition);
    write_criterion_text(w, "minGrade", rule.abdc->min_grade);
    w.end_object();
  } else {
    w.null();
  }
  w.key("abs");
  if (rule.abs) {
    w.begin_object();
    write_criterion_text(w, "minGrade", rule.abs->min_grade);
    w.end_object();
  } else {
    w.null();
  }
  w.key("scopus");
  if (rule.scopus) {
    w.begin_object();
    write_criterion_text(w, "minQuartile", rule.scopus->min_quartile);
    w.end_object();
  } else {
    w.null();
  }
  w.field("ft50", rule.ft50);
  w.field("yearFrom", rule.year_from);
  w.field("yearTo", rule.year_to);
  w.key("documentTypes").begin_array();
  for (const auto& t : rule.document_types) w.string(t);
  w.end_array();
  w.key("languages").begin_array();
  for (const auto& t : rule.languages) w.string(t);
  w.end_array();
  w.end_object();
  return out;
}

}  // namespace corvane::screening
