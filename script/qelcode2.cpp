/*
 * Compiles Pascal-like source in a single recursive-descent pass: tokens are pulled from the
 * stream and code is emitted into a TCodeItem as they are recognised, with no syntax tree in
 * between. Control runs from headings and declarations down through statements to expressions,
 * terms and factors, and the operands of an operator are emitted before the operator itself. The
 * methods share two tokens, the last one consumed (token_) and the last one looked at (peeked_),
 * and several take their first name from token_ instead of a parameter, so a Read added between
 * two calls changes what the second one compiles. Names are resolved while they are read, so an
 * item must exist before the text that uses it. Error is relied on not to return; code after it
 * assumes that the check passed.
 */
#include "script/qelcode2.h"

#include <cerrno>
#include <cstdlib>

#include "platform/classes/streams.h"
#include "script/qelcodec.h"

namespace qel {

namespace {

// Compile errors of the compiler that have no message identifier.
const char* const kProgramRequired = "PROGRAM keyword required";
const char* const kUnitRequired = "UNIT keyword required";
const char* const kClassNotFound = "Class Not Found";
const char* const kTypesOnlyInUnits = "Типы определяются только в модулях и программах";
// Ends in an open bracket because the caller appends the name and the closing one; kMethodDefined
// is completed the same way.
const char* const kPropertyDefined = "Такое свойство уже определено (";
const char* const kArrayProperty = "Свойства-массивы пока не поддерживаются";
const char* const kMethodDefined = "Такой метод уже определен (";
const char* const kNestingTooDeep = "Nesting too deep";
const char* const kMemberExpected = "Member declaration expected";

// A null object counts as no match, so the result of a failed lookup can be passed in without a
// separate test.
bool IsA(const TObject* object, TClass cls) {
  return object && object->InheritsFrom(cls);
}

// Digits as a 32-bit integer; text that does not fit gives 0 (the compiler
// reports no conversion error).
std::int32_t DigitsToInt(const std::string& digits) {
  // The limit is tested after every digit, so the 64-bit value never passes 21474836479 and cannot
  // overflow. "2147483647" is kept and "2147483648" gives 0.
  std::int64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
    if (value > INT32_MAX) return 0;
  }
  return static_cast<std::int32_t>(value);
}

// An integer literal keeps its value: a 32-bit integer when it fits there,
// else a 64-bit one. Text past 64 bits gives 0 (the compiler reports no
// conversion error).
Variant IntegerLiteral(const std::string& digits) {
  std::int64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return Variant(0);
    const int digit = c - '0';
    // Tested before the multiplication, since a signed overflow could not be detected afterwards.
    // After 922337203685477580 a final digit 7 still passes, while 8 lowers the bound to
    // 922337203685477579 and the result is 0.
    if (value > (INT64_MAX - digit) / 10) return Variant(0);
    value = value * 10 + digit;
  }
  // No lower bound is needed: a minus sign is a separate token, so the value here is never
  // negative. 2147483647 stays 32-bit and 2147483648 becomes 64-bit.
  if (value <= INT32_MAX) return Variant(static_cast<std::int32_t>(value));
  return Variant(value);
}

// "12.5" read with "." whatever the locale.
double DecimalToDouble(const std::string& text) {
  double whole = 0;
  std::size_t dot = text.find('.');
  // The text must contain a point, because its position is the loop bound. CompileFactor meets
  // this by joining digits, "." and digits.
  for (std::size_t i = 0; i < dot; ++i) whole = whole * 10 + (text[i] - '0');
  // The fraction digit by digit loses precision; read the whole text instead.
  char* end = nullptr;
  errno = 0;
  double value = std::strtod(text.c_str(), &end);
  return end && *end == '\0' ? value : whole;
}

}  // namespace

// ---- TPrimCompiler --------------------------------------------------------------------

TPrimCompiler::TNestingGuard::TNestingGuard(TPrimCompiler& compiler) : compiler_(compiler) {
  // CompileStatement, CompileFactor and CompileExpression each hold a guard and share this
  // counter, so deeply nested source ends in an error instead of exhausting the native stack. One
  // pair of parentheses uses up two levels, one for the factor and one for the expression inside
  // it.
  if (++compiler_.nesting_ > kMaxNesting) compiler_.Error(kNestingTooDeep);
}

// Returns a reference to token_, which the next Read overwrites; text needed for longer has to be
// copied first.
const TToken& TPrimCompiler::Read() {
  NextToken(token_);
  return token_;
}

// Fills peeked_ and leaves token_ alone. Callers depend on this: they look ahead and still find
// the last consumed name in token_.
const TToken& TPrimCompiler::Peek() {
  PeekToken(peeked_);
  return peeked_;
}

void TPrimCompiler::Expect(std::int32_t code, const char* message) {
  if (Read().Code != code) Error(message);
}

// The identifier also stays in token_ after the return. Callers that ignore the result do so
// because the method they call next takes the name from there.
std::string TPrimCompiler::ReadIdent(const char* message) {
  if (Read().Code != tkIdent) Error(message);
  return token_.Text;
}

std::string TPrimCompiler::Text(const char* pattern, const std::string& name) {
  std::string text(pattern);
  // Replaces the first "%s" only; a pattern without one is returned unchanged.
  std::size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, name);
  return text;
}

// A formula has no heading, declarations or Begin, so it goes straight to CompileStatementList,
// which handles one statement per call.
void TPrimCompiler::CompileFormula(TEntryItem* entry) {
  auto* code = Create<TCodeItem>(entry);
  code->SetFormula(true);
  CompileStatementList(code);
}

void TPrimCompiler::CompileBlock(TCodeItem* code) {
  if (Read().Code == rwEnd) return;  // declarations that ended at End: no main block
  if (token_.Code != rwBegin) Error(begin_expected);
  while (Peek().Code != rwEnd && peeked_.Code != tkEnd) CompileStatementList(code);
  // The loop above also stops at the end of the input, otherwise it would never finish on source
  // with a missing End; that case is then reported here.
  Expect(rwEnd, end_expected);
}

// Compiles one statement and its separator; the loop over a block is in the callers.
void TPrimCompiler::CompileStatementList(TCodeItem* code) {
  CompileStatement(code);
  // After placing a label CompileStatement returns with ":" as the last consumed token. "L: x :=
  // 1;" therefore takes two calls, one for "L:" and one for the assignment, and the first must not
  // ask for ";".
  const bool placedLabel = token_.Code == ':';
  const std::int32_t next = Peek().Code;
  // ";" is optional before End and Until; a label placement needs none.
  if (next == ';' || (!placedLabel && next != rwEnd && next != rwUntil))
    Expect(';', delimeter_expected);
}

// ---- TOperCompiler: programs, units, declarations ---------------------------------------

void TOperCompiler::Compile(TEntryItem* entry) {
  auto* code = Create<TCodeItem>(entry);
  CompileHeading(entry);
  CompileDeclarations(code);
  CompileBlock(code);
  Read();  // the final "." (not checked)
  // Possible only once the whole block is compiled, because a goto may refer to a label that is
  // placed further down.
  if (!code->LabelsResolved()) Error(linker_error);
}

// The heading is optional: with any other first token nothing is consumed and compilation goes on
// with the declarations. The entry must already carry a program or unit signature that matches the
// keyword, as none is created here.
void TOperCompiler::CompileHeading(TEntryItem* entry) {
  const std::int32_t next = Peek().Code;
  if (next != rwProgram && next != rwUnit) return;
  TCls* signature = entry->Cls();
  if (next == rwProgram && !IsA(signature, TProgramCls::StaticClass())) Error(kProgramRequired);
  if (next == rwUnit && !IsA(signature, TUnitCls::StaticClass())) Error(kUnitRequired);
  Read();
  std::string name = ReadIdent(progname_exp);
  entry->SetName(name);
  Expect(';', delimeter_expected);
}

// Runs until Begin or End and leaves that token unread, because CompileBlock decides by it whether
// there is a main block.
void TOperCompiler::CompileDeclarations(TCodeItem* code) {
  for (;;) {
    switch (Peek().Code) {
      case rwLabel:
        Read();
        // Labels have to be registered before the statements are compiled, since a statement
        // starting with an identifier is first checked against them. The Read after each name
        // takes "," or ";", and the loop condition and the test after it both look at that token.
        do {
          std::string name = ReadIdent(labname_exp);
          if (code->FindLabel(name)) Error(Text(label_already, name));
          code->AddNamedLabel(name);
          Read();
        } while (token_.Code == ',');
        if (token_.Code != ';') Error(delim_or_coma);
        break;
      case rwVar:
        Read();
        CompileItemSection(code->BuildFrameLayout(), TVarItem::StaticClass());
        break;
      case rwBegin:
      case rwEnd:
        return;
      case rwType: {
        // The kind of the entry decides whether types are allowed; a code item without an entry
        // leaves the signature null, which fails both tests.
        TEntryItem* entry = code->EntryItem();
        TCls* signature = entry ? entry->Cls() : nullptr;
        if (!IsA(signature, TProgramCls::StaticClass()) && !IsA(signature, TUnitCls::StaticClass()))
          Error(kTypesOnlyInUnits);
        Read();
        while (Peek().Code == tkIdent) CompileTypeDecl(code);
        break;
      }
      case rwUses:
        Read();
        // The unit names are stepped over; nothing is looked up or loaded for them here.
        do {
          ReadIdent(id_expected);
          Read();
        } while (token_.Code == ',');
        break;
      case rwInterface:
      case rwImplementation:
        Read();
        break;
      case rwProcedure:
      case rwFunction: {
        // The keyword must be compared before ReadIdent replaces token_. The name then stays there
        // for CompileRoutine.
        bool isFunction = Read().Code == rwFunction;
        ReadIdent(id_expected);
        CompileRoutine(code, isFunction);
        break;
      }
      default:
        Error(err_declpart);
    }
  }
}

// Handles groups such as "a: Integer; b, c: String;" until a reserved word follows. At least one
// group is required, so a Var with nothing after it is an error.
void TOperCompiler::CompileItemSection(TComp* owner, TClass itemClass) {
  do {
    CompileNameList(owner, itemClass);
    Expect(';', delimeter_expected);
  } while (!Peek().IsReserved());
}

// Returns the index of the first item it added, so that a caller can go over just the new ones, as
// CompileParamSection does to set flags.
int TOperCompiler::CompileNameList(TComp* owner, TClass itemClass) {
  const int first = owner->ComponentCount();
  for (;;) {
    std::string name = ReadIdent(id_expected);
    TCompItem* existing = nullptr;
    // A name clashes only with an item of the same class in this owner; an item of another kind
    // does not stop the declaration.
    if (owner->FindOwnItem(name, existing) && IsA(existing, itemClass))
      Error(Text(item_already, name));
    NewItem(itemClass, owner, name);
    const std::int32_t next = Peek().Code;
    if (next == ',') {
      Read();
      continue;
    }
    if (next == ':') break;
    Error(bad_itemblock);
  }
  Read();  // ":"
  std::string typeName = Read().ValueText();
  // The type comes after the names, so the items are created without one and get it here. For "a,
  // b: Integer" both are given the class name Integer; only the name is stored, so the type is not
  // looked up at this point.
  for (int i = first; i < owner->ComponentCount(); ++i) {
    TComponent* item = owner->Components(i);
    if (IsA(item, TCompItem::StaticClass())) static_cast<TCompItem*>(item)->SetClsName(typeName);
  }
  return first;
}

void TOperCompiler::CompileTypeDecl(TCodeItem*) {
  std::string name = ReadIdent(id_expected);
  if (Read().Code != '=') Error(Text(err_decl, name));
  Expect(rwClass, only_class);
  CompileClassBody(name);
}

TCls* TOperCompiler::CompileClassHeading(const std::string& name) {
  std::string parentName = "TObject";
  if (Peek().Code == '(') {
    Read();
    parentName = ReadIdent(need_par);
    Expect(')', need_clbr);
  }
  // Checked after the parent has been read, because its tokens must be consumed either way. A
  // class that already exists is returned as it is: the members that follow are added to it, and
  // the parent named here is ignored.
  TCls* existing = FindCls(name);
  if (IsA(existing, TInstanceCls::StaticClass())) return existing;
  // A class whose parent is unknown goes under the root class: a class with
  // no owner would never be freed.
  TCls* parent = FindCls(parentName);
  auto* cls = Create<TInstanceCls>(parent ? parent : RootCls());
  cls->SetName(name);
  return cls;
}

void TOperCompiler::CompileClassBody(const std::string& name) {
  TCls* cls = CompileClassHeading(name);
  for (;;) {
    switch (Peek().Code) {
      // A body may end without End, as in "T = class;" or "T = class(TBase);".
      case ';':
        Read();
        return;
      case rwEnd:
        Read();
        Expect(';', delimeter_expected);
        return;
      // Visibility words are consumed and have no effect on the members after them.
      case rwPrivate:
      case rwPublic:
      case rwProtected:
      case rwPublished:
        Read();
        break;
      default:
        // False means that no token was consumed. Without the error the loop would look at the
        // same token forever.
        if (!CompileClassMembers(cls)) Error(kMemberExpected);
    }
  }
}

bool TOperCompiler::CompileClassMembers(TCls* cls) {
  bool compiled = false;
  for (;;) {
    switch (Peek().Code) {
      case tkIdent:
        CompileItemSection(cls, TFieldItem::StaticClass());
        break;
      case rwProcedure:
      case rwFunction: {
        bool isFunction = Read().Code == rwFunction;
        ReadIdent(id_expected);
        // Creates the entry without a body. When the implementation is compiled later,
        // FindOrAddEntry finds this same entry and returns it.
        TEntryItem* entry = FindOrAddEntry(cls);
        CompileRoutineHeading(entry, isFunction);
        break;
      }
      case rwProperty:
        CompileProperty(cls);
        break;
      default:
        return compiled;
    }
    compiled = true;
  }
}

void TOperCompiler::CompileProperty(TCls* cls) {
  Read();  // property
  std::string name = ReadIdent(id_expected);
  if (TCompItem* found = cls->ItemByName(name)) {
    // "property Name;" for a property that belongs to another class is accepted and creates
    // nothing. Only ";" may follow; a property of this class itself, or any other item with that
    // name, is an error.
    if (IsA(found, TPropItem::StaticClass()) && found->Owner() != cls) {
      Expect(';', delimeter_expected);  // an inherited property published again
      return;
    }
    Error(kPropertyDefined + name + ")");
  }
  auto* prop = Create<TPropItem>(cls);
  prop->SetName(name);
  if (Read().Code == '[') Error(kArrayProperty);
  if (token_.Code != ':') Error(p2_exp);
  prop->SetClsName(ReadIdent(id_expected));
  if (Peek().Code == rwRead) {
    Read();
    std::string getter = ReadIdent(id_expected);
    // Looked up at once, so the field or function has to be declared before the property that
    // reads it.
    TCompItem* item = cls->ItemByName(getter);
    std::string notFound = "Field or Function not found for property (" + name + ")";
    if (!item) Error(notFound);
    if (IsA(item, TConstItem::StaticClass())) {
      // The property is bound to the item object, not to its name. Reading it goes straight to the
      // handler of the constant or field, or to a call of the function.
      prop->OnGetValueCall = EventOf<&TConstItem::GetValueHandler>(static_cast<TConstItem*>(item));
    } else if (IsA(item, TEntryItem::StaticClass()) &&
               IsA(item->Cls(), TFunctionCls::StaticClass())) {
      prop->OnGetValueCall = EventOf<&TEntryItem::Call>(static_cast<TEntryItem*>(item));
    } else {
      Error(notFound);
    }
  }
  // Read and Write are both optional, but Write is looked for second, so a Read placed after it
  // runs into the check for ";" below.
  if (Peek().Code == rwWrite) {
    Read();
    std::string setter = ReadIdent(id_expected);
    TCompItem* item = cls->ItemByName(setter);
    if (!item) Error("Field or Procedure not found for property (" + name + ")");
    // Stricter than the getter, which accepts any TConstItem: an item that is not a TValueItem can
    // be read through a property but not written.
    if (IsA(item, TValueItem::StaticClass())) {
      prop->OnSetValueCall = EventOf<&TValueItem::SetValueHandler>(static_cast<TValueItem*>(item));
    } else if (IsA(item, TEntryItem::StaticClass()) &&
               IsA(item->Cls(), TProcedureCls::StaticClass())) {
      prop->OnSetValueCall = EventOf<&TEntryItem::Call>(static_cast<TEntryItem*>(item));
    } else {
      Error("Procedure not found for property (" + name + ")");
    }
  }
  Expect(';', delimeter_expected);
}

void TOperCompiler::CompileRoutine(TCodeItem*, bool isFunction) {
  // A name without a class goes into the root class. The enclosing code item is not used, so a
  // routine declared inside another one lands there as well.
  TCls* cls = RootCls();
  if (Peek().Code == '.') {
    // Class.Method: the class of that name, else the class being compiled
    // as "T" (the code of a component).
    cls = FindCls(token_.Text);
    if (!cls) cls = FindCls("T");
    Read();
    // Replaces the class name in token_ with the method name, which FindOrAddEntry reads from
    // there.
    ReadIdent(id_expected);
  }
  if (!cls) Error(kClassNotFound);
  TEntryItem* entry = FindOrAddEntry(cls);
  CompileRoutineHeading(entry, isFunction);
  CompileRoutineBody(entry);
}

TEntryItem* TOperCompiler::FindOrAddEntry(TCls* cls) {
  // The name comes from token_, so nothing may be read between the routine's name and this call.
  const std::string name = token_.Text;
  TCompItem* own = nullptr;
  if (!cls->FindOwnItem(name, own)) {
    auto* entry = Create<TEntryItem>(cls);
    entry->SetName(name);
    return entry;
  }
  // Declared in a class body and implemented now.
  if (IsA(own, TEntryItem::StaticClass()) && !static_cast<TEntryItem*>(own)->HasCallHandler())
    return static_cast<TEntryItem*>(own);
  // Reached when the name belongs to an item of another kind or to an entry that already has a
  // call handler. Nothing is returned because Error does not come back.
  Error(kMethodDefined + name + ")");
}

TEntryCls* TOperCompiler::CompileRoutineHeading(TEntryItem* entry, bool isFunction) {
  TEntryCls* signature = isFunction ? static_cast<TEntryCls*>(Create<TFunctionCls>(entry))
                                    : static_cast<TEntryCls*>(Create<TProcedureCls>(entry));
  // Each heading gets a signature of its own, so a method declared in a class and implemented
  // later has two. The newer one takes the older as its parent, and a function cannot be
  // implemented as a procedure or the reverse.
  if (TEntryCls* old = entry->SignatureCls()) {
    if (IsA(old, TFunctionCls::StaticClass()) != isFunction)
      Error("Bad entry <" + entry->Name() + "> definition");
    signature->SetClsParent(old);
  } else {
    signature->SetClsParent(FindCls(isFunction ? "TFunctionCls" : "TProcedureCls"));
  }
  entry->SetCls(signature);
  // The pointer text in the name keeps the signatures apart: the declaration and the
  // implementation of one method are registered with the same master and would otherwise have the
  // same name.
  if (TComp* master = entry->Master())
    master->AddNamedItem(entry->Name() + "_" + ClsPtrToStr(signature), signature);
  if (Peek().Code == '(') CompileParamList(signature);
  if (isFunction) {
    if (Read().Code != ':') Error(p2_exp);
    static_cast<TFunctionCls*>(signature)->SetResultClsName(ReadIdent(id_expected));
  }
  Expect(';', delimeter_expected);
  SkipDirective();
  return signature;
}

void TOperCompiler::CompileParamList(TEntryCls* signature) {
  Read();  // "("
  for (;;) {
    switch (Peek().Code) {
      case ')':
        Read();
        return;
      case tkIdent:
        CompileParamSection(signature, false);
        break;
      case rwVar:
        Read();
        CompileParamSection(signature, true);
        break;
      // Const parameters are compiled just like plain value parameters; the word leaves no trace
      // in the signature.
      case rwConst:
        Read();
        CompileParamSection(signature, false);
        break;
      default:
        Error(bad_methparam);
    }
  }
}

void TOperCompiler::CompileParamSection(TEntryCls* signature, bool isVar) {
  int first = CompileNameList(signature, TParamItem::StaticClass());
  // Starts at the first item of this section, so that the flags of earlier ones stay as they are.
  // In "(a: T; var b, c: T)" the second call marks b and c and leaves a alone.
  for (int i = first; i < signature->ComponentCount(); ++i) {
    TComponent* item = signature->Components(i);
    if (IsA(item, TParamItem::StaticClass()))
      static_cast<TParamItem*>(item)->SetFlags(isVar ? pfItemVar : 0);
  }
  // The ";" separates sections. After the last one ")" is left unread, as CompileParamList ends
  // its loop on it.
  if (Peek().Code != ')') Expect(';', delimeter_expected);
}

// Accepts at most one directive after a heading and drops it together with its ";".
void TOperCompiler::SkipDirective() {
  switch (Peek().Code) {
    case rwVirtual:
    case rwOverride:
    case rwDynamic:
    case rwAbstract:
    case rwStdcall:
      Read();
      Expect(';', delimeter_expected);
      break;
    default:
      break;
  }
}

void TOperCompiler::CompileRoutineBody(TEntryItem* entry) {
  // A forward declaration stops here with its signature in place and no code item.
  if (Peek().Code == rwForward) {
    Read();
    Expect(';', delimeter_expected);
    return;
  }
  auto* code = Create<TCodeItem>(entry);
  CompileDeclarations(code);
  CompileBlock(code);
  Expect(';', delimeter_expected);
  // Each routine has its own code item, so its labels are checked on their own, again after the
  // body because of forward jumps.
  if (!code->LabelsResolved()) Error(linker_error);
}

// ---- TOperCompiler: statements --------------------------------------------------------------

void TOperCompiler::CompileStatement(TCodeItem* code) {
  TNestingGuard guard(*this);
  switch (Peek().Code) {
    case tkIdent: {
      Read();
      // Labels come before all other names, so a label hides a variable with the same name at the
      // start of a statement.
      if (TLabelItem* label = code->FindLabel(token_.Text)) {
        Expect(':', p2_exp);
        label->MarkHere();
        return;
      }
      CompileIdentStatement(code, code->BuildFrameLayout());
      return;
    }
    case rwGoto: {
      Read();
      std::string name = ReadIdent(labname_exp);
      TLabelItem* label = code->FindLabel(name);
      if (!label) Error(Text(lab_notdef, name));
      // The label may still be unplaced when the jump is emitted. Marking it as referenced is what
      // lets the check at the end of the routine notice a label that never got a position.
      label->MarkReferenced();
      code->EmitGoto(label);
      return;
    }
    case rwBegin:
      CompileBlock(code);
      return;
    case rwIf:
      CompileIf(code);
      return;
    case rwWhile:
      CompileWhile(code);
      return;
    case rwRepeat:
      CompileRepeat(code);
      return;
    case rwFor:
      CompileFor(code);
      return;
    case rwInherited:
      Read();
      ReadIdent(id_expected);
      CompileIdentStatement(code, InheritedScope(code));
      return;
    default:
      Error(Text(unkn_id, peeked_.ValueText()));
  }
}

// Names after Inherited are searched from the master of the current entry and not from the local
// frame, so local variables are passed over. Without an entry or a master the root class is used.
TComp* TOperCompiler::InheritedScope(TCodeItem* code) {
  TEntryItem* entry = code->EntryItem();
  TComp* scope = entry ? entry->Master() : nullptr;
  return scope ? scope : RootCls();
}

void TOperCompiler::CompileIf(TCodeItem* code) {
  Read();
  // The label exists before its position is known, because EmitIf needs a target; it jumps there
  // when the condition is false. The emitted order is condition, conditional jump, then-part, goto
  // done, else-part.
  TLabelItem* otherwise = code->NewLabel();
  otherwise->MarkReferenced();
  CompileExpression(code);
  code->EmitIf(otherwise);
  Expect(rwThen, then_exp);
  CompileStatement(code);
  const std::int32_t next = Peek().Code;
  // Without an else-part the false jump lands right behind the then-part. In nested ifs the inner
  // one sees Else first and takes it, so "if a then if b then c else d" runs d when a is true and
  // b is false.
  if (next == ';' || next == rwEnd) {
    otherwise->MarkHere();
    return;
  }
  Expect(rwElse, else_exp);
  TLabelItem* done = code->NewLabel();
  done->MarkReferenced();
  // Must be emitted before the else-part's label is placed, or the then-part would run on into the
  // else-part.
  code->EmitGoto(done);
  otherwise->MarkHere();
  CompileStatement(code);
  done->MarkHere();
}

void TOperCompiler::CompileWhile(TCodeItem* code) {
  Read();
  TLabelItem* top = code->NewLabel();
  top->MarkReferenced();
  // Placed ahead of the condition, so that the jump back at the end evaluates it again on every
  // pass.
  top->MarkHere();
  TLabelItem* done = code->NewLabel();
  done->MarkReferenced();
  CompileExpression(code);
  code->EmitIf(done);
  Expect(rwDo, do_exp);
  CompileStatement(code);
  code->EmitGoto(top);
  done->MarkHere();
}

void TOperCompiler::CompileRepeat(TCodeItem* code) {
  Read();
  TLabelItem* top = code->NewLabel();
  top->MarkReferenced();
  top->MarkHere();
  while (Peek().Code != rwUntil && peeked_.Code != tkEnd) CompileStatementList(code);
  Expect(rwUntil, until_exp);
  CompileExpression(code);
  code->EmitIf(top);  // repeats while the condition is false
}

void TOperCompiler::CompileFor(TCodeItem* code) {
  Read();
  std::string name = ReadIdent(varname_exp);
  TCompItem* item = nullptr;
  // The loop variable must be a TVarItem of the routine's own frame; parameters and class members
  // are refused.
  if (!code->BuildFrameLayout()->FindOwnItem(name, item)) Error(Text(var_notdef, name));
  if (!IsA(item, TVarItem::StaticClass())) Error(Text(var_notsimple, name));
  auto* variable = static_cast<TVarItem*>(item);
  Expect(':', p2_exp);
  Expect('=', eq_exp);
  CompileExpression(code);
  code->EmitSetVar(variable);
  // Kept in a local because the comparison can be emitted only after both operands, by which time
  // token_ has moved on. A word other than To or DownTo is therefore reported after the limit and
  // Do.
  const std::int32_t direction = Read().Code;
  TLabelItem* top = code->NewLabel();
  TLabelItem* done = code->NewLabel();
  top->MarkReferenced();
  done->MarkReferenced();
  top->MarkHere();
  // The limit is evaluated again before every iteration.
  code->EmitGetVar(variable);
  CompileExpression(code);
  Expect(rwDo, do_exp);
  if (direction == rwTo) code->EmitTwo(TOperator::LessEqual);
  else if (direction == rwDownTo) code->EmitTwo(TOperator::GreaterEqual);
  else Error(down_to_exp);
  // Leaves the loop when the comparison is false. "for i := 1 to 3" runs for 1, 2 and 3 and ends
  // with i at 4; "for i := 5 to 3" never runs its body.
  code->EmitIf(done);
  CompileStatement(code);
  code->EmitGetVar(variable);
  code->EmitOne(direction == rwTo ? TOperator::Inc : TOperator::Dec);
  code->EmitSetVar(variable);
  code->EmitGoto(top);
  done->MarkHere();
}

// ---- TOperCompiler: terms and factors ----------------------------------------------------------

void TOperCompiler::CompileTerm(TCodeItem* code) {
  CompileFactor(code);
  // Operators of one level are applied from left to right: "a / b * c" emits a, b, divide, c,
  // multiply. And is on this level too, so "x = 1 and y" compares x with "1 and y".
  for (;;) {
    TOperator op;
    switch (Peek().Code) {
      case '*': op = TOperator::Multiply; break;
      case '/': op = TOperator::Divide; break;
      case rwAnd: op = TOperator::And; break;
      case rwShl: op = TOperator::ShiftLeft; break;
      case rwShr: op = TOperator::ShiftRight; break;
      case rwDiv: op = TOperator::IntDivide; break;
      case rwMod: op = TOperator::Modulus; break;
      default: return;
    }
    Read();
    CompileFactor(code);
    code->EmitTwo(op);
  }
}

void TOperCompiler::CompileFactor(TCodeItem* code) {
  TNestingGuard guard(*this);
  switch (Read().Code) {
    case '#': {
      if (Read().Code != tkNumber) Error(bad_charconst);
      // Gives a string of one character, keeping the low 8 bits of the number: #65 and #321 both
      // give the character 65.
      code->EmitValue(Variant(std::string(1, static_cast<char>(DigitsToInt(token_.Text) & 0xFF))));
      return;
    }
    case '$':
      // The tokenizer may deliver the digits as a plain number, as in $10, or as a hex number;
      // both are read as hexadecimal, so $10 is 16.
      if (Read().Code != tkNumber && token_.Code != tkHexNumber) Error(bad_hex);
      code->EmitValue(Variant(HexToInt(token_.Text)));
      return;
    case tkHexNumber:
      code->EmitValue(Variant(HexToInt(token_.Text)));
      return;
    case '(':
      CompileExpression(code);
      Expect(')', need_clbr);
      return;
    case '+':
      CompileFactor(code);
      return;
    case '-':
      // The sign covers just the next factor: "-a * b" negates a before multiplying. Not works the
      // same way, so "not a = b" compares "not a" with b.
      CompileFactor(code);
      code->EmitOne(TOperator::Negate);
      return;
    case rwNot:
      CompileFactor(code);
      code->EmitOne(TOperator::Not);
      return;
    case '[': {
      int count = 0;
      while (Peek().Code != ']' && peeked_.Code != tkEnd) {
        if (count > 0) Expect(',', comma_expected);
        CompileExpression(code);
        ++count;
      }
      // The elements are already on the stack in source order, and the count tells how many belong
      // to the array: 3 for "[1, 2, 3]" and 0 for "[]".
      code->EmitArray(count);
      Expect(']', need_clsqbr);
      return;
    }
    case tkIdent:
      CompileIdentFactor(code, code->BuildFrameLayout());
      return;
    case tkString:
      CompileStringConst(code);
      return;
    case tkNumber: {
      // Copied because reading the point and the fraction replaces token_; "12.5" arrives as three
      // tokens.
      std::string digits = token_.Text;
      if (Peek().Code == '.') {
        Read();
        if (Read().Code != tkNumber) Error(bad_realconst);
        code->EmitValue(Variant(DecimalToDouble(digits + "." + token_.Text)));
      } else {
        code->EmitValue(IntegerLiteral(digits));
      }
      return;
    }
    case rwTrue:
      code->EmitValue(Variant(true));
      return;
    case rwFalse:
      code->EmitValue(Variant(false));
      return;
    case rwNil:
      code->EmitValue(Variant(0));
      return;
    case rwInherited:
      ReadIdent(id_expected);
      CompileIdentFactor(code, InheritedScope(code));
      return;
    default:
      return;  // consumed, nothing pushed
  }
}

// Joins the pieces that follow a quoted string into one constant: 'a'#13#10'b' becomes a single
// text of four characters. The first piece is taken from token_.
void TOperCompiler::CompileStringConst(TCodeItem* code) {
  std::string text = token_.Text;
  for (;;) {
    const std::int32_t next = Peek().Code;
    if (next == '#') {
      Read();
      if (Read().Code != tkNumber) Error(bad_charconst);
      text += static_cast<char>(DigitsToInt(token_.Text) & 0xFF);
    } else if (next == tkString) {
      text += Read().Text;
    } else {
      break;
    }
  }
  code->EmitValue(Variant(std::move(text)));
}

// ---- TExprCompiler ------------------------------------------------------------------------------

void TExprCompiler::CompileExpression(TCodeItem* code) {
  TNestingGuard guard(*this);
  CompileSimpleExpression(code);
  TOperator op;
  switch (Peek().Code) {
    case '<':
      Read();
      // The operators "<=", "<>" and ">=" arrive as two tokens, so the second character is looked
      // at before the operator is chosen.
      if (Peek().Code == '=') {
        Read();
        op = TOperator::LessEqual;
      } else if (peeked_.Code == '>') {
        Read();
        op = TOperator::NotEqual;
      } else {
        op = TOperator::Less;
      }
      break;
    case '=':
      Read();
      op = TOperator::Equal;
      break;
    case '>':
      Read();
      if (Peek().Code == '=') {
        Read();
        op = TOperator::GreaterEqual;
      } else {
        op = TOperator::Greater;
      }
      break;
    default:
      return;
  }
  // One relational operator: a second one is not part of the expression.
  CompileSimpleExpression(code);
  code->EmitTwo(op);
}

// The level between comparison and CompileTerm: "1 + 2 * 3" emits 1, 2, 3, multiply, add, because
// the right operand is a whole term. Or and Xor are on the level of "+".
void TExprCompiler::CompileSimpleExpression(TCodeItem* code) {
  CompileTerm(code);
  for (;;) {
    TOperator op;
    switch (Peek().Code) {
      case '+': op = TOperator::Add; break;
      case '-': op = TOperator::Subtract; break;
      case rwOr: op = TOperator::Or; break;
      case rwXor: op = TOperator::Xor; break;
      default: return;
    }
    Read();
    CompileTerm(code);
    code->EmitTwo(op);
  }
}

// ---- TCodeCompiler ----------------------------------------------------------------------------------

TCompItem* TCodeCompiler::ResolveDesignator(TCodeItem* code, TComp* scope) {
  // Remembered because scope moves to a class after each point, while var arguments must still be
  // looked up where the statement began.
  const TComp* start = scope;
  bool firstName = true;
  for (;;) {
    const std::string name = token_.Text;
    TCompItem* item = nullptr;
    if (!scope->FindItem(name, item) && scope->Master()) scope->Master()->FindItem(name, item);
    if (!item) Error(name + "\n not found");
    // An instance for what follows: members run on the current instance.
    // Variables, parameters and constants need none (a constant would leave
    // the instance on the stack for good).
    if (firstName && !IsA(item, TVarItem::StaticClass()) && !IsA(item, TParamItem::StaticClass()) &&
        !IsA(item, TReservedConstItem::StaticClass()))
      code->EmitSelf();
    if (IsA(item, TEntryItem::StaticClass()))
      CompileArguments(code, static_cast<TEntryItem*>(item)->SignatureCls(),
                       const_cast<TComp*>(start));
    else if (IsA(item, TConstArrayItem::StaticClass()))
      CompileIndexList(code, static_cast<TConstArrayItem*>(item));
    if (Peek().Code != '.') return item;
    TCls* cls = nullptr;
    // Two separate conditions: the item must give a value, and the class of that value must be
    // known, since the next name is searched in it.
    if (!EmitDesignatorValue(code, item, cls) || !cls)
      Error(item->Name() + " before . must be const, function or array");
    Read();  // "."
    ReadIdent(id_expected);
    scope = cls;
    // Later names work on the value just emitted, so no further instance is pushed for them.
    firstName = false;
  }
}

// False means that the item has no value to read, for example a procedure. With true, cls can
// still be null when the class is unknown; that matters before a point but not for a plain factor.
bool TCodeCompiler::EmitDesignatorValue(TCodeItem* code, TCompItem* item, TCls*& cls) {
  cls = nullptr;
  if (IsA(item, TConstItem::StaticClass())) {
    code->EmitGet(item);
    cls = item->Cls();
    return true;
  }
  if (IsA(item, TEntryItem::StaticClass())) {
    TCls* signature = item->Cls();
    if (!IsA(signature, TFunctionCls::StaticClass())) return false;
    code->EmitCall(static_cast<TEntryItem*>(item));
    cls = static_cast<TFunctionCls*>(signature)->ResultCls();
    return true;
  }
  if (IsA(item, TConstArrayItem::StaticClass())) {
    code->EmitGetArray(static_cast<TConstArrayItem*>(item));
    cls = item->Cls();
    return true;
  }
  return false;
}

void TCodeCompiler::CompileIdentFactor(TCodeItem* code, TComp* scope) {
  TCompItem* item = ResolveDesignator(code, scope);
  TCls* cls = nullptr;
  if (!EmitDesignatorValue(code, item, cls))
    Error(item->Name() + " must be const, function or array");
}

void TCodeCompiler::CompileIdentStatement(TCodeItem* code, TComp* scope) {
  code->Code()->NextStatement();
  TCompItem* item = ResolveDesignator(code, scope);
  if (Peek().Code == ':') {
    Read();
    if (Read().Code != '=') Error(":= expected");
    // Compiled after the designator, so the instance and any indexes are emitted before the value
    // that EmitSet or EmitSetArray stores.
    CompileExpression(code);
    if (IsA(item, TValueItem::StaticClass())) code->EmitSet(item);
    else if (IsA(item, TArrayItem::StaticClass())) code->EmitSetArray(static_cast<TArrayItem*>(item));
    else Error(item->Name() + " must be value or array");
    return;
  }
  if (!IsA(item, TEntryItem::StaticClass())) Error(item->Name() + " must be procedure or function");
  code->EmitCall(static_cast<TEntryItem*>(item));
  code->EmitPop();  // the result of a call statement is dropped
}

void TCodeCompiler::CompileArguments(TCodeItem* code, TEntryCls* signature, TComp* scope) {
  // A null signature and one without parameters are treated alike: nothing is read. With
  // parameters the brackets and every argument are required.
  const int count = signature ? signature->ParamCount() : 0;
  if (count <= 0) return;  // called without parentheses
  Expect('(', need_opbr);
  for (int i = 0; i < count; ++i) {
    if (i > 0) Expect(',', comma_expected);
    TParamItem* param = signature->Param(i);
    if (param && param->IsVar()) CompileVarArgument(code, scope);
    else CompileExpression(code);
  }
  Expect(')', need_clbr);
}

void TCodeCompiler::CompileVarArgument(TCodeItem* code, TComp* scope) {
  // A var argument is one bare name. After "a.b" or "a[1]" the caller meets the point or bracket
  // where it expects "," or ")" and reports an error.
  std::string name = ReadIdent(id_expected);
  TCompItem* item = nullptr;
  if (!scope->FindItem(name, item) && scope->Master()) scope->Master()->FindItem(name, item);
  // Only a variable or a parameter of the calling routine can be read and
  // written back through the call's argument frame.
  if (!IsA(item, TVarItem::StaticClass()) && !IsA(item, TParamItem::StaticClass()))
    Error(Text(var_notdef, name));
  // Passes the item itself, not its current value, which is what the callee needs to write back to
  // it.
  code->EmitValue(ObjToVar(item));
}

void TCodeCompiler::CompileIndexList(TCodeItem* code, TConstArrayItem* item) {
  // All dimensions are given in one pair of brackets and their number must match: with two, "m[1,
  // 2]" is accepted and "m[1][2]" is not. An item without dimensions is used with no brackets.
  const int count = item->DimCount();
  if (count <= 0) return;
  Expect('[', need_opsqbr);
  for (int i = 0; i < count; ++i) {
    if (i > 0) Expect(',', comma_expected);
    CompileExpression(code);
  }
  Expect(']', need_clsqbr);
}

// The caller owns the new compiler. The initializer below stores this function's address in
// CompilerClass, so the signature has to stay the one that variable expects.
std::unique_ptr<TClsCompiler> NewCodeCompiler(TStream& stream) {
  return std::make_unique<TCodeCompiler>(stream);
}

namespace {
// The compiler the host uses from start-up on.
[[maybe_unused]] const bool compilerInstalled = (CompilerClass = &NewCodeCompiler, true);
}  // namespace

}  // namespace qel
