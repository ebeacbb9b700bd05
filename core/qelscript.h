// Stored scripts: the text that the people who configure the system keep in
// the database (or in files) and that becomes live components at run time.
//
// A stored script is a sequence of descriptions. A description begins with a
// header line ("." or "!" and then component names, classes and the names of
// scripts to run for the component) and continues with property lines (form
// text) and code blocks (script code between two lines that begin with ':'):
//
//   .Application!Form1:TMyForm:Init      header: two items
//   Caption = 'Документы'                property line of Form1
//   :                                    opens a code block of Form1
//   procedure Button1Click(Sender: TObject); begin ... end;
//   :                                    closes it ("END." is appended)
//   { a comment, over one line or several }
//
// Parsing (TQELCustomScript) turns the lines into descriptions and items;
// Execute turns each item into a component: found by name, or created from
// its class, its property lines read into it as form text, its code compiled
// into its site class with the handlers bound, and the objects registered
// with "!" run at the end (steps run, forms shown).
//
// Every failure while loading, reading, creating or compiling is shown in the
// framework's warning box and recorded in ScriptLoadFailed and
// ScriptErrorLine; the run goes on with the next header.
//
// This unit reaches the script engine only through the root environment's
// IClsRoot; the step engine, which lives above it, installs the runner of
// script objects (ScriptStepRunner) when it comes up.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/qelclasses.h"
#include "core/qelco.h"
#include "platform/classes/collection.h"
#include "platform/classes/component.h"
#include "platform/classes/lists.h"
#include "platform/classes/reader.h"
#include "platform/classes/streams.h"
#include "platform/classes/stringlist.h"
#include "platform/rtl/interfaces.h"
#include "platform/rtl/systypes.h"

namespace qel {

class TDataSet;
class TQELCustomApp;
class TQELCustomScript;

// ---- Process-wide state of the script host ---------------------------------------------------

// Set by every failure of loading, reading, creating or compiling; the
// caller clears it before a run and inspects it afterwards.
extern bool ScriptLoadFailed;
// The source line of the header being instantiated; not advanced once a
// failure was recorded, so it names the first failure.
extern Integer ScriptErrorLine;
// The source line counter (0 for the first line), set by the line parser
// before it hands a line on.
extern Integer ScriptSourceLine;

// Runs an object that a script registered to be run, when it is a step of
// the step engine, over a new stack that holds the object itself; false when
// it is no step. Installed by the step engine's side at start-up; nil means
// no object is run as a step.
using TScriptStepRunner = bool (*)(TObject* object);
extern TScriptStepRunner ScriptStepRunner;

// The client-form interface of the forms layer (the window that hosts a
// grid): a registered object that answers it ends the run of a script's
// objects. Declared here by its identity only; the forms layer declares the
// interface with its operations under this identity.
inline constexpr TGUID IID_IXQELClientForm{0x3C5D4D0E, 0x8B8A, 0x4F1B,
                                           {0x9E, 0x52, 0x61, 0x0C, 0x2A, 0x77, 0x41, 0xD3}};

// ---- Reading component data -----------------------------------------------------------------

// Binary component data that must be read with TQELReader.
class TQELMemoryStream : public TMemoryStream {
  QEL_CLASS(TQELMemoryStream, TMemoryStream)

public:
  TQELMemoryStream() = default;
};

// The component reader whose method lookup never fails: every handler name
// in the data is held by the script engine (IClsRoot::HoldMethodName) and
// bound, or reported, when the component's code is compiled.
class TQELReader : public TReader {
public:
  explicit TQELReader(TStream& stream) : TReader(stream) {}

protected:
  TMethod FindMethodInstance(TComponent* root, const std::string& methodName,
                             const TMethodTypeInfo* eventType) override;
};

// Reads the root component from binary component data (from the stream's
// position) with a TQELReader.
void ReadWithQELReader(TStream& stream, TComponent* root);

// ---- Descriptions and items -------------------------------------------------------------------

QEL_ENUM(TScriptState, ssScript, ssCode, ssComment)

// One header of a description.
class TQELScriptItem : public TCollectionItem {
  QEL_CLASS(TQELScriptItem, TCollectionItem)

public:
  explicit TQELScriptItem(TCollection* collection);
  ~TQELScriptItem() override;

  bool IsScriptObject = false;  // the header began with '!': run the object
  bool Raw = false;             // the property lines are complete form text
  std::string Name;             // component name; empty when none
  TClass ComponentClass = nullptr;
  std::vector<std::string> Params;  // names of scripts to run for the component
  std::string Kind;             // the text after ':' that opened the code block
  Integer Line = 0;             // the source line of the header
  std::string Header;           // the header as written, for the boxes

  // Made on first use.
  TStrings* PropertyLines();
  TStrings* CodeLines();
  bool HasPropertyLines() const noexcept { return propertyLines_ != nullptr; }
  bool HasCodeLines() const noexcept { return codeLines_ != nullptr; }
  void FreePropertyLines() noexcept;
  void FreeCodeLines() noexcept;

  // The binary component data (owned); nil until made or loaded.
  TQELMemoryStream* Binary() const noexcept { return binary_.get(); }
  void SetBinary(std::unique_ptr<TQELMemoryStream> binary) noexcept;

private:
  std::unique_ptr<TStringList> propertyLines_;
  std::unique_ptr<TStringList> codeLines_;
  std::unique_ptr<TQELMemoryStream> binary_;
};

// One description: the items of one header line.
class TQELScriptDesc : public TCollection {
  QEL_CLASS(TQELScriptDesc, TCollection)

public:
  explicit TQELScriptDesc(TQELCustomScript* script);

  TQELCustomScript* Script() const noexcept { return script_; }
  TQELScriptItem* Item(int index) const {
    return static_cast<TQELScriptItem*>(TCollection::Items(index));
  }
  TQELScriptItem* AddItem() { return static_cast<TQELScriptItem*>(Add()); }
  // Nil without items.
  TQELScriptItem* LastItem() const;

private:
  TQELScriptDesc(const TQELScriptDesc&) = delete;
  TQELScriptDesc& operator=(const TQELScriptDesc&) = delete;

  TQELCustomScript* script_;
};

// ---- The application object's base -------------------------------------------------------------

// The component base of the application object: it keeps the objects that
// scripts created and registered to be run, and runs named scripts for a
// component (DoRunScript, which the application object replaces).
class TQELCustomApp : public TComponent {
  QEL_CLASS(TQELCustomApp, TComponent)

public:
  explicit TQELCustomApp(TComponent* owner);
  ~TQELCustomApp() override;

  // The registered objects (made on first use); a freed object leaves it.
  TList* ScriptObjects();
  bool IsScriptObject(const TObject* object) const;
  // Appends the component to the list and to ScriptObjects, once, and asks
  // to be told when it is freed. Nothing for nil.
  void AddScriptObject(TList* list, TComponent* component);
  // Runs the named script for the component and answers the component the
  // script leaves; the base runs nothing and answers the component.
  virtual TComponent* DoRunScript(TComponent* component, const std::string& scriptName);

  void Notification(TComponent* component, TOperation operation) override;

private:
  std::unique_ptr<TList> scriptObjects_;
};

// ---- Scripts ----------------------------------------------------------------------------------

// The descriptions parsed from one stored text, owned; lives for one run.
//
// The source (a memo or string field, a string list, or a blob field holding
// component data) is parsed by AfterConstruction, so a subclass's ParseLines
// is the one that runs: create scripts with Create<T>.
class TQELCustomScript : public TObjList {
  QEL_CLASS(TQELCustomScript, TObjList)

public:
  // The source is not kept: only what is parsed from it.
  TQELCustomScript(TQELCustomApp* app, TObject* source);

  void AfterConstruction() override;

  TQELCustomApp* App() const noexcept { return app_; }
  TScriptState State() const noexcept { return state_; }
  int DescCount() const { return Count(); }
  TQELScriptDesc* Descs(int index) const { return static_cast<TQELScriptDesc*>(Items(index)); }

  // Parses the lines one by one (ScriptSourceLine := the index of the line).
  virtual void ParseLines(TStrings* lines);
  // Hands the line (trimmed here) to the handler of the current state.
  void ParseLine(TQELScriptDesc*& desc, const std::string& line);
  // The three state handlers; `desc` is the current description (nil before
  // the first), replaced when a line starts a new one.
  void ParseScriptLine(TQELScriptDesc*& desc, const std::string& line);
  void ParseCodeLine(TQELScriptDesc*& desc, const std::string& line);
  void ParseCommentLine(TQELScriptDesc*& desc, const std::string& line);

  // The object a header names when no target is given: the class library's
  // application object for the class TApplication or the name "Application",
  // this script's application object for its class and name; else nil.
  // Owner is the current owner, for the resolvers of subclasses.
  virtual TComponent* FindGlobalComponent(const std::string& name, TClass componentClass,
                                          TComponent* owner);

  // Instantiates every description for Target (may be nil) under Owner and
  // runs the registered objects; answers Target. An exception of the
  // instantiation propagates after the objects were run.
  TComponent* Execute(TComponent* target, TComponent* owner);

private:
  void LoadBlob(TField* field);
  void DescriptionLine(TQELScriptDesc*& desc, std::string line);
  void StartDescription(TQELScriptDesc*& desc, const std::string& line);
  void ParseHeader(TQELScriptItem& item, const std::string& header);
  void CodeWithoutDescription(const std::string& line);

  void ExecuteDesc(TQELScriptDesc& desc, TComponent* target, TComponent* owner, TList& runList);
  TComponent* CreateItemComponent(TQELScriptItem& item, TComponent* owner);
  void InstantiateItem(TQELScriptItem& item, TComponent* component);
  void MakeBinary(TQELScriptItem& item);
  void CompileItemCode(TQELScriptItem& item, TComponent* component, bool bindEvents);
  void Register(TQELScriptItem& item, TComponent* component, TList& runList);
  void RunObjects(TList& runList);

  TQELCustomApp* app_;
  TObject* source_;  // only until AfterConstruction
  TScriptState state_ = ssScript;
};

// Records a failure of the run: ScriptLoadFailed is set and, for the first
// failure, `lineOffset` is added to ScriptErrorLine.
void MarkScriptFailure(Integer lineOffset = 0);

// The number after "line " in an error message minus one (the offset of that
// line of a form text from its first line); 0 when the message names no line.
Integer FormTextLineOffset(const std::string& message);

// ---- Script texts from a data set -------------------------------------------------------------

// The cache of script texts read from a data set with the fields ROOTID and
// SCRIPT: one string list of lines per ROOTID, names compared without regard
// to case. The data set is not owned; its freeing clears the link.
class TScriptDataSet : public TCoObject {
  QEL_CLASS(TScriptDataSet, TCoObject)

public:
  TScriptDataSet();
  ~TScriptDataSet() override;

  TDataSet* DataSet() const noexcept { return dataSet_; }
  void SetDataSet(TDataSet* dataSet);
  // Only while the data set is not active: the cache is cleared, the data
  // set opened and every row kept. An active data set counts as loaded.
  void LoadScripts();
  // Loads first; nil when the name is unknown.
  TStrings* FindScript(const std::string& rootId);
  // The text of the script; empty when the name is unknown.
  std::string GetScriptText(const std::string& rootId);
  // The cache: names with their lines as objects.
  const TStringList& Scripts() const noexcept { return *scripts_; }

  void Notification(TComponent* component, TOperation operation) override;

private:
  TDataSet* dataSet_ = nullptr;
  std::unique_ptr<TObjectStringList> scripts_;
};

}  // namespace qel
