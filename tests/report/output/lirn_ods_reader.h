// A flat ODS document read back through an XML parser, as a spreadsheet
// reads it: every table row of every table (inside row groups and header
// rows too) with its cells, each cell with its text, its typed value and the
// data style its cell style shows it through, written out as a picture
// ("DD.MM.YYYY hh:nn:ss" for a date style of long day, month, year, hours,
// minutes and seconds).
#pragma once

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <map>
#include <string>
#include <vector>

namespace qel::test {

struct TOdsCell {
  std::string Text;       // the paragraphs, joined by line feeds
  std::string ValueType;  // office:value-type, "" for a text cell
  std::string Value;      // office:value or office:date-value
  std::string Picture;    // the data style as a picture, "" for none
};
using TOdsRow = std::vector<TOdsCell>;

struct TOdsDocument {
  bool WellFormed = false;
  std::vector<TOdsRow> Rows;
};

namespace ods_reader {

inline bool Named(const xmlNode* node, const char* prefix, const char* name) {
  return node->type == XML_ELEMENT_NODE && node->ns && node->ns->prefix &&
         xmlStrEqual(node->ns->prefix, BAD_CAST prefix) && xmlStrEqual(node->name, BAD_CAST name);
}

inline std::string Attribute(const xmlNode* node, const char* prefix, const char* name) {
  for (const xmlAttr* attr = node->properties; attr; attr = attr->next) {
    if (!attr->ns || !attr->ns->prefix || !xmlStrEqual(attr->ns->prefix, BAD_CAST prefix) ||
        !xmlStrEqual(attr->name, BAD_CAST name))
      continue;
    xmlChar* value = xmlNodeGetContent(reinterpret_cast<const xmlNode*>(attr));
    std::string text = value ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return text;
  }
  return {};
}

inline std::string Content(const xmlNode* node) {
  xmlChar* value = xmlNodeGetContent(node);
  std::string text = value ? reinterpret_cast<const char*>(value) : "";
  xmlFree(value);
  return text;
}

// A date or number style as a picture: date parts as the report keys
// write them (a long part doubled), texts as they are, a number as "0".
inline std::string Picture(const xmlNode* style) {
  static const std::map<std::string, std::pair<std::string, std::string>> parts = {
      {"day", {"D", "DD"}},       {"month", {"M", "MM"}},     {"year", {"YY", "YYYY"}},
      {"hours", {"h", "hh"}},     {"minutes", {"n", "nn"}},   {"seconds", {"s", "ss"}},
  };
  std::string picture;
  for (const xmlNode* part = style->children; part; part = part->next) {
    if (part->type != XML_ELEMENT_NODE) continue;
    const std::string name = reinterpret_cast<const char*>(part->name);
    if (name == "text") {
      picture += Content(part);
    } else if (const auto found = parts.find(name); found != parts.end()) {
      const bool isLong = Attribute(part, "number", "style") == "long";
      picture += isLong ? found->second.second : found->second.first;
    } else if (name == "number") {
      picture += "0";
    }
  }
  return picture;
}

inline void ReadRows(const xmlNode* parent, const std::map<std::string, std::string>& shownBy,
                     std::vector<TOdsRow>& rows) {
  for (const xmlNode* node = parent->children; node; node = node->next) {
    if (Named(node, "table", "table-row-group") || Named(node, "table", "table-header-rows") ||
        Named(node, "table", "table")) {
      ReadRows(node, shownBy, rows);
      continue;
    }
    if (!Named(node, "table", "table-row")) continue;
    TOdsRow& row = rows.emplace_back();
    for (const xmlNode* cell = node->children; cell; cell = cell->next) {
      if (!Named(cell, "table", "table-cell")) continue;
      TOdsCell& read = row.emplace_back();
      for (const xmlNode* p = cell->children; p; p = p->next) {
        if (!Named(p, "text", "p")) continue;
        if (!read.Text.empty()) read.Text += '\n';
        read.Text += Content(p);
      }
      read.ValueType = Attribute(cell, "office", "value-type");
      read.Value = Attribute(cell, "office", read.ValueType == "date" ? "date-value" : "value");
      const auto style = shownBy.find(Attribute(cell, "table", "style-name"));
      if (style != shownBy.end()) read.Picture = style->second;
    }
  }
}

}  // namespace ods_reader

inline TOdsDocument ReadOds(const std::string& text) {
  using namespace ods_reader;
  TOdsDocument document;
  xmlParserCtxtPtr context = xmlNewParserCtxt();
  xmlDocPtr doc =
      xmlCtxtReadMemory(context, text.data(), static_cast<int>(text.size()), "doc.fods", "UTF-8",
                        XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NONET);
  document.WellFormed = doc && context->wellFormed && context->nsWellFormed;
  if (doc) {
    const xmlNode* root = xmlDocGetRootElement(doc);
    // The data styles by name, then the cell styles by the data style
    // they name.
    std::map<std::string, std::string> pictures;
    std::map<std::string, std::string> shownBy;
    const xmlNode* body = nullptr;
    for (const xmlNode* part = root ? root->children : nullptr; part; part = part->next) {
      if (Named(part, "office", "body")) body = part;
      if (!Named(part, "office", "automatic-styles")) continue;
      for (const xmlNode* style = part->children; style; style = style->next)
        if (Named(style, "number", "date-style") || Named(style, "number", "number-style"))
          pictures[Attribute(style, "style", "name")] = Picture(style);
      for (const xmlNode* style = part->children; style; style = style->next)
        if (Named(style, "style", "style")) {
          const auto picture = pictures.find(Attribute(style, "style", "data-style-name"));
          if (picture != pictures.end())
            shownBy[Attribute(style, "style", "name")] = picture->second;
        }
    }
    for (const xmlNode* part = body ? body->children : nullptr; part; part = part->next)
      if (Named(part, "office", "spreadsheet")) ReadRows(part, shownBy, document.Rows);
  }
  xmlFreeDoc(doc);
  xmlFreeParserCtxt(context);
  return document;
}

// The texts of a row's cells, joined by "|".
inline std::string OdsRowText(const TOdsRow& row) {
  std::string text;
  for (size_t i = 0; i < row.size(); ++i) text += (i ? "|" : "") + row[i].Text;
  return text;
}

}  // namespace qel::test
