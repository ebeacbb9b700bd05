// Compiling the program scripts against a recording script root: what the
// engine receives, and that a compile started while one runs does nothing.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "application/qellib99.h"
#include "platform/classes/streams.h"
#include "platform/db/memdataset.h"
#include "tests/core/fake_clsroot.h"

namespace qel::test {
namespace {

// Records each program it is given; the first one compiles the scripts
// again from within.
class ReenteringClsRoot : public RecordingClsRoot {
public:
  std::string CompileProgramStream(TStream* stream) override {
    std::string text(static_cast<size_t>(stream->Size() - stream->Position()), '\0');
    stream->ReadBuffer(text.data(), static_cast<Int64>(text.size()));
    programs.push_back(text);
    if (programs.size() == 1) {
      compilingSeen = GetQELApp()->Compiling();
      GetQELApp()->CompileScripts();
    }
    return {};
  }
  std::vector<std::string> programs;
  bool compilingSeen = false;
};

TEST(CompileScriptsTest, OnlyProgramScriptsAndNotWhileCompiling) {
  ReenteringClsRoot root;  // outlives the environment that holds it
  ScopedRootEnv env;
  env->SetClsRoot(&root);
  std::unique_ptr<TMemDataSet> data(Create<TMemDataSet>(nullptr));
  data->FieldDefs()->Add("ROOTID", ftString, 60);
  data->FieldDefs()->Add("SCRIPT", ftMemo);
  data->CreateDataSet();
  data->AppendRecord({Variant(":B"), Variant("b;")});
  data->AppendRecord({Variant("FORM"), Variant("form;")});
  data->AppendRecord({Variant(":A"), Variant("a;")});
  data->Close();
  GetQELApp()->AddScriptDataSet(data.get());
  GetQELApp()->CompileScripts();
  ASSERT_EQ(root.programs.size(), 1u);
  const std::string& program = root.programs[0];
  EXPECT_NE(program.find("a;"), std::string::npos);
  EXPECT_NE(program.find("b;"), std::string::npos);
  EXPECT_EQ(program.find("form;"), std::string::npos);
  EXPECT_EQ(program.substr(program.size() - 5), " end.");
  EXPECT_TRUE(root.compilingSeen);
  EXPECT_FALSE(GetQELApp()->Compiling());
  FreeQELApp();
}

}  // namespace
}  // namespace qel::test
