#include "forms/qelcardletters.h"

#include <memory>

#include "core/qelcls.h"
#include "data/qelblobutil.h"
#include "data/qeldbintf.h"
#include "data/qeldsutil.h"
#include "data/qelfieldutil.h"
#include "platform/db/dataset.h"
#include "platform/db/fields.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/format.h"

namespace qel {

namespace {

constexpr char kLetterMarker = '~';
// The attribute whose value a link replaces.
constexpr std::string_view kLetterHref = "href=\"";

std::string LetterInteger(TDataSet* dataSet, const char* name) {
  return IntToStr(dataSet->FieldByName(name)->AsInteger());
}

std::string LetterDate(TDataSet* document) {
  return FormatDateTime("dd.mm.yyyy", document->FieldByName("DOCDATE")->AsDateTime());
}

// The old target of the anchor that a marker at `marker` stands in: the
// value between the nearest href=" before the marker and the first quote met
// going back from it, both within [begin, marker). False when the marker
// stands in no such attribute: then nothing is replaced.
bool FindLinkTarget(const std::string& text, std::size_t begin, std::size_t marker,
                    std::size_t& start, std::size_t& end) {
  auto hrefEndsAt = [&](std::size_t at) {
    return at >= begin + kLetterHref.size() &&
           text.compare(at - kLetterHref.size(), kLetterHref.size(), kLetterHref) == 0;
  };
  // A marker standing as the attribute's value: nothing to drop.
  if (hrefEndsAt(marker)) {
    start = end = marker;
    return true;
  }
  std::size_t quote = marker;
  while (quote > begin && text[quote - 1] != '"') --quote;
  if (quote == begin) return false;
  end = quote - 1;
  for (std::size_t at = end; at >= begin + kLetterHref.size(); --at) {
    if (hrefEndsAt(at)) {
      start = at;
      return true;
    }
  }
  return false;
}

// The link and the job name of the n-th open next resolution (rows whose ID
// is 0, counted from the first); both empty when there are fewer.
void OpenResolutionLink(TDataSet* document, TDataSet* receiver, TDataSet* links, int n,
                        const std::string& linkBase, std::string& link, std::string& text) {
  int seen = 0;
  for (links->First(); !links->Eof(); links->Next()) {
    if (links->FieldByName("ID")->AsInteger() != 0) continue;
    if (++seen < n) continue;
    link = linkBase + "/QEL/" + LetterInteger(document, "ID") + "/EVT/" +
           LetterInteger(links, "EVTID") + "/" + LetterInteger(receiver, "TYPEID");
    text = links->FieldByName("JOBNAME")->AsString();
    return;
  }
}

}  // namespace

std::string LetterLinkBase() {
  IrParams* params = RootEnv ? RootEnv->Params.Get() : nullptr;
  const std::string host =
      params ? params->ReadString("LETTERS", "Host", LetterLinkDefaultHost) : LetterLinkDefaultHost;
  return "http://" + host + ":" + IntToStr(LetterLinkPort);
}

std::string HtmlEscape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

// The template is read once, front to back: `begin` is where the part not
// yet copied starts, so a letter costs time in proportion to its length.
std::string MakeCardLetter(const std::string& templateText, TDataSet* document, TDataSet* receiver,
                           TDataSet* links, const std::string& linkBase) {
  const std::string& text = templateText;
  std::string out;
  out.reserve(text.size());
  std::size_t begin = 0;
  for (;;) {
    const std::size_t marker = text.find(kLetterMarker, begin);
    if (marker == std::string::npos) {
      out.append(text, begin, std::string::npos);
      return out;
    }
    // The code follows the marker, or a tag that follows it.
    const std::size_t next = marker + 1;
    std::size_t code = next;
    if (next < text.size() && text[next] == '<') {
      const std::size_t close = text.find('>', next);
      if (close != std::string::npos) code = close + 1;
    }
    const char codeChar = code < text.size() ? text[code] : '\0';
    std::string link;
    std::string value;
    bool replacesTarget = false;
    bool isCode = true;
    switch (codeChar) {
      case '1':
      case '2':
      case '3':
        replacesTarget = true;
        OpenResolutionLink(document, receiver, links, codeChar - '0', linkBase, link, value);
        break;
      case 'D':
        value = LetterDate(document);
        break;
      case 'F':
        value = receiver->FieldByName("Name1")->AsString();
        break;
      case 'H':
        replacesTarget = true;
        link = linkBase + "/QEL/" + LetterInteger(document, "ID") + "/" +
               LetterInteger(document, "DOCTYPEID") + "/R";
        value = "№ " + document->FieldByName("ROOTID")->AsString() + " от " + LetterDate(document);
        break;
      case 'N':
        value = document->FieldByName("ROOTID")->AsString();
        break;
      case 'O':
        value = receiver->FieldByName("Name2")->AsString() + " " +
                receiver->FieldByName("Name3")->AsString();
        break;
      default:
        isCode = false;
        break;
    }
    std::size_t targetStart = 0;
    std::size_t targetEnd = 0;
    if (replacesTarget && FindLinkTarget(text, begin, marker, targetStart, targetEnd)) {
      out.append(text, begin, targetStart - begin);
      out += HtmlEscape(link);
      out.append(text, targetEnd, marker - targetEnd);
    } else {
      out.append(text, begin, marker - begin);
      out += HtmlEscape(link);
    }
    if (isCode) {
      out.append(text, next, code - next);
      out += HtmlEscape(value);
    } else if (next < text.size()) {
      // No code: the character after the marker stays; after a tag the
      // character that stood in the code's place goes.
      out.append(text, next, std::max(code, next + 1) - next);
    }
    begin = std::min(code + 1, text.size());
  }
}

std::string ReadLetterTemplate(Integer docTypeId) {
  std::unique_ptr<TDataSet> query(NewSelectProcDataSet(nullptr));
  if (!query) throw Exception("Нет фабрики наборов данных");
  SetDataSetListID(query.get(), "QEL");
  SetProcName(query.get(), "FP_DOCUMENTS");
  SetProcParamsText(query.get(), IntToStr(docTypeId) + ", -508205");
  query->Open();
  if (query->IsEmpty()) return {};
  return ReadCompressedBlob(query->FieldByName("IMAGE"));
}

void WriteCardLetters(Integer newState, TDataSet* document, TDataSet* receivers) {
  std::unique_ptr<TDataSet> letters(NewSPListDataSet(nullptr));
  std::unique_ptr<TDataSet> links(NewSPListDataSet(nullptr));
  if (!letters || !links) throw Exception("Нет фабрики наборов данных");
  SetDataSetListID(letters.get(), "письмо");
  SetDataSetListID(links.get(), GetDataSetListID(receivers));
  SetProcData(links.get(), GetProcData(receivers));
  LinkToMasterSource(links.get(), receivers->DataSource(), false);
  const std::string templateText =
      ReadLetterTemplate(document->FieldByName("DOCTYPEID")->AsInteger());
  const std::string linkBase = LetterLinkBase();
  letters->Open();
  links->Open();
  TIntfRef<IInterface> controls = AutoDisableControls(receivers, true);
  for (receivers->First(); !receivers->Eof(); receivers->Next()) {
    const std::string email = receivers->FieldByName("EMAIL")->AsString();
    if (receivers->FieldByName("NEWSTATE")->AsInteger() != newState || email.empty()) continue;
    const std::string letter = MakeCardLetter(templateText, document, receivers, links.get(), linkBase);
    letters->Append();
    letters->FieldByName("RECIPIENT")->SetAsString(email);
    letters->FieldByName("LETTERTEXT")->SetAsString(letter);
    letters->Post();
  }
}

}  // namespace qel
