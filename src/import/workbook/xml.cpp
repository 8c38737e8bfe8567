/*
 * Feeds a ByteStream to expat in chunks and passes start, end and text events to an XmlHandler.
 * The handler's stop state is checked after each event, so it can end the parse early. Element
 * names arrive split into namespace and local part, while attributes stay in expat's raw array for
 * the find functions to search.
 */
#include "import/workbook/xml.h"

#include <expat.h>

#include <cstring>
#include <vector>

namespace corvane::workbook {

namespace {

constexpr char kSeparator = ' ';

struct Context {
  XML_Parser parser;
  XmlHandler* handler;
  bool failed = false;
};

}  // namespace

XmlName split_name(const char* name) {
  // The last space divides the two: "urn:a row" gives ns "urn:a" and local "row", while "row"
  // alone gives an empty ns. Both views point into `name` and last no longer than it does.
  std::string_view n(name);
  auto sep = n.rfind(kSeparator);
  if (sep == std::string_view::npos) return {{}, n};
  return {n.substr(0, sep), n.substr(sep + 1)};
}

const char* find_attr(const char** attrs, std::string_view ns, std::string_view local) {
  for (const char** a = attrs; a && *a; a += 2) {
    XmlName n = split_name(a[0]);
    if (n.local == local && n.ns == ns) return a[1];
  }
  return nullptr;
}

const char* find_attr_local(const char** attrs, std::string_view local) {
  for (const char** a = attrs; a && *a; a += 2) {
    if (split_name(a[0]).local == local) return a[1];
  }
  return nullptr;
}

bool parse_xml(ByteStream& in, XmlHandler& handler) {
  XML_Parser parser = XML_ParserCreateNS(nullptr, kSeparator);
  if (!parser) return false;
  Context ctx{parser, &handler};
  XML_SetUserData(parser, &ctx);
  XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);

  XML_SetElementHandler(
      parser,
      [](void* data, const XML_Char* name, const XML_Char** attrs) {
        auto* c = static_cast<Context*>(data);
        c->handler->start(split_name(name), attrs);
        if (c->handler->stopping()) XML_StopParser(c->parser, XML_FALSE);
      },
      [](void* data, const XML_Char* name) {
        auto* c = static_cast<Context*>(data);
        c->handler->end(split_name(name));
        if (c->handler->stopping()) XML_StopParser(c->parser, XML_FALSE);
      });
  // Expat may deliver one run of text in several calls, for instance around a chunk border, so a
  // handler has to join the pieces itself.
  XML_SetCharacterDataHandler(parser, [](void* data, const XML_Char* s, int len) {
    auto* c = static_cast<Context*>(data);
    c->handler->text(std::string_view(s, static_cast<std::size_t>(len)));
    if (c->handler->stopping()) XML_StopParser(c->parser, XML_FALSE);
  });
  XML_SetStartDoctypeDeclHandler(
      parser, [](void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
        auto* c = static_cast<Context*>(data);
        c->failed = true;
        XML_StopParser(c->parser, XML_FALSE);
      });

  bool ok = true;
  std::vector<char> buf(65536);
  for (;;) {
    std::int64_t got = in.read(buf.data(), buf.size());
    if (got < 0) {
      ok = false;
      break;
    }
    // A read of zero bytes becomes the final call, in which expat reports a document that is empty
    // or cut short.
    const bool last = got == 0;
    if (XML_Parse(parser, buf.data(), static_cast<int>(got), last) != XML_STATUS_OK) {
      // A stopped parser returns an error too, so the handler's state is what tells a wanted stop
      // from malformed input.
      ok = handler.stopped_done() && !ctx.failed;
      break;
    }
    if (last) break;
  }
  if (handler.stopped_failed() || ctx.failed) ok = false;
  XML_ParserFree(parser);
  return ok;
}

}  // namespace corvane::workbook
