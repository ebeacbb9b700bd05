/*
 * Turns stored script text into live components in two passes. Creating a script parses its source
 * line by line through a three-state machine (script, code, comment) into descriptions of items.
 * Execute then walks the items in order: it finds or creates each component, lets named scripts
 * replace it, reads the property data into it and only then compiles its code, because handler
 * names met while reading are merely held until that compile binds them. Objects marked with '!'
 * collect in a run list that is run last. Failures are shown and recorded in shared globals, and
 * the work continues. A separate cache serves script texts from a data set.
 */
#include "core/qelscript.h"

#include <cstdlib>
#include <utility>

#include "core/qelcls.h"
#include "core/qellib.h"
#include "core/qelmessages.h"
#include "core/qelsys.h"
#include "platform/classes/events.h"
#include "platform/classes/objecttext.h"
#include "platform/classes/rtti.h"
#include "platform/db/dataset.h"
#include "platform/db/fields.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/strutils.h"
#include "platform/ui/forms.h"

namespace qel {

bool ScriptLoadFailed = false;
Integer ScriptErrorLine = 0;
Integer ScriptSourceLine = 0;
TScriptStepRunner ScriptStepRunner = nullptr;

namespace {

// The prefixes of the warning boxes; each says which stage failed.
const char* const LoadFailure = "Ошибка загрузки:";
const char* const ReadFailure = "Ошибка чтения:";
const char* const CreateFailure = "Ошибка создания:";
const char* const CompileFailure = "Компиляция: ";

// A form that is shown without waiting and ends the run of the objects.
constexpr Integer ModelessFormTag = -999;

// An exception without text still gets a box, with the prefix alone.
void ShowFailure(const std::string& prefix, const std::string& message) {
  if (message.empty())
    ShowWarning(prefix);
  else
    ShowErrorText(prefix, message);
}

// Marks before showing, so the failure state is already set while the box is open.
void ReportFailure(const std::string& prefix, const std::string& message,
                   Integer lineOffset = 0) {
  MarkScriptFailure(lineOffset);
  ShowFailure(prefix, message);
}

// Null while there is no root environment; callers test the result and then skip holding names,
// adding fields or compiling.
IClsRoot* ScriptRoot() {
  return RootEnv ? RootEnv->ClsRoot() : nullptr;
}

// Splits at every ':'; each part trimmed, empty parts dropped (a header such
// as ".:" names no script to run).
std::vector<std::string> SplitParams(const std::string& text) {
  // "Init: :Show" yields "Init" and "Show"; the blank middle part is dropped. The last part has no
  // colon after it, so the push must come before the return.
  std::vector<std::string> params;
  size_t start = 0;
  for (;;) {
    const size_t colon = text.find(':', start);
    std::string part = Trim(text.substr(start, colon == std::string::npos ? std::string::npos
                                                                           : colon - start));
    if (!part.empty()) params.push_back(std::move(part));
    if (colon == std::string::npos) return params;
    start = colon + 1;
  }
}

// The answer decides how a header part is read: a registered class name is a class, other text is
// a component name or a script name.
TClass StreamingClass(const std::string& name) {
  return name.empty() ? nullptr : GetClass(name);
}

// Where the next header of a header line begins: before the next '!' or,
// when the rest holds none, before the next '.'; npos at the end.
size_t NextHeaderStart(const std::string& line, size_t start) {
  // The search begins one past start, so the header's own mark is not found again. In
  // ".Application!Form1:TMyForm:Init" start 0 gives 12, the '!', and start 12 gives npos. Because
  // '!' is preferred, ".A.B!C" splits into ".A.B" and "!C".
  const size_t bang = line.find('!', start + 1);
  if (bang != std::string::npos) return bang;
  return line.find('.', start + 1);
}

}  // namespace

// The line is adjusted before the flag is set, as the flag freezes it. With a header at index 10
// and an offset of 2, ScriptErrorLine becomes 12, and later failures leave it at 12.
void MarkScriptFailure(Integer lineOffset) {
  if (!ScriptLoadFailed) ScriptErrorLine += lineOffset;
  ScriptLoadFailed = true;
}

Integer FormTextLineOffset(const std::string& message) {
  const size_t at = message.find("line ");
  if (at == std::string::npos) return 0;
  const char* digits = message.c_str() + at + 5;
  char* end = nullptr;
  const long number = std::strtol(digits, &end, 10);
  // The upper bound keeps the cast to Integer in range where long is wider; the lower one rejects
  // zero and negative numbers.
  if (end == digits || number < 1 || number > 0x7FFFFFFF) return 0;  // unreadable: line 1
  return static_cast<Integer>(number - 1);
}

// ---- Reading component data -----------------------------------------------------------------

TMethod TQELReader::FindMethodInstance(TComponent* root, const std::string& methodName,
                                       const TMethodTypeInfo* eventType) {
  // The name is held under the root being read, and the event receives a placeholder.
  // CompileItemCode must therefore run after every read with bindEvents set, even when the
  // component has no code of its own.
  IClsRoot* scriptRoot = ScriptRoot();
  TObject* holder = scriptRoot ? scriptRoot->HoldMethodName(root, methodName) : nullptr;
  if (!holder) return TMethod{};
  // What the script engine's binding recognises as a held name: with the
  // event's type, a method that does nothing when fired before binding.
  if (eventType) return eventType->SinkMethod(holder);
  return TMethod{holder, root};
}

void ReadWithQELReader(TStream& stream, TComponent* root) {
  TQELReader reader(stream);
  reader.ReadRootComponent(root);
}

// ---- Descriptions and items -------------------------------------------------------------------

TQELScriptItem::TQELScriptItem(TCollection* collection) : TCollectionItem(collection) {}
TQELScriptItem::~TQELScriptItem() = default;

// Calling this creates the list, and HasPropertyLines then answers true. Code that only wants to
// know whether lines exist must ask HasPropertyLines first; the same holds for CodeLines.
TStrings* TQELScriptItem::PropertyLines() {
  if (!propertyLines_) propertyLines_.reset(Create<TStringList>());
  return propertyLines_.get();
}

TStrings* TQELScriptItem::CodeLines() {
  if (!codeLines_) codeLines_.reset(Create<TStringList>());
  return codeLines_.get();
}

void TQELScriptItem::FreePropertyLines() noexcept { propertyLines_.reset(); }
void TQELScriptItem::FreeCodeLines() noexcept { codeLines_.reset(); }

void TQELScriptItem::SetBinary(std::unique_ptr<TQELMemoryStream> binary) noexcept {
  binary_ = std::move(binary);
}

// Passing the item class makes the collection create TQELScriptItem objects, which the casts in
// Item and AddItem depend on.
TQELScriptDesc::TQELScriptDesc(TQELCustomScript* script)
    : TCollection(TQELScriptItem::StaticClass()), script_(script) {}

TQELScriptItem* TQELScriptDesc::LastItem() const {
  return Count() > 0 ? Item(Count() - 1) : nullptr;
}

// ---- The application object's base -------------------------------------------------------------

TQELCustomApp::TQELCustomApp(TComponent* owner) : TComponent(owner) {}
TQELCustomApp::~TQELCustomApp() = default;

TList* TQELCustomApp::ScriptObjects() {
  if (!scriptObjects_) scriptObjects_.reset(Create<TList>());
  return scriptObjects_.get();
}

// Compares addresses only and never touches the object, so it may be asked about a pointer whose
// object has already been freed. RunObjects depends on this.
bool TQELCustomApp::IsScriptObject(const TObject* object) const {
  return object && scriptObjects_ && scriptObjects_->IndexOf(const_cast<TObject*>(object)) >= 0;
}

void TQELCustomApp::AddScriptObject(TList* list, TComponent* component) {
  // The run list decides about duplicates: an object registered by an earlier run is still
  // appended to a new run's list, while ScriptObjects keeps a single entry for it.
  if (!list || !component || list->IndexOf(component) >= 0) return;
  list->Add(component);
  if (ScriptObjects()->IndexOf(component) < 0) ScriptObjects()->Add(component);
  // Leads to Notification with opRemove when the component is freed. That clears ScriptObjects but
  // not the run list, which may go on holding the stale pointer.
  component->FreeNotification(this);
}

TComponent* TQELCustomApp::DoRunScript(TComponent* component, const std::string&) {
  return component;
}

void TQELCustomApp::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == opRemove && scriptObjects_) scriptObjects_->Remove(component);
}

// ---- Scripts: parsing ------------------------------------------------------------------------

TQELCustomScript::TQELCustomScript(TQELCustomApp* app, TObject* source)
    : app_(app), source_(source) {}

void TQELCustomScript::AfterConstruction() {
  TObjList::AfterConstruction();
  // Cleared before parsing, so a second call finds nothing to do and the source is not referenced
  // after construction.
  TObject* source = std::exchange(source_, nullptr);
  if (!source) return;
  if (auto* field = ClassOrNil<TField>(source)) {
    // Text fields are tested before IsBlob, so a memo is parsed as script lines even if it also
    // counts as a blob.
    if (field->Is<TMemoField>() || field->Is<TStringField>()) {
      TStringList lines;
      lines.SetText(field->AsString());
      ParseLines(&lines);
    } else if (field->IsBlob()) {
      LoadBlob(field);
    }
  } else if (auto* lines = ClassOrNil<TStrings>(source)) {
    ParseLines(lines);
  }
}

// Component data kept in a blob: one description whose item reads it as it is.
void TQELCustomScript::LoadBlob(TField* field) {
  // The item gets neither name nor class, so the data is read into Execute's target or, without
  // one, into the owner. The description is added before loading and stays, without data, when
  // loading fails.
  auto* desc = Create<TQELScriptDesc>(this);
  Add(desc);
  TQELScriptItem* item = desc->AddItem();
  item->Header = ".";
  item->Line = ScriptSourceLine;
  auto binary = std::make_unique<TQELMemoryStream>();
  const std::string error = BlobToStream(field, binary.get());
  if (!error.empty()) {
    ReportFailure(LoadFailure, error);
    return;
  }
  // Form text kept in a blob is converted here; what the reader cannot take
  // is reported when the item is read.
  binary->Seek(0, soBeginning);
  // Binary data is kept as loaded; text is replaced by a new stream holding its converted form.
  // InstantiateItem rewinds before reading, so the position left here does not matter.
  if (TestStreamFormat(*binary) == TStreamFormat::Text) {
    try {
      const std::string data = ObjectTextToBinary(binary->Bytes());
      binary = std::make_unique<TQELMemoryStream>();
      binary->Write(data.data(), static_cast<Int64>(data.size()));
    } catch (const Exception& e) {
      ReportFailure(LoadFailure, e.Message(), FormTextLineOffset(e.Message()));
      return;
    }
  }
  item->SetBinary(std::move(binary));
}

void TQELCustomScript::ParseLines(TStrings* lines) {
  if (!lines) return;
  // A further call continues the last description, and state_ carries over too, so a block or
  // comment left open by one list goes on in the next.
  TQELScriptDesc* desc = Count() > 0 ? Descs(Count() - 1) : nullptr;
  for (int i = 0; i < lines->Count(); ++i) {
    ScriptSourceLine = i;
    ParseLine(desc, lines->Strings(i));
  }
}

void TQELCustomScript::ParseLine(TQELScriptDesc*& desc, const std::string& line) {
  switch (state_) {
    case ssScript: ParseScriptLine(desc, line); break;
    case ssCode: ParseCodeLine(desc, line); break;
    case ssComment: ParseCommentLine(desc, line); break;
  }
}

void TQELCustomScript::ParseScriptLine(TQELScriptDesc*& desc, const std::string& line) {
  const std::string text = Trim(line);
  const size_t brace = text.find('{');
  // Text on both sides of a comment counts: "Width = 5 { old } Height = 6" gives two property
  // lines. Without a closing brace the state stays ssComment, and the following lines are skipped
  // up to the one with '}'.
  if (brace != std::string::npos) {
    DescriptionLine(desc, text.substr(0, brace));
    state_ = ssComment;
    const size_t close = text.find('}', brace + 1);
    if (close != std::string::npos) {
      state_ = ssScript;
      DescriptionLine(desc, Trim(text.substr(close + 1)));
    }
    return;
  }
  if (!text.empty() && text[0] == ':') {
    // The state changes even when no component can take the block, so its lines are consumed as
    // code instead of being misread as properties.
    state_ = ssCode;
    TQELScriptItem* item = desc ? desc->LastItem() : nullptr;
    if (item)
      item->Kind = text.substr(1);
    else
      CodeWithoutDescription(text);
    return;
  }
  DescriptionLine(desc, text);
}

void TQELCustomScript::ParseCodeLine(TQELScriptDesc*& desc, const std::string& line) {
  const std::string text = Trim(line);
  TQELScriptItem* item = desc ? desc->LastItem() : nullptr;
  // Inside a block only a leading ':' is special; braces and "//" pass through to the compiler. A
  // code line must therefore not begin with ':' itself, since that would close the block.
  if (!text.empty() && text[0] == ':') {
    state_ = ssScript;
    // Only a block opened by a bare ':' or by "::" gets the closing "END."; one with another kind,
    // such as ":abc", is passed on exactly as written. An empty bare block still yields the single
    // line "END.".
    if (item && (item->Kind.empty() || item->Kind[0] == ':')) item->CodeLines()->Add("END.");
    return;
  }
  // A block before the first description was reported where it opened.
  if (item) item->CodeLines()->Add(text);
}

void TQELCustomScript::ParseCommentLine(TQELScriptDesc*& desc, const std::string& line) {
  const std::string text = Trim(line);
  const size_t close = text.find('}');
  if (close == std::string::npos) return;
  state_ = ssScript;
  DescriptionLine(desc, Trim(text.substr(close + 1)));
}

// A code block that no description precedes has no component to go to: it
// is dropped, and said so.
void TQELCustomScript::CodeWithoutDescription(const std::string& line) {
  ReportFailure(LoadFailure, "код вне описания компонента в строке " +
                                 std::to_string(ScriptSourceLine + 1) + ": " + line);
}

// Text outside code blocks and comments ends up here, and blank remains are dropped. A line is a
// header only if its first character is '!' or '.', so these marks inside a property value do no
// harm.
void TQELCustomScript::DescriptionLine(TQELScriptDesc*& desc, std::string line) {
  // "//" ends the line wherever it stands, inside a quoted value too: stored
  // scripts rely on it to switch properties off.
  const size_t comment = line.find("//");
  if (comment != std::string::npos) line.erase(comment);
  line = Trim(line);
  if (line.empty()) return;
  if (line[0] == '!' || line[0] == '.') {
    StartDescription(desc, line);
    return;
  }
  if (!desc) {
    // Lines before any header are one complete form text.
    StartDescription(desc, ".");
    desc->LastItem()->Raw = true;
  }
  // Lines belong to the last header of the header line: after ".Application!Form1:TMyForm" they go
  // to Form1. LastItem is not null here, because each description gets an item as soon as it is
  // made.
  desc->LastItem()->PropertyLines()->Add(line);
}

void TQELCustomScript::StartDescription(TQELScriptDesc*& desc, const std::string& line) {
  desc = Create<TQELScriptDesc>(this);
  Add(desc);
  // Runs at least once, so a bare "." also produces an item. All items of one header line share
  // its source line.
  for (size_t start = 0; start != std::string::npos;) {
    const size_t next = NextHeaderStart(line, start);
    const std::string header =
        line.substr(start, next == std::string::npos ? std::string::npos : next - start);
    TQELScriptItem* item = desc->AddItem();
    item->Line = ScriptSourceLine;
    ParseHeader(*item, header);
    start = next;
  }
}

// Classes are recognised by lookup, not by position. "Form1:TMyForm:Init" gives name, class and
// one param; "TMyForm:Init" gives class and param; "Form1:Init" gives name and param when Init is
// no registered class. The header must not be empty, as its first character is read unchecked.
void TQELCustomScript::ParseHeader(TQELScriptItem& item, const std::string& header) {
  item.Header = header;
  item.IsScriptObject = header[0] == '!';
  const std::string text = header.substr(1);
  const size_t colon = text.find(':');
  if (colon == std::string::npos) {
    const std::string name = Trim(text);
    if ((item.ComponentClass = StreamingClass(name)) == nullptr) item.Name = name;
    return;
  }
  const std::string first = Trim(text.substr(0, colon));
  const std::string rest = text.substr(colon + 1);
  if ((item.ComponentClass = StreamingClass(first)) != nullptr) {
    item.Params = SplitParams(rest);
    return;
  }
  item.Name = first;
  const size_t next = rest.find(':');
  if (next == std::string::npos) {
    if ((item.ComponentClass = StreamingClass(Trim(rest))) == nullptr) item.Params = SplitParams(rest);
    return;
  }
  if ((item.ComponentClass = StreamingClass(Trim(rest.substr(0, next)))) != nullptr)
    item.Params = SplitParams(rest.substr(next + 1));
  else
    item.Params = SplitParams(rest);
}

TComponent* TQELCustomScript::FindGlobalComponent(const std::string& name,
                                                  TClass componentClass, TComponent*) {
  if ((componentClass && componentClass->InheritsFrom(TApplication::StaticClass())) ||
      SameText(name, "Application"))
    return Application;
  if (app_ && componentClass && componentClass->InheritsFrom(TQELCustomApp::StaticClass()) &&
      SameText(name, app_->Name()))
    return app_;
  return nullptr;
}

// ---- Scripts: instantiation ----------------------------------------------------------------

TComponent* TQELCustomScript::Execute(TComponent* target, TComponent* owner) {
  // Filled by ExecuteDesc. The objects have to be run on the exception path too, since RunObjects
  // is also what frees them.
  TList runList;
  try {
    for (int i = 0; i < Count(); ++i) ExecuteDesc(*Descs(i), target, owner, runList);
  } catch (...) {
    RunObjects(runList);
    throw;
  }
  RunObjects(runList);
  return target;
}

void TQELCustomScript::ExecuteDesc(TQELScriptDesc& desc, TComponent* target, TComponent* owner,
                                   TList& runList) {
  // With a target, one component is carried through all headers, and a class in a header creates
  // nothing. Without a target, each header is resolved anew.
  TComponent* current = target;
  for (int i = 0; i < desc.Count(); ++i) {
    TQELScriptItem& item = *desc.Item(i);
    // Stops moving after the first failure, so the recorded line stays that of the first one.
    if (!ScriptLoadFailed) ScriptErrorLine = item.Line;
    if (!target) current = FindGlobalComponent(item.Name, item.ComponentClass, owner);
    if (item.ComponentClass && !current) {
      current = CreateItemComponent(item, owner);
      Register(item, current, runList);
    }
    for (const std::string& param : item.Params) {
      // Each named script may answer a different component; the next script, the property data and
      // the code then apply to that one.
      current = app_ ? app_->DoRunScript(current, param) : current;
      Register(item, current, runList);
    }
    // A header that yields no component applies its lines to the owner, so a bare "." without a
    // target configures the component it is executed under.
    if (TComponent* into = current ? current : owner) {
      InstantiateItem(item, into);
      Register(item, into, runList);
    } else {
      ReportFailure(CreateFailure, "нет компонента для заголовка \"" + item.Header + "\"");
    }
    if (current) {
      // Looks for a published event by name, so classes without it need no common base. The
      // handler receives the run list, not a component, as its sender.
      const TPropInfo* after = GetPropInfo(current, "AfterReadComponent");
      if (after && after->PropType() == &TNotifyEvent::TypeInfo()) {
        const TNotifyEvent handler(GetMethodProp(current, *after));
        if (handler) handler(&runList);
      }
    }
    // Makes headers nest: in ".Application!Form1:TMyForm" the form is created with Application as
    // its owner. The change is local to this description; the next one starts again from the owner
    // given to Execute.
    owner = current;
  }
}

// A new instance of the item's class; nil (and the failure reported) when
// it cannot be made. Without an owner the application object owns it, so
// nothing a script creates is left without an owner.
TComponent* TQELCustomScript::CreateItemComponent(TQELScriptItem& item, TComponent* owner) {
  if (!owner) owner = app_;
  TComponent* made = nullptr;
  try {
    made = CreateComponent(item.ComponentClass, owner);
    if (made->Is<TCustomFrame>()) made->SetInline(true);
    if (IClsRoot* root = ScriptRoot()) root->AddComponentFields(made);
    made->SetName(item.Name);
    if (!made->Owner() && owner) owner->InsertComponent(made);
    return made;
  } catch (const Exception& e) {
    // Reached when creating, adding fields or naming throws. made is still null if the creation
    // itself failed, and deleting null does nothing.
    delete made;
    ReportFailure(CreateFailure, e.Message());
    return nullptr;
  }
}

// The property lines as binary component data: raw lines are a form text
// of their own; others are wrapped so that they are read into the component
// at hand, whatever its class.
void TQELCustomScript::MakeBinary(TQELScriptItem& item) {
  // Without property lines, data already loaded from a blob stays in place.
  if (!item.HasPropertyLines()) return;
  std::string text = item.PropertyLines()->Text();
  if (!item.Raw) text = "INHERITED TCOMPONENT\r\n" + text + "\r\nEND";
  item.FreePropertyLines();
  try {
    const std::string data = ObjectTextToBinary(text);
    auto binary = std::make_unique<TQELMemoryStream>();
    binary->Write(data.data(), static_cast<Int64>(data.size()));
    item.SetBinary(std::move(binary));
  } catch (const Exception& e) {
    ReportFailure(LoadFailure, e.Message(), FormTextLineOffset(e.Message()));
  }
}

void TQELCustomScript::InstantiateItem(TQELScriptItem& item, TComponent* component) {
  MakeBinary(item);
  TQELMemoryStream* binary = item.Binary();
  if (binary) {
    // The data may carry a name of its own and rename the component while it is read, so the
    // header's name is remembered and put back after the compile.
    const std::string name = component->Name();
    try {
      binary->Seek(0, soBeginning);
      ReadWithQELReader(*binary, component);
    } catch (const Exception& e) {
      ReportFailure(ReadFailure, e.Message());
    }
    // Runs even after a failed read, so that handler names held before the failure are still bound
    // or reported.
    CompileItemCode(item, component, true);
    if (component->Name() != name) component->SetName(name);
  } else {
    CompileItemCode(item, component, false);
  }
  item.FreeCodeLines();
}

void TQELCustomScript::CompileItemCode(TQELScriptItem& item, TComponent* component,
                                       bool bindEvents) {
  IClsRoot* root = ScriptRoot();
  if (!root) return;
  TStrings* code = item.HasCodeLines() ? item.CodeLines() : nullptr;
  // Code may be null when events are to be bound: data without a code block can still name
  // handlers.
  if (!code && !bindEvents) return;
  std::string error;
  try {
    // The engine can fail in two ways, by an answered text or by an exception; both end in the
    // same report.
    error = root->CompileComponentScript(code, component, bindEvents, item.Kind);
  } catch (const Exception& e) {
    error = e.Message();
  }
  if (!error.empty()) ReportFailure(CompileFailure, error);
}

void TQELCustomScript::Register(TQELScriptItem& item, TComponent* component, TList& runList) {
  // Without an application object nothing is registered, and so nothing is run or freed by
  // RunObjects.
  if (item.IsScriptObject && component && app_) app_->AddScriptObject(&runList, component);
}

// Runs the registered objects in order: steps run, forms are shown. A form
// that stays open on its own (an MDI child, a modeless form) or a client
// form ends the run and keeps the objects; otherwise they are freed, the
// last first.
void TQELCustomScript::RunObjects(TList& runList) {
  // Asked again after each step that can free the object, and always before the pointer is used,
  // because the run list is not told about freed objects.
  auto registered = [this](TObject* object) { return app_ && app_->IsScriptObject(object); };
  bool ended = false;
  for (int i = 0; i < runList.Count() && !ended; ++i) {
    auto* object = static_cast<TObject*>(runList.Items(i));
    if (!registered(object)) continue;
    if (ScriptStepRunner) ScriptStepRunner(object);
    if (!registered(object)) continue;
    if (auto* form = ClassOrNil<TCustomForm>(object)) {
      if (form->FormStyle() == fsMDIChild) {
        ended = true;
      } else if (form->Tag() == ModelessFormTag) {
        form->Show();
        ended = true;
      } else {
        // Waits until the form is closed. The form may be gone by then, hence the new test before
        // its interface is queried.
        ShowModalForm(form);
      }
    }
    if (!ended && registered(object) && ObjHasIntf(object, IID_IXQELClientForm)) ended = true;
  }
  if (ended) return;
  while (runList.Count() > 0) {
    auto* object = static_cast<TObject*>(runList.Last());
    // The entry is removed before the delete, so the loop ends even if the object is already gone.
    // Freeing one object may free others it owns; those are no longer registered and are skipped.
    runList.Delete(runList.Count() - 1);
    if (registered(object)) delete object;
  }
}

// ---- Script texts from a data set -------------------------------------------------------------

TScriptDataSet::TScriptDataSet() : scripts_(Create<TObjectStringList>()) {
  // These settings must precede the first insertion: Find needs a sorted list, and the comparison
  // rule decides both the order and which names count as equal.
  scripts_->SetOwnsObjects(true);
  scripts_->SetCaseSensitive(false);
  scripts_->SetSorted(true);
}

TScriptDataSet::~TScriptDataSet() = default;

void TScriptDataSet::SetDataSet(TDataSet* dataSet) {
  if (dataSet_ == dataSet) return;
  dataSet_ = dataSet;
  // Linking is what makes Notification arrive when the data set is freed.
  if (dataSet_) CoLinkObjectTo(this, dataSet_);
}

void TScriptDataSet::LoadScripts() {
  // The open data set itself marks the cache as filled, so it is left open after loading. Closing
  // it makes the next lookup read all rows again.
  if (!dataSet_ || dataSet_->Active()) return;
  scripts_->Clear();
  dataSet_->Open();
  TField* rootId = dataSet_->FindField("ROOTID");
  TField* script = dataSet_->FindField("SCRIPT");
  if (!rootId || !script) return;
  for (dataSet_->First(); !dataSet_->Eof(); dataSet_->Next()) {
    const std::string name = rootId->AsString();
    int index = 0;
    if (scripts_->Find(name, index)) continue;  // the first row of a name is kept
    auto lines = std::unique_ptr<TStringList>(Create<TStringList>());
    lines->SetText(script->AsString());
    // The list owns its objects, so release hands the lines over to it.
    scripts_->AddObject(name, lines.release());
  }
}

// The lines belong to the cache, and a reload frees them, so callers must not keep the pointer.
// Scripts already cached are still found after the data set has been freed.
TStrings* TScriptDataSet::FindScript(const std::string& rootId) {
  LoadScripts();
  int index = 0;
  if (!scripts_->Find(rootId, index)) return nullptr;
  return static_cast<TStrings*>(scripts_->Objects(index));
}

std::string TScriptDataSet::GetScriptText(const std::string& rootId) {
  TStrings* lines = FindScript(rootId);
  return lines ? lines->Text() : std::string();
}

void TScriptDataSet::Notification(TComponent* component, TOperation operation) {
  TCoObject::Notification(component, operation);
  // Without this, LoadScripts would call Active on a freed data set.
  if (operation == opRemove && dataSet_ && component == dataSet_) dataSet_ = nullptr;
}

QEL_RTTI(TQELMemoryStream) {}
QEL_RTTI(TQELScriptItem) {}
QEL_RTTI(TQELScriptDesc) {}
QEL_RTTI(TQELCustomApp) {}
QEL_RTTI(TQELCustomScript) {}
QEL_RTTI(TScriptDataSet) {}

}  // namespace qel
