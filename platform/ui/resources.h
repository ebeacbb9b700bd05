// The program's own resources: the form text of every form, frame and data
// module class, and images by name. The units that define forms register
// their texts when the program starts (a static TFormText beside the class),
// and a form reads them when it is constructed:
//
//   // in mainform.cpp
//   static const TFormText mainFormText("TMainForm", R"(
//   object MainForm: TMainForm
//     Caption = 'Главное окно'
//     object OKBtn: TButton
//       OnClick = OKBtnClick
//     end
//   end)");
//
// A class's text is read after the texts of its ancestors (each holds what
// its class adds: "inherited" entries change what the ancestor made), and
// handler names are bound to the published methods of the instance's class.
#pragma once

#include <string>

#include "platform/classes/component.h"
#include "platform/rtl/exceptions.h"

namespace qel {

QEL_DECLARE_EXCEPTION(EResNotFound, Exception);

// Form text (or binary component data) of a class, by class name without
// regard to case; a second registration replaces the first.
void RegisterFormText(const std::string& className, const std::string& text);
void UnregisterFormText(const std::string& className);
// Nil when the class has none.
const std::string* FindFormText(const std::string& className);

struct TFormText {
  TFormText(const char* className, const char* text) { RegisterFormText(className, text); }
};

// Image data (BMP, PNG...) by name without regard to case.
void RegisterResource(const std::string& name, const std::string& bytes);
const std::string* FindResource(const std::string& name);

// Reads the form texts of the instance's class and of its ancestors up to,
// not including, rootAncestor into the instance, the farthest ancestor's
// first. Answers whether any text was found. Errors of the text (unknown
// classes or properties, bad values, handlers that do not exist) raise as
// the reader raises them.
bool InitInheritedComponent(TComponent* instance, TClass rootAncestor);
// The same, raising EResNotFound "Resource %s not found" (the class name)
// when the class and its ancestors have no text.
void ReadFormResources(TComponent* instance, TClass rootAncestor);

}  // namespace qel
