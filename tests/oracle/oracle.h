// Differential testing against the Free Pascal run-time: an oracle program
// (tests/oracle/<name>.pas, compiled at build time) reads a table of cases and
// prints one answer line per case; the C++ side prints its own answers for the
// same table, and the two lists must agree line by line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qel::oracle {

// The lines of a cases file of tests/oracle/cases/, without blank lines and
// lines starting with "#". Case files are UTF-8 on disk; ReadCases gives the
// lines in windows-1251, as the program holds its texts.
std::vector<std::string> ReadCases(const std::string& casesFile);

// Runs the compiled oracle `name` with the cases (one per line on its standard
// input, windows-1251) and answers the lines it printed.
std::vector<std::string> RunOracle(const std::string& name, const std::vector<std::string>& cases);

// Compares the two answer lists, reporting each differing case with its input.
void ExpectSameAnswers(const std::vector<std::string>& cases,
                       const std::vector<std::string>& oracleAnswers,
                       const std::vector<std::string>& ourAnswers);

// Byte escapes, for cases and answers that are fields of raw bytes: "\xHH"
// stands for the byte HH and "\\" for a backslash; any other backslash stands
// for itself. EscapeBytes writes bytes below 0x20 and the backslash as \xHH.
// byteescapes.inc holds the same routines for the Pascal side.
std::string UnescapeBytes(const std::string& s);
std::string EscapeBytes(const std::string& s);

// The fields of a case line, separated by "|" and each unescaped as bytes;
// with a count, the last field keeps any further "|".
std::vector<std::string> SplitEscapedFields(const std::string& line, size_t count = 0);

// Character escapes, for cases and answers that are texts: "\n", "\r", "\t"
// and "\xHH" stand for those characters; a backslash before any other
// character stands for that character. EscapeCharacters writes line feed,
// carriage return, tab and backslash as \n \r \t \\, every character of
// `alsoEscaped` behind a backslash, and other bytes below 0x20 as \xHH.
// charescapes.inc holds the same routines for the Pascal side.
std::string UnescapeCharacters(const std::string& s);
std::string EscapeCharacters(const std::string& s, std::string_view alsoEscaped = {});

// The parts of a line between occurrences of `separator`, as they stand.
std::vector<std::string> SplitAt(const std::string& line, const std::string& separator);

}  // namespace qel::oracle
