// The script compiler: one pass of recursive descent over the tokens of the
// lexer, creating items of the class model for what the text declares and
// writing instructions for what it executes, with no syntax tree between.
//
//   TCodeReader (lexer) > TPrimCompiler (blocks, statement lists, formulas)
//   > TOperCompiler (headings, declarations, statements, terms, factors)
//   > TExprCompiler (expressions) > TCodeCompiler (identifiers)
//
// The first error raises ECompilerError; what was created before it stays in
// the class model. Global routines become items of the root class and stay
// there, so compiling the same text again meets them as already defined.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "script/qelcode.h"
#include "script/qelcodef.h"
#include "script/qelcoder.h"

namespace qel {

class TPrimCompiler : public TCodeReader {
public:
  using TCodeReader::TCodeReader;

  // One statement (and an optional ";") into a new code item of the entry.
  void CompileFormula(TEntryItem* entry) override;
  virtual void CompileStatement(TCodeItem* code) = 0;

  void CompileBlock(TCodeItem* code);
  void CompileStatementList(TCodeItem* code);

protected:
  // Statements, expressions and factors nest natively; past this depth the
  // compilation stops with a compile error instead of exhausting the stack.
  static constexpr int kMaxNesting = 1000;
  class TNestingGuard {
  public:
    explicit TNestingGuard(TPrimCompiler& compiler);
    ~TNestingGuard() { --compiler_.nesting_; }
    TNestingGuard(const TNestingGuard&) = delete;
    TNestingGuard& operator=(const TNestingGuard&) = delete;

  private:
    TPrimCompiler& compiler_;
  };

  // The next token, consumed into the current one.
  const TToken& Read();
  // The next token, not consumed.
  const TToken& Peek();
  // Reads a token that must have the code; else the message.
  void Expect(std::int32_t code, const char* message);
  // Reads an identifier; else the message. Answers its text.
  std::string ReadIdent(const char* message);
  // A message with its "%s" filled.
  static std::string Text(const char* pattern, const std::string& name);

  TToken peeked_;  // the token Peek answered

private:
  int nesting_ = 0;
};

class TOperCompiler : public TPrimCompiler {
public:
  using TPrimCompiler::TPrimCompiler;

  // A program or unit text into the entry.
  void Compile(TEntryItem* entry) override;
  void CompileStatement(TCodeItem* code) override;
  virtual void CompileIdentStatement(TCodeItem* code, TComp* scope) = 0;
  virtual void CompileExpression(TCodeItem* code) = 0;
  // An identifier in an expression (the factors of this class name them).
  virtual void CompileIdentFactor(TCodeItem* code, TComp* scope) = 0;

protected:
  void CompileHeading(TEntryItem* entry);
  void CompileDeclarations(TCodeItem* code);
  void CompileItemSection(TComp* owner, TClass itemClass);
  // Answers the component index of the first item it made.
  int CompileNameList(TComp* owner, TClass itemClass);
  void CompileTypeDecl(TCodeItem* code);
  TCls* CompileClassHeading(const std::string& name);
  void CompileClassBody(const std::string& name);
  // Whether any member was compiled.
  bool CompileClassMembers(TCls* cls);
  void CompileProperty(TCls* cls);
  void CompileRoutine(TCodeItem* code, bool isFunction);
  TEntryItem* FindOrAddEntry(TCls* cls);
  TEntryCls* CompileRoutineHeading(TEntryItem* entry, bool isFunction);
  void CompileParamList(TEntryCls* signature);
  void CompileParamSection(TEntryCls* signature, bool isVar);
  void SkipDirective();
  void CompileRoutineBody(TEntryItem* entry);

  void CompileIf(TCodeItem* code);
  void CompileWhile(TCodeItem* code);
  void CompileRepeat(TCodeItem* code);
  void CompileFor(TCodeItem* code);

  void CompileTerm(TCodeItem* code);
  void CompileFactor(TCodeItem* code);
  void CompileStringConst(TCodeItem* code);
  // The scope of "inherited": the class (or root class) that owns the routine.
  TComp* InheritedScope(TCodeItem* code);
};

class TExprCompiler : public TOperCompiler {
public:
  using TOperCompiler::TOperCompiler;

  // Leaves exactly one value on the stack; one relational operator at most.
  void CompileExpression(TCodeItem* code) override;

protected:
  void CompileSimpleExpression(TCodeItem* code);
};

class TCodeCompiler : public TExprCompiler {
public:
  using TExprCompiler::TExprCompiler;

  void CompileIdentStatement(TCodeItem* code, TComp* scope) override;
  void CompileIdentFactor(TCodeItem* code, TComp* scope) override;

protected:
  // The item a dotted name leads to; the current token is the first name.
  TCompItem* ResolveDesignator(TCodeItem* code, TComp* scope);
  // Emits the item's value when it has one; answers whether it did, and the
  // class to go on in after a ".".
  bool EmitDesignatorValue(TCodeItem* code, TCompItem* item, TCls*& cls);
  void CompileArguments(TCodeItem* code, TEntryCls* signature, TComp* scope);
  void CompileVarArgument(TCodeItem* code, TComp* scope);
  void CompileIndexList(TCodeItem* code, TConstArrayItem* item);
};

// The compiler class the host instantiates (CompilerClass is set to it).
std::unique_ptr<TClsCompiler> NewCodeCompiler(TStream& stream);

}  // namespace qel
