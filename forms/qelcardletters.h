// Notification letters of the document card: when a document moves into a
// state that asks for mail, one letter per receiver of the new state is
// written into the list "письмо"; another program sends them.
//
// A letter is made from the HTML template of the document type, in which a
// marker "~" followed by a code (optionally with formatting tags between
// them: "~<b>D") is replaced:
//
//   ~D  the document's date (dd.mm.yyyy)   ~N  the document's number (ROOTID)
//   ~F  the receiver's Name1               ~O  Name2 and Name3
//   ~H  the link to the document; its text "№ <number> от <date>"
//   ~1 ~2 ~3  the link to the first, second, third open next resolution;
//       its text the resolution's job name
//
// For ~H and the digits the target of the enclosing anchor (href="...") is
// replaced by the link. Every substituted text and link is escaped for HTML;
// the template stays as stored.
#pragma once

#include <string>

#include "platform/rtl/systypes.h"

namespace qel {

class TDataSet;

// The port of the web service that answers the links.
inline constexpr int LetterLinkPort = 8077;
// The host of the links when the setting "Host" of section "LETTERS" in
// "QEL.INI" does not name another.
inline constexpr const char* LetterLinkDefaultHost = "localhost";

// "http://" + host + ":8077", the host from the start parameters.
std::string LetterLinkBase();

// Text made safe inside HTML text and attribute values.
std::string HtmlEscape(const std::string& text);

// One letter from the template for the current rows of the document
// ("ID", "DOCTYPEID", "DOCDATE", "ROOTID"), of the receiver ("TYPEID",
// "Name1", "Name2", "Name3") and of the copy of the receivers ("ID", "EVTID",
// "JOBNAME"; walked from its first row for the digits). A field a code
// needs and the row lacks raises the field-not-found error.
std::string MakeCardLetter(const std::string& templateText, TDataSet* document, TDataSet* receiver,
                           TDataSet* links, const std::string& linkBase);

// The template of the document type: the field "IMAGE" of the procedure
// "FP_DOCUMENTS" (on the alias "QEL", parameters "<type>, -508205"),
// compressed or plain; empty when the procedure gives no row.
std::string ReadLetterTemplate(Integer docTypeId);

// Writes a letter for every receiver row whose "NEWSTATE" is the new state
// and whose "EMAIL" is not empty; each letter is made whole before its row
// is inserted.
void WriteCardLetters(Integer newState, TDataSet* document, TDataSet* receivers);

}  // namespace qel
