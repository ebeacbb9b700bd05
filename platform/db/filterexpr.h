// The local filter language of data sets: comparisons of fields with values,
// "like" with wildcards, "is [not] null", "and", "or", "not" and parentheses.
//
//   ( NAME  like 'ab*') and not (PRICE >= 10.5 or DATE_ = '01.02.2024')
//
// Field names may be written bare or in brackets ([ORDER NO]). Texts are in
// single or double quotes (a doubled quote stands for itself). In "like",
// "*" and "%" stand for any run of characters and "?" and "_" for one. A text
// compared with "=" that ends in "*" matches as a prefix unless the filter
// options ask for no partial comparison. A text compared with a numeric or
// date field is read as a number or a date of the current settings.
// Comparisons with a null field are false ("is null" asks for null).
#pragma once

#include <memory>
#include <string>

#include "platform/db/db.h"

namespace qel {

class TDataSet;

class TFilterExpression {
public:
  // Parses the text against the data set's fields; a syntax error or an
  // unknown field raises EDatabaseError.
  TFilterExpression(const std::string& text, TDataSet* dataSet, TFilterOptions options);
  ~TFilterExpression();
  TFilterExpression(const TFilterExpression&) = delete;
  TFilterExpression& operator=(const TFilterExpression&) = delete;

  // Whether the record the data set's fields read now passes.
  bool Evaluate() const;

  struct Node;

private:
  std::unique_ptr<Node> root_;
  TFilterOptions options_;
};

}  // namespace qel
