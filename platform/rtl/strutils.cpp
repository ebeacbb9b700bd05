#include "platform/rtl/strutils.h"

#include "platform/rtl/exceptions.h"

namespace qel {

const char* const LineEnding = "\n";

std::string Copy(const std::string&, int, int) {
  throw ENotImplemented("Copy");
}

std::string Copy(const std::string&, int) {
  throw ENotImplemented("Copy");
}

int Pos(const std::string&, const std::string&) {
  throw ENotImplemented("Pos");
}

int PosEx(const std::string&, const std::string&, int) {
  throw ENotImplemented("PosEx");
}

void Delete(std::string&, int, int) {
  throw ENotImplemented("Delete");
}

void Insert(const std::string&, std::string&, int) {
  throw ENotImplemented("Insert");
}

void SetLength(std::string&, int) {
  throw ENotImplemented("SetLength");
}

std::string StringOfChar(char, int) {
  throw ENotImplemented("StringOfChar");
}

std::string Trim(const std::string&) {
  throw ENotImplemented("Trim");
}

std::string TrimLeft(const std::string&) {
  throw ENotImplemented("TrimLeft");
}

std::string TrimRight(const std::string&) {
  throw ENotImplemented("TrimRight");
}

std::string UpperCase(const std::string&) {
  throw ENotImplemented("UpperCase");
}

std::string LowerCase(const std::string&) {
  throw ENotImplemented("LowerCase");
}

int CompareStr(const std::string&, const std::string&) {
  throw ENotImplemented("CompareStr");
}

int CompareText(const std::string&, const std::string&) {
  throw ENotImplemented("CompareText");
}

bool SameText(const std::string&, const std::string&) {
  throw ENotImplemented("SameText");
}

char UpCase(char) {
  throw ENotImplemented("UpCase");
}

char AnsiUpperChar(char) {
  throw ENotImplemented("AnsiUpperChar");
}

char AnsiLowerChar(char) {
  throw ENotImplemented("AnsiLowerChar");
}

std::string AnsiUpperCase(const std::string&) {
  throw ENotImplemented("AnsiUpperCase");
}

std::string AnsiLowerCase(const std::string&) {
  throw ENotImplemented("AnsiLowerCase");
}

int AnsiCompareStr(const std::string&, const std::string&) {
  throw ENotImplemented("AnsiCompareStr");
}

int AnsiCompareText(const std::string&, const std::string&) {
  throw ENotImplemented("AnsiCompareText");
}

bool AnsiSameText(const std::string&, const std::string&) {
  throw ENotImplemented("AnsiSameText");
}

bool AnsiSameStr(const std::string&, const std::string&) {
  throw ENotImplemented("AnsiSameStr");
}

int AnsiPos(const std::string&, const std::string&) {
  throw ENotImplemented("AnsiPos");
}

bool AnsiStartsText(const std::string&, const std::string&) {
  throw ENotImplemented("AnsiStartsText");
}

bool AnsiEndsText(const std::string&, const std::string&) {
  throw ENotImplemented("AnsiEndsText");
}

bool AnsiContainsText(const std::string&, const std::string&) {
  throw ENotImplemented("AnsiContainsText");
}

std::string QuotedStr(const std::string&) {
  throw ENotImplemented("QuotedStr");
}

std::string AnsiQuotedStr(const std::string&, char) {
  throw ENotImplemented("AnsiQuotedStr");
}

std::string AnsiDequotedStr(const std::string&, char) {
  throw ENotImplemented("AnsiDequotedStr");
}

std::string StringReplace(const std::string&, const std::string&, const std::string&, TReplaceFlags) {
  throw ENotImplemented("StringReplace");
}

std::string AdjustLineBreaks(const std::string&) {
  throw ENotImplemented("AdjustLineBreaks");
}

bool IsDelimiter(const std::string&, const std::string&, int) {
  throw ENotImplemented("IsDelimiter");
}

int LastDelimiter(const std::string&, const std::string&) {
  throw ENotImplemented("LastDelimiter");
}

}  // namespace qel
