/*
 * Runs SQL statements and table copies for report scripts, and leaves failure texts in the script
 * variable "LastErrText". The handler for a key's start reads its arguments into the run's fields,
 * handlers for the parameter keys add to them, and the handler for its end does the work, so the
 * end handlers depend on what the earlier ones stored. A statement goes through RunStatement,
 * which EXEC and TRYEXEC share. A copy goes through TTableCopy, which opens the table, pairs its
 * fields with sources or formats, and then posts one record per source row.
 */
#include "report/model/qelLirn_KeysExec.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/qelunits.h"
#include "data/qeldbintf.h"
#include "platform/db/dataset.h"
#include "platform/db/fields.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/strutils.h"
#include "report/engine/qelLirn_Files.h"
#include "report/engine/qelLirn_Formula.h"
#include "report/engine/qelLirn_KeyDefs.h"
#include "report/engine/qelLirn_Lib.h"
#include "report/engine/qelLirn_Main.h"
#include "report/engine/qelLirn_Markup.h"
#include "report/engine/qelLirn_Values.h"

namespace qel {

namespace {

std::string ExecArg(TRF* run) {
  std::string text;
  run->NextArg(text);
  return text;
}

// The texts are kept quoted (ErrName): they may quote data.
void SetLastErrText(TRF* run, const std::string& text) {
  // An empty text is stored as voScript and a real message as voQuoted, so the stored kind changes
  // with the content.
  run->FPars->Defs.SetVar("LastErrText", text, vkSystem, true, text.empty() ? voScript : voQuoted);
}

// A name inside an error text that scripts may evaluate as a format string.
std::string ErrName(const std::string& text) { return EscapeFormatData(DoubledApostrophes(text)); }

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

const char* const WithMessage = "\r\n\r\nС сообщением: ";

// ---- EXEC and TRYEXEC ----------------------------------------------------------------

void KeyExec(TRF* run) {
  // Cleared here because the file name comes from a later parameter key: a name left by an earlier
  // statement would otherwise make this one overwrite that file.
  run->FQuerySaveFile.clear();
  run->NextSQLArg(run->FQueryStatement);
}

void KeyExecSaveTo(TRF* run) { run->FQuerySaveFile = ExecArg(run); }

// A failed statement leaves its message in "LastErrText"; EXEC then ends
// the run, TRYEXEC says so when all messages show and goes on.
void RunStatement(TRF* run, bool stopOnError) {
  // Declared before the interface reference taken from it, so that on an early return the
  // reference goes first and the data set after it.
  std::unique_ptr<TDataSet> dataSet(NewReportQueryDataSet(run));
  TIntfRef<IQueryControl> query = IntfOf<IQueryControl>(dataSet.get());
  if (!query) return;
  // Set before the text is assigned, since the text is scanned for parameters on assignment: a
  // colon in the statement would otherwise be taken for one.
  query->SetParamCheck(false);
  query->SetSQLText(run->FQueryStatement);
  // A text set in FOnSQLText is shown in place of the statement; the file below still gets the
  // statement itself.
  const std::string shown = run->FOnSQLText.empty() ? query->GetSQLText() : run->FOnSQLText + "\r\n";
  if (run->FShowInfo && !run->FOnDoingText.empty()) run->Mes(run->FOnDoingText + shown, true, true);
  // Written before execution, so the file also holds a statement that then fails.
  if (!run->FQuerySaveFile.empty()) SaveStrToFile(run->FQuerySaveFile, query->GetSQLText());
  // Cleared before the attempt, so after a success the script finds it empty and not the message
  // of an earlier statement.
  SetLastErrText(run, "");
  std::string message;
  try {
    query->ExecSQL();
    return;
  } catch (const EAbort&) {
    // An abort counts as a silent stop: no message, "LastErrText" stays empty, and EXEC does not
    // report an error either.
    return;
  } catch (const Exception& e) {
    message = e.Message();
  }
  // The server's message may quote data: scripts paste it into SQL and read
  // it as a format string, where its brackets stay text.
  SetLastErrText(run, ErrName(message) + " ");
  // The query is let go before the error is reported, the interface reference first because it
  // refers to the data set freed on the next line. The message was copied out above, so nothing
  // below needs them.
  query = TIntfRef<IQueryControl>();
  dataSet.reset();
  if (stopOnError) {
    LirnError(run, recGeneralError, {Variant(message)}, false);
  } else if (run->FShowInfo && !run->FOnTryExecText.empty()) {
    run->Mes(run->FOnTryExecText, true, true);
  }
}

void KeyExecEnd(TRF* run) { RunStatement(run, true); }
void KeyTryExecEnd(TRF* run) { RunStatement(run, false); }

// ---- INSERTINTOTABLE -------------------------------------------------------------------

void KeyInsertIntoTable(TRF* run) {
  run->FInsertAlias = ExecArg(run);
  run->FInsertTable = ExecArg(run);
  run->FInsertDestFields.clear();
  run->FInsertSourceFields.clear();
  run->FInsertFormats.clear();
}

void KeyInsertDestFields(TRF* run) { run->FInsertDestFields = ExecArg(run); }
void KeyInsertSourceFields(TRF* run) { run->FInsertSourceFields = ExecArg(run); }

// The pairs are kept flat: destination, format, destination, format ...
void KeyInsertFormat(TRF* run) {
  // The destination must be read before its format, as AddFormats takes even positions for names
  // and odd ones for formats. The format is read raw and is compiled only when the copy runs.
  run->FInsertFormats.push_back(ExecArg(run));
  std::string format;
  run->NextArgRaw(format);
  run->FInsertFormats.push_back(format);
}

// A failure that ends the copy; its text is the whole of "LastErrText".
struct ECopyFailed {
  // Complete and already escaped, so handlers store it as it is. The struct has no base class: a
  // handler for Exception or std::exception does not catch it, and it needs a handler of its own.
  std::string Text;
};

// One destination field of the table and where its value comes from.
struct TCopyTarget {
  TField* Field = nullptr;
  // Set when the value is copied from a source field; null when it comes from Format.
  TLirnField* Source = nullptr;
  TFormatCommands* Format = nullptr;  // owned by the copy
  // The format as the script wrote it, kept to name the origin of the value in error texts.
  std::string FormatText;
};

class TTableCopy {
public:
  TTableCopy(TRF* run, TLirnData& source) : FRun(run), FSource(source) {}
  ~TTableCopy() {
    // The targets hold plain pointers to compiled formats, released here even when the copy ends
    // by an exception. This is also why copying the object is forbidden: two copies would release
    // the same formats.
    for (TCopyTarget& target : FTargets) ReleaseFormatString(FRun, target.Format);
  }
  TTableCopy(const TTableCopy&) = delete;
  TTableCopy& operator=(const TTableCopy&) = delete;

  void Run() {
    OpenTable();
    try {
      MapFields();
      AddFormats();
    } catch (const ECopyFailed&) {
      throw;
    } catch (const Exception& e) {
      // The conversion to std::string is needed because a literal and a plain character pointer
      // cannot be added.
      throw ECopyFailed{"Ошибка при подготовки полей" + std::string(WithMessage) + ErrName(e.Message())};
    }
    CopyRecords();
  }

private:
  const std::string& Table() const { return FRun->FInsertTable; }
  const std::string& Alias() const { return FRun->FInsertAlias; }

  void OpenTable() {
    try {
      FTable.reset(NewNamedScriptObject(FRun, Table()));
      // Thrown inside the try so that a missing table object gets the same text, with the table's
      // name, as a table that fails to open.
      if (!FTable) throw EDatabaseError("no table object");
      FTable->Open();
    } catch (const Exception& e) {
      throw ECopyFailed{"Ошибка при открытии таблицы " + Quoted(ErrName(Table())) + WithMessage +
                        ErrName(e.Message())};
    }
  }

  ECopyFailed NotFound(const std::string& table, const std::string& name) const {
    return ECopyFailed{"В таблице " + Quoted(ErrName(table)) + " не найдено поле " + Quoted(ErrName(name))};
  }

  TField* TableField(const std::string& name) const {
    TField* field = FTable->FindField(name);
    if (!field) throw NotFound(Table(), name);
    return field;
  }

  TLirnField* SourceField(const std::string& name) const {
    TLirnField* field = FSource.FindField(name);
    if (!field) throw NotFound(Alias(), name);
    return field;
  }

  static std::vector<std::string> Names(const std::string& list) {
    std::vector<std::string> names;
    int pos = 1;
    std::string item;
    bool more = true;
    while (more) {
      // The item is added before the result is tested, so the last one, for which the call returns
      // false, is kept too.
      more = NextEscapedItem(item, list, pos, ',');
      names.push_back(Trim(item));
    }
    return names;
  }

  void CheckCounts(std::int32_t tableCount, std::int32_t sourceCount) const {
    if (tableCount == sourceCount) return;
    throw ECopyFailed{"Не соответствие количества полей. В таблице " + Quoted(ErrName(Table())) + " - " +
                      std::to_string(tableCount) + ", в " + Quoted(ErrName(Alias())) + " - " +
                      std::to_string(sourceCount)};
  }

  // Names are looked up before counts are compared, so an unknown name is reported first. With
  // both lists given, fields pair by position; with one or none, they pair by name.
  void MapFields() {
    const bool destGiven = !FRun->FInsertDestFields.empty();
    const bool sourceGiven = !FRun->FInsertSourceFields.empty();
    std::vector<TField*> dests;
    std::vector<TLirnField*> sources;
    if (destGiven)
      for (const std::string& name : Names(FRun->FInsertDestFields)) dests.push_back(TableField(name));
    if (sourceGiven)
      for (const std::string& name : Names(FRun->FInsertSourceFields)) sources.push_back(SourceField(name));
    const std::int32_t tableCount = FTable->FieldCount();
    const std::int32_t sourceCount = FSource.Fields.Count();
    if (destGiven && sourceGiven) {
      CheckCounts(static_cast<std::int32_t>(dests.size()), static_cast<std::int32_t>(sources.size()));
      for (size_t i = 0; i < dests.size(); ++i) FTargets.push_back({dests[i], sources[i], nullptr, {}});
    } else if (destGiven) {
      // Passes when the source has at least as many fields as the table, counting whole field sets
      // and not the listed names. Table 3 and source 5 compare 3 with 3; table 5 and source 3
      // compare 5 with 3 and fail, and the message shows the real counts.
      CheckCounts(tableCount, std::min(tableCount, sourceCount));
      for (TField* dest : dests) FTargets.push_back({dest, SourceField(dest->FieldName()), nullptr, {}});
    } else {
      // The reverse condition: the table needs at least as many fields as the source. Table 3 and
      // source 5 compare 3 with 5 and fail.
      CheckCounts(std::min(tableCount, sourceCount), sourceCount);
      if (!sourceGiven)
        for (int i = 0; i < sourceCount; ++i) sources.push_back(FSource.Fields.GetItem(i));
      for (TLirnField* source : sources) FTargets.push_back({TableField(source->Name), source, nullptr, {}});
    }
  }

  // A format takes over the destination it names, or adds it.
  void AddFormats() {
    const std::vector<std::string>& pairs = FRun->FInsertFormats;
    // Testing i + 1 keeps a name without its format from being read as a pair.
    for (size_t i = 0; i + 1 < pairs.size(); i += 2) {
      auto found = std::find_if(FTargets.begin(), FTargets.end(), [&](const TCopyTarget& target) {
        return AnsiSameText(target.Field->FieldName(), pairs[i]);
      });
      if (found == FTargets.end()) {
        FTargets.push_back({TableField(pairs[i]), nullptr, nullptr, {}});
        // Adding to the vector may move its elements, so the iterator is taken anew.
        found = FTargets.end() - 1;
      }
      ReleaseFormatString(FRun, found->Format);
      // From here the format alone supplies the value. When a destination is named twice, the
      // later format replaces the earlier one.
      found->Source = nullptr;
      found->FormatText = pairs[i + 1];
      found->Format = CompileFormatString(FRun, pairs[i + 1], false);
    }
  }

  std::string FormatResult(const TCopyTarget& target) const {
    if (!target.Format) return std::string();
    const TLirnServices& services = LirnServices();
    if (!services.ExecuteFormat) throw EInvalidOperation("The report service ExecuteFormat is not installed");
    return services.ExecuteFormat(FRun, target.Format, 0, 0, 0, 0, nullptr, -1);
  }

  // What the failing destination was about to take, for the error text.
  std::string ValueText(const TCopyTarget& target) const {
    // The format is executed a second time just for the message. Its own failure is caught, as is
    // that of reading the source, so that it cannot displace the error being reported.
    if (!target.Source) {
      try {
        return "значение: '" + ErrName(FormatResult(target)) + "'";
      } catch (const Exception&) {
        return "ошибка при получении форматированной строки";
      }
    }
    try {
      if (target.Source->GetIsNull()) return "значение: Null";
      return "значение: " + ErrName(target.Source->GetAsString());
    } catch (const Exception&) {
      return "ошибка при получении значения поля";
    }
  }

  void CopyRecords() {
    std::int32_t number = 1;
    for (FSource.First(); !FSource.Eof(); FSource.Next(), ++number) {
      // Declared outside the try so the handler can tell where the record failed. With three
      // destinations, 0 to 2 are the fields, and the loop leaves 3, which Where reads as the post.
      int step = -1;  // -1 insert, the destination's index, or the post
      try {
        FTable->Insert();
        for (step = 0; step < static_cast<int>(FTargets.size()); ++step) {
          const TCopyTarget& target = FTargets[static_cast<size_t>(step)];
          if (target.Source) target.Field->SetAsVariant(target.Source->GetAsVariant());
          else target.Field->SetAsVariant(Variant(FormatResult(target)));
        }
        FTable->Post();
      } catch (const Exception& e) {
        throw ECopyFailed{"Ошибка вставки в " + Quoted(ErrName(Table())) + " записи номер " +
                          std::to_string(number) + Where(step) + WithMessage + ErrName(e.Message())};
      }
    }
  }

  std::string Where(int step) const {
    if (step < 0) return "\r\nпри выполнении Insert";
    if (step >= static_cast<int>(FTargets.size())) return "\r\nпри выполнении Post";
    const TCopyTarget& target = FTargets[static_cast<size_t>(step)];
    const std::string from = target.Source ? target.Source->Name : target.FormatText;
    return "\r\nпри задании значения поля №" + std::to_string(step + 1) + " " + ErrName(from) + " --> " +
           ErrName(target.Field->FieldName()) + "\r\n(" + ValueText(target) + ")";
  }

  TRF* FRun;
  TLirnData& FSource;
  std::unique_ptr<TDataSet> FTable;
  std::vector<TCopyTarget> FTargets;
};

void ClearInsertSettings(TRF* run) {
  run->FInsertAlias.clear();
  run->FInsertTable.clear();
  run->FInsertDestFields.clear();
  run->FInsertSourceFields.clear();
  run->FInsertFormats.clear();
}

// Never raises: whatever fails, the text goes to "LastErrText". The rows
// posted before a failure stay, as each post is committed.
void KeyInsertIntoTableEnd(TRF* run) {
  SetLastErrText(run, "");
  TLirnData* source = nullptr;
  run->FindData(UpperCase(run->FInsertAlias), source);
  if (source) {
    try {
      TTableCopy(run, *source).Run();
    } catch (const ECopyFailed& failure) {
      SetLastErrText(run, failure.Text);
    } catch (const std::exception& e) {
      const auto* error = dynamic_cast<const Exception*>(&e);
      SetLastErrText(run, "Ошибка вставки записей из таблицы " + Quoted(ErrName(run->FInsertAlias)) + " в " +
                              Quoted(run->FInsertTable) + WithMessage +
                              ErrName(error ? error->Message() : std::string(e.what())));
    }
  }
  ClearInsertSettings(run);
}

}  // namespace

void RegisterLirnExecKeys() {
  RegisterKeyHandlers(keyEXEC, &KeyExec, &KeyExecEnd);
  RegisterKeyHandlers(parExecSaveTo, &KeyExecSaveTo, nullptr);
  RegisterKeyHandlers(keyTRYEXEC, &KeyExec, &KeyTryExecEnd);
  RegisterKeyHandlers(parTryExecSaveTo, &KeyExecSaveTo, nullptr);
  RegisterKeyHandlers(keyInsertIntoTable, &KeyInsertIntoTable, &KeyInsertIntoTableEnd);
  RegisterKeyHandlers(parInsertIntoTableDestFields, &KeyInsertDestFields, nullptr);
  RegisterKeyHandlers(parInsertIntoTableSourceFields, &KeyInsertSourceFields, nullptr);
  RegisterKeyHandlers(parInsertIntoTableFormat, &KeyInsertFormat, nullptr);
}

namespace {
[[maybe_unused]] const bool qelLirnKeysExecRegistered =
    RegisterUnit({UnitRank::reportUnits, "qelLirn_KeysExec", &RegisterLirnExecKeys, nullptr});
}  // namespace

}  // namespace qel
