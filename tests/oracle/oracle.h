// Differential testing against the Free Pascal run-time: an oracle program
// (tests/oracle/<name>.pas, compiled at build time) reads a table of cases and
// prints one answer line per case; the C++ side prints its own answers for the
// same table, and the two lists must agree line by line.
#pragma once

#include <string>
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

}  // namespace qel::oracle
