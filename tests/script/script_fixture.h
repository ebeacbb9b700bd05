// A class model set up as the script host sets it up (root class, type
// classes, mirrors of the model's own classes, the unit and program
// classes), with a few native routines for tests: Print writes a line of
// output, New and Free make and free script objects, and a native class
// TTestThing with published properties and native methods.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/classes/component.h"
#include "script/qelcode.h"
#include "script/qelcode2.h"
#include "script/qelcodef.h"

namespace qel::test {

QEL_ENUM(TThingKind, tkPlain, tkFancy, tkOdd)

// A native component that scripts reach through its published members.
class TTestThing : public TComponent {
  QEL_CLASS(TTestThing, TComponent)

public:
  explicit TTestThing(TComponent* owner) : TComponent(owner) {}

  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& value) { caption_ = value; }
  Integer Count() const { return count_; }
  void SetCount(Integer value) { count_ = value; }
  double Ratio() const { return ratio_; }
  void SetRatio(double value) { ratio_ = value; }
  bool Active() const { return active_; }
  void SetActive(bool value) { active_ = value; }
  TThingKind Kind() const { return kind_; }
  void SetKind(TThingKind value) { kind_ = value; }
  TTestThing* Buddy() const { return buddy_; }
  void SetBuddy(TTestThing* value) { buddy_ = value; }
  Int64 Big() const { return big_; }
  void SetBig(Int64 value) { big_ = value; }

private:
  std::string caption_;
  Integer count_ = 0;
  double ratio_ = 0;
  bool active_ = false;
  TThingKind kind_ = tkPlain;
  TTestThing* buddy_ = nullptr;
  Int64 big_ = 0;
};

class ScriptModel {
public:
  ScriptModel();
  ~ScriptModel();
  ScriptModel(const ScriptModel&) = delete;
  ScriptModel& operator=(const ScriptModel&) = delete;

  TCls* Root() const { return root_; }

  // A native routine of the root class (or of `cls`) with `paramCount`
  // parameters; var parameters by the bits of `varMask`.
  TEntryItem* AddRoutine(const std::string& name, TClsProcEntry handler, int paramCount,
                         bool isFunction, unsigned varMask = 0, TCls* cls = nullptr);
  TReservedConstItem* AddConst(const std::string& name, const Variant& value);

  // Compiles a program text (windows-1251) into a new program entry.
  TEntryItem* CompileProgram(const std::string& text);
  // Compiles and runs the main block; answers the output, with a last line
  // "compile error: ..." or "run error: ..." when it failed (CR and LF of
  // messages written as \r and \n).
  std::string Run(const std::string& text);

  // What Print wrote so far.
  std::string& Output() { return output_; }
  // Objects that New made and the test frees.
  std::vector<TObject*>& Objects() { return objects_; }
  TTestThing* Thing() const { return thing_; }

  static ScriptModel* Current();

private:
  TCls* root_ = nullptr;
  TComponent* things_ = nullptr;  // owns the native test objects
  TTestThing* thing_ = nullptr;
  std::string output_;
  std::vector<TObject*> objects_;
};

// CR as "\r", LF as "\n".
std::string EscapeBreaks(const std::string& text);

}  // namespace qel::test
