// The PostgreSQL driver, over libpq.
//
// Texts travel in windows-1251: the link asks the server for client encoding
// WIN1251, so the server converts both ways and refuses a character that
// windows-1251 cannot hold instead of replacing it.
//
// Parameters travel as parameters (never inside the text): each ":NAME" mark
// becomes "$n", and its value goes in text form with the type left for the
// server to infer from where the mark stands (so a function declared with
// numeric or date arguments resolves whatever type the caller gave the
// parameter); blobs go as bytea in binary form.
//
// A text of several statements is split at the semicolons between them and
// run statement by statement; the last one gives the rows. Outside a
// transaction the statements of one text run in one transaction of their own.
//
// Inside a transaction every statement runs behind a savepoint: a statement
// that fails is rolled back alone, the failure is raised, and the transaction
// goes on with what it had done before. A statement that itself sets,
// releases or rolls back to a savepoint runs without one, so that the
// caller's savepoints stand as the server keeps them.
//
// A statement whose answer the program stops waiting for (see
// AskWhetherToWaitOn and TZWaitWatch) fails at once with the status
// kStatusGivenUp while the server is asked, on a thread of its own, to stop
// it. The link takes the answer when it is next used: the statement is
// undone (to its savepoint, or with its own transaction) and the link goes
// on as before it; should the answer not come within as long as the
// statement was waited for, the link is dropped and the next statement
// fails as on a lost link.
//
// Rows stream in single-row mode: a query holds the link until its last row
// is read (see zdriver.h for what another statement does meanwhile).
//
// A forward-only reading (OpenStream) asks for its rows in binary form when
// every column of its statement has one read here (zpgbinary.h), learnt by
// preparing the statement in one pipelined round trip. Such a query without
// parameters copies its rows out (COPY ... TO STDOUT, one piece of data a
// row); a query the copy does not take, refused before any of its rows is
// made, streams as a plain one. On a server that holds its texts in UTF-8
// the session takes them so while the rows stream, and they are converted
// here; windows-1251 is asked for again before the next other statement,
// judged by what the server last reported of the setting (a rollback, to a
// savepoint too, may restore it). A reading let go before its last row has
// the server stop the statement, the request sent on a thread of its own.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/zdb/zdriver.h"

namespace qel::zdb {

std::shared_ptr<TZDriverConnection> CreatePostgresDriver();

// Whether a link waits for an answer, or for the answer to a statement
// given up (see ServerAnswerAwaited).
bool PgAnswerAwaited();

}  // namespace qel::zdb
