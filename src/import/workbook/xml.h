// Streaming XML for the workbook parts: expat with namespaces resolved,
// fed from a ByteStream chunk by chunk. Documents with a DTD are refused
// (no workbook part has one), so no entity is ever declared or expanded.
#pragma once

#include <string_view>

#include "import/workbook/streams.h"

namespace corvane::workbook {

struct XmlName {
  std::string_view ns;     // namespace URI, empty when none
  std::string_view local;  // local name
};

class XmlHandler {
 public:
  virtual ~XmlHandler() = default;
  // `attrs`: name/value pairs ending with a null name, names as "uri local".
  virtual void start(XmlName name, const char** attrs) = 0;
  virtual void end(XmlName name) = 0;
  virtual void text(std::string_view s) = 0;

  // Ends the parse early: finished (success) or failed.
  void stop_done() { stop_ = Stop::Done; }
  void stop_failed() { stop_ = Stop::Failed; }
  bool stopping() const { return stop_ != Stop::None; }
  bool stopped_done() const { return stop_ == Stop::Done; }
  bool stopped_failed() const { return stop_ == Stop::Failed; }

 private:
  enum class Stop { None, Done, Failed };
  Stop stop_ = Stop::None;
};

// True when the document was read to its end (or the handler stopped it as
// done); false on malformed XML, a DTD, a read failure, or stop_failed().
bool parse_xml(ByteStream& in, XmlHandler& handler);

XmlName split_name(const char* name);
// The value of the attribute with this local name and namespace URI (empty
// `ns`: no namespace), or null.
const char* find_attr(const char** attrs, std::string_view ns, std::string_view local);
// Same, ignoring the namespace.
const char* find_attr_local(const char** attrs, std::string_view local);

}  // namespace corvane::workbook
