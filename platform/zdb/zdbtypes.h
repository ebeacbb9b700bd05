// The vocabulary of the database access layer: isolation levels, the code
// page the controls expect, and the error every driver raises.
#pragma once

#include <string>

#include "platform/classes/rtti.h"
#include "platform/db/db.h"

namespace qel {

// Stored form text and scripts see these ordinals.
QEL_ENUM(TZTransactIsolationLevel, tiNone, tiReadUncommitted, tiReadCommitted, tiRepeatableRead,
         tiSerializable)

// What texts the controls are given: UTF-16 makes text columns wide fields;
// the other two give windows-1251 texts in plain string fields (the program's
// own encoding, whatever the name says).
QEL_ENUM(TZControlsCodePage, cCP_UTF16, cCP_UTF8, cGET_ACP)

// A failure reported by a server or its client library. The message is the
// server's text in windows-1251; ErrorCode is the server's number (SQL
// Server) or 0, StatusCode the SQLSTATE (PostgreSQL) or empty.
class EZDatabaseError : public EDatabaseError {
public:
  explicit EZDatabaseError(std::string message = std::string(), int errorCode = 0,
                           std::string statusCode = std::string())
      : EDatabaseError(std::move(message)), ErrorCode(errorCode), StatusCode(std::move(statusCode)) {}
  const char* ClassName() const noexcept override { return "EZDatabaseError"; }
  std::unique_ptr<Exception> Clone() const override { return std::make_unique<EZDatabaseError>(*this); }
  [[noreturn]] void Raise() const override { throw *this; }

  int ErrorCode;
  std::string StatusCode;
  // PostgreSQL's parts of the text: the primary message alone (no detail,
  // hint or context naming functions) and the column it names, if any.
  // A failure of the client library itself (a connection refused or lost)
  // has a client-side status: "08001" could not connect, "28P01" the
  // password was refused, "3D000" no such database, "08006" link lost;
  // kStatusGivenUp: the program stopped waiting for the server's answer.
  std::string ServerText;
  std::string ColumnName;
  // The message is already the text a user reads, led by what failed; the
  // server's own text went to the log.
  bool Framed = false;

protected:
  bool IsNamed(const char* className) const noexcept override {
    return detail::SameClassName(className, "EZDatabaseError") || EDatabaseError::IsNamed(className);
  }
};

// The status of a statement whose answer the program stopped waiting for
// (the user chose not to wait on, or a watch of the wait asked to stop):
// the server is asked to stop it, and it is undone once the server answers.
inline constexpr const char* kStatusGivenUp = "QL001";

// Whether the failure is a statement given up.
inline bool IsGivenUp(const std::exception& failure) noexcept {
  const auto* error = dynamic_cast<const EZDatabaseError*>(&failure);
  return error && error->StatusCode == kStatusGivenUp;
}

// A statement asked of a link that waits for the server's answer to another
// one, from what the event loop runs meanwhile (a timer, a posted message,
// a paint that reads rows). Nothing is sent; like any abort it is shown to
// nobody, and the work that met it is left for later.
class EZLinkBusy : public EAbort {
public:
  EZLinkBusy() : EAbort("Сервер БД ещё не ответил на предыдущий запрос.") {}
  const char* ClassName() const noexcept override { return "EZLinkBusy"; }
  std::unique_ptr<Exception> Clone() const override { return std::make_unique<EZLinkBusy>(*this); }
  [[noreturn]] void Raise() const override { throw *this; }

protected:
  bool IsNamed(const char* className) const noexcept override {
    return detail::SameClassName(className, "EZLinkBusy") || EAbort::IsNamed(className);
  }
};

}  // namespace qel
