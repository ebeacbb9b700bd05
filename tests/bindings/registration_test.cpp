// What the registration routines leave in the class model: every row of the
// binding tables as an item of its class (or the class's published property
// of that name), the constants with their values and types, and nothing
// changed by a second run.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bindings/qelbindings.h"
#include "platform/rtl/strutils.h"
#include "script/qelcode.h"
#include "tests/bindings/binding_fixture.h"

namespace qel::test {
namespace {

// Every registered name of the bindings, one group per registration routine.
// Later binding groups add their rows here.
const std::vector<const char*> kRegisteredNames = {
    // Classes
    "TLIST.ADD", "TLIST.CLEAR", "TLIST.DELETE", "TLIST.EXCHANGE", "TLIST.EXPAND:TList",
    "TLIST.FIRST:TObject", "TLIST.INDEXOF", "TLIST.INSERT", "TLIST.LAST:TObject", "TLIST.MOVE",
    "TLIST.REMOVE", "TLIST.PACK", "TLIST.CAPACITY", "TLIST.COUNT", "TLIST.Items:TObject",
    "TPERSISTENT.ASSIGN", "TSTRINGS.STRINGS", "TSTRINGS.Names", "TSTRINGS.Objects",
    "TSTRINGS.Values", "TSTRINGS.ADD", "TSTRINGS.ADDOBJECT", "TSTRINGS.APPEND",
    "TSTRINGS.ADDSTRINGS", "TSTRINGS.BEGINUPDATE", "TSTRINGS.CLEAR", "TSTRINGS.DELETE",
    "TSTRINGS.ENDUPDATE", "TSTRINGS.EQUALS", "TSTRINGS.EXCHANGE", "TSTRINGS.INDEXOF",
    "TSTRINGS.INDEXOFNAME", "TSTRINGS.INDEXOFOBJECT", "TSTRINGS.INSERT", "TSTRINGS.LOADFROMFILE",
    "TSTRINGS.MOVE", "TSTRINGS.SAVETOFILE", "TSTRINGS.COMMATEXT", "TSTRINGS.COUNT",
    "TSTRINGS.TEXT", "TSTRINGLIST.Create", "TSTRINGLIST.FIND", "TSTRINGLIST.SORT",
    "TSTRINGLIST.DUPLICATES", "TSTRINGLIST.SORTED", "TCOMPONENT.FINDCOMPONENT:TComponent",
    "TCOMPONENT.GETPARENTCOMPONENT:TComponent", "TCOMPONENT.HASPARENT",
    "TCOMPONENT.INSERTCOMPONENT", "TCOMPONENT.REMOVECOMPONENT", "TCOMPONENT.COMPONENTCOUNT",
    "TCOMPONENT.COMPONENTINDEX", "TCOMPONENT.OWNER:TComponent",
    "TCOMPONENT.COMPONENTS:TComponent", "ssShift", "ssAlt", "ssCtrl", "ssLeft", "ssRight",
    "ssMiddle", "ssDouble", "dupIgnore", "dupAccept", "dupError",
    // Controls
    "TCONTROL.BRINGTOFRONT", "TCONTROL.HIDE", "TCONTROL.INVALIDATE", "TCONTROL.PERFORM",
    "TCONTROL.REFRESH", "TCONTROL.REPAINT", "TCONTROL.SENDTOBACK", "TCONTROL.SETBOUNDS",
    "TCONTROL.SHOW", "TCONTROL.UPDATE", "TCONTROL.ALIGN", "TCONTROL.CLIENTHEIGHT",
    "TCONTROL.CLIENTWIDTH", "TCONTROL.PARENT", "TCONTROL.SHOWHINT", "TCONTROL.VISIBLE",
    "TCONTROL.ENABLED", "TWINCONTROL.CANFOCUS", "TWINCONTROL.CONTAINSCONTROL",
    "TWINCONTROL.FOCUSED", "TWINCONTROL.INSERTCONTROL", "TWINCONTROL.REMOVECONTROL",
    "TWINCONTROL.SCALEBY", "TWINCONTROL.SCROLLBY", "TWINCONTROL.SETFOCUS",
    "TWINCONTROL.CONTROLCOUNT", "TWINCONTROL.SHOWING", "TWINCONTROL.HELPCONTEXT",
    "TWINControl.ALIGN", "TControl.CAPTION", "TWINControl.TEXT", "TWINControl.COLOR",
    "TWINControl.DRAGCURSOR", "TWINControl.DRAGMODE", "TWINControl.ENABLED", "TWINControl.FONT",
    "TWINControl.PARENTCOLOR", "TWINControl.PARENTFONT", "TWINControl.PARENTSHOWHINT",
    "TWINControl.POPUPMENU", "TWINControl.SHOWHINT", "TWINControl.TABORDER",
    "TWINControl.TABSTOP", "TWINControl.VISIBLE", "clNavy", "crDefault", "crArrow", "crCross",
    "crSize", "crIBeam", "crHourglass", "crDrag", "alNone", "alTop", "alBottom", "alLeft",
    "alRight", "alClient", "dmAutomatic", "dmManual", "mbLeft", "mbRight", "mbMiddle",
    // DB
    "ftUnknown", "ftString", "ftSmallint", "ftInteger", "ftWord", "ftBoolean", "ftFloat",
    "ftCurrency", "ftBCD", "ftDate", "ftTime", "ftDateTime", "ftBytes", "ftVarBytes",
    "ftAutoInc", "ftBlob", "ftMemo", "ftGraphic", "ftFmtMemo", "ftParadoxOle", "ftDBaseOle",
    "ftTypedBinary", "TDATASET.APPEND", "TDATASET.APPENDRECORD", "TDATASET.CANCEL",
    "TDATASET.CHECKBROWSEMODE", "TDATASET.CLEARFIELDS", "TDATASET.CLOSE",
    "TDATASET.CONTROLSDISABLED", "TDATASET.DELETE", "TDATASET.DISABLECONTROLS", "TDATASET.EDIT",
    "TDATASET.ENABLECONTROLS", "TDATASET.FIELDBYNAME:TField", "TDATASET.FINDFIELD:TField",
    "TDATASET.FINDFIRST", "TDATASET.FINDLAST", "TDATASET.FINDNEXT", "TDATASET.FINDPRIOR",
    "TDATASET.FIRST", "TDATASET.GETFIELDNAMES", "TDATASET.INSERT", "TDATASET.INSERTRECORD",
    "TDATASET.LAST", "TDATASET.LOCATE", "TDATASET.LOOKUP", "TDATASET.MOVEBY", "TDATASET.NEXT",
    "TDATASET.OPEN", "TDATASET.POST", "TDATASET.tryPOST", "TDATASET.PRIOR", "TDATASET.REFRESH",
    "TDATASET.UPDATECURSORPOS", "TDATASET.UPDATERECORD", "TDATASET.BOF", "TDATASET.BOOKMARK",
    "TDATASET.CANMODIFY", "TDATASET.DATASOURCE:TDataSource", "TDATASET.EOF",
    "TDATASET.FIELDCOUNT", "TDATASET.FOUND", "TDATASET.MODIFIED", "TDATASET.RECORDCOUNT",
    "TDATASET.STATE", "TDATASET.ACTIVE", "TDATASET.FILTER", "TDATASET.FILTERED",
    "TDATASOURCE.EDIT", "TDATASOURCE.ISLINKEDTO", "TDATASOURCE.DATASET:TDataSet",
    "TFIELD.CLEAR", "TFIELD.FOCUSCONTROL", "TFIELD.ASBOOLEAN", "TFIELD.ASCURRENCY",
    "TFIELD.ASDATETIME", "TFIELD.ASFLOAT", "TFIELD.ASINTEGER", "TFIELD.AsLargeInt",
    "TFIELD.ASSTRING", "TFIELD.ASVARIANT", "TFIELD.CANMODIFY", "TFIELD.DATASET:TDataSet",
    "TFIELD.DATASIZE", "TFIELD.DISPLAYNAME", "TFIELD.DISPLAYTEXT", "TFIELD.EDITMASK",
    "TFIELD.FIELDNO", "TFIELD.ISINDEXFIELD", "TFIELD.ISNULL", "TFIELD.SIZE", "TFIELD.TEXT",
    "TFIELD.VALUE", "TFIELD.NEWVALUE", "TFIELD.OLDVALUE", "TFIELD.CALCULATED", "TFIELD.LOOKUP",
    "upWhereAll", "upWhereChanged", "upWhereKeyOnly", "ixPrimary", "ixUnique", "ixDescending",
    "ixExpression", "ixCaseInsensitive", "ukModify", "ukInsert", "ukDelete", "TPARAM.CREATE",
    "TPARAM.ASSIGN", "TPARAM.ASSIGNFIELD", "TPARAM.ASSIGNFIELDVALUE", "TPARAM.CLEAR",
    "TPARAM.GETDATASIZE", "TPARAM.ASBCD", "TPARAM.ASBOOLEAN", "TPARAM.ASCURRENCY",
    "TPARAM.ASDATE", "TPARAM.ASDATETIME", "TPARAM.ASFLOAT", "TPARAM.ASINTEGER",
    "TPARAM.AsLargeInt", "TPARAM.ASSMALLINT", "TPARAM.ASSTRING", "TPARAM.ASTIME",
    "TPARAM.ASWORD", "TPARAM.BOUND", "TPARAM.DATATYPE", "TPARAM.ISNULL", "TPARAM.NAME",
    "TPARAM.PARAMTYPE", "TPARAM.TEXT", "TPARAM.VALUE", "ptUnknown", "ptInput", "ptOutput",
    "ptInputOutput", "ptResult", "TPARAMS.CREATE", "TPARAMS.ASSIGN", "TPARAMS.ASSIGNVALUES",
    "TPARAMS.ADDPARAM", "TPARAMS.REMOVEPARAM", "TPARAMS.CREATEPARAM", "TPARAMS.COUNT",
    "TPARAMS.CLEAR", "TPARAMS.GETPARAMLIST", "TPARAMS.ISEQUAL", "TPARAMS.PARAMBYNAME:TParam",
    "TField.RefreshLookupList", "TDataSet.FieldValues",
    // DBCtrls
    "TDBEDIT.CREATE", "TDBEDIT.FIELD", "TDBTEXT.CREATE", "TDBTEXT.FIELD", "TDBCHECKBOX.CREATE",
    "TDBCHECKBOX.CHECKED", "TDBCHECKBOX.FIELD", "TDBCHECKBOX.STATE", "TDBCOMBOBOX.CREATE",
    "TDBCOMBOBOX.FIELD", "TDBCOMBOBOX.TEXT", "TDBLISTBOX.CREATE", "TDBLISTBOX.FIELD",
    "TDBRADIOGROUP.CREATE", "TDBRADIOGROUP.FIELD", "TDBRADIOGROUP.ITEMINDEX",
    "TDBRADIOGROUP.VALUE", "TDBIMAGE.CREATE", "TDBIMAGE.FIELD", "TDBIMAGE.PICTURE",
    "TDBNAVIGATOR.CREATE", "TDBNAVIGATOR.SETBOUNDS", "TDBNAVIGATOR.BTNCLICK",
    "TDBLOOKUPLISTBOX.CREATE", "TDBLOOKUPLISTBOX.KEYVALUE", "TDBLOOKUPCOMBOBOX.CREATE",
    "TDBLOOKUPCOMBOBOX.KEYVALUE", "TDBLOOKUPCOMBOBOX.TEXT", "TDBLISTBOX.ITEMS",
    "TDBCOMBOBOX.ITEMS", "TDBRADIOGROUP.ITEMS", "TDBRADIOGROUP.VALUES", "TDBNAVIGATOR.HINTS", "nbFirst", "nbPrior", "nbNext",
    "nbLast", "nbInsert", "nbDelete", "nbEdit", "nbPost", "nbCancel", "nbRefresh",
    // ExtCtrls
    "TSHAPE.CREATE", "TSHAPE.STYLECHANGED", "TPAINTBOX.CREATE", "TPAINTBOX.CANVAS",
    "TIMAGE.CREATE", "TIMAGE.CANVAS", "TBEVEL.CREATE", "TTIMER.CREATE", "TCUSTOMPANEL.CREATE",
    "TPAGE.CREATE", "TNOTEBOOK.CREATE", "TCUSTOMRADIOGROUP.CREATE", "stEllipse", "stRectangle",
    "stRoundRect", "stRoundSquare", "stSquare", "stCircle", "bsBox", "bsFrame", "bsTopLine",
    "bsBottomLine", "bsLeftLine", "bsRightLine", "bsLowered", "bsRaised", "bvNone",
    "bvLowered", "bvRaised",
    // StdCtrls
    "TGROUPBOX.CREATE", "TCUSTOMLABEL.CREATE", "TLABEL.ALIGNMENT", "TLABEL.AUTOSIZE",
    "TLABEL.FOCUSCONTROL", "TLABEL.SHOWACCELCHAR", "TLABEL.TRANSPARENT", "TLABEL.WORDWRAP",
    "TCUSTOMEDIT.CREATE", "TCUSTOMEDIT.CLEAR",
    "TCUSTOMEDIT.CLEARSELECTION", "TCUSTOMEDIT.COPYTOCLIPBOARD", "TCUSTOMEDIT.CUTTOCLIPBOARD",
    "TCUSTOMEDIT.PASTEFROMCLIPBOARD", "TCUSTOMEDIT.SELECTALL", "TCUSTOMEDIT.MODIFIED",
    "TCUSTOMEDIT.SELLENGTH", "TCUSTOMEDIT.SELSTART", "TCUSTOMEDIT.SELTEXT", "TEDIT.AUTOSELECT",
    "TEDIT.AUTOSIZE", "TEDIT.BORDERSTYLE", "TEDIT.CHARCASE", "TEDIT.MAXLENGTH", "TEDIT.PASSWORDCHAR",
    "TEDIT.READONLY", "TCUSTOMMEMO.CREATE", "TCUSTOMMEMO.LINES:TStrings", "TMEMO.ALIGNMENT",
    "TMEMO.SCROLLBARS", "TMEMO.WANTRETURNS", "TMEMO.WANTTABS", "TMEMO.WORDWRAP", "TCUSTOMCOMBOBOX.SELECTALL",
    "TCUSTOMCOMBOBOX.DROPPEDDOWN", "TCUSTOMCOMBOBOX.ITEMS:TStrings", "TCUSTOMCOMBOBOX.ITEMINDEX",
    "TCUSTOMCOMBOBOX.SELLENGTH", "TCUSTOMCOMBOBOX.SELSTART", "TCUSTOMCOMBOBOX.SELTEXT",
    "TCOMBOBOX.STYLE", "TCOMBOBOX.ITEMHEIGHT", "TCOMBOBOX.MAXLENGTH", "TCOMBOBOX.SORTED",
    "TBUTTON.CREATE", "TBUTTON.CLICK", "TBUTTON.CANCEL", "TBUTTON.DEFAULT", "TBUTTON.MODALRESULT",
    "TCHECKBOX.ALIGNMENT", "TCHECKBOX.ALLOWGRAYED", "TCHECKBOX.CHECKED", "TCHECKBOX.STATE",
    "TRADIOBUTTON.CREATE", "TRADIOBUTTON.ALIGNMENT", "TCUSTOMLISTBOX.CREATE",
    "TCUSTOMLISTBOX.CLEAR", "TCUSTOMLISTBOX.ITEMS:TStrings", "TCUSTOMLISTBOX.ITEMINDEX",
    "TCUSTOMLISTBOX.TOPINDEX", "TLISTBOX.COLUMNS", "TLISTBOX.EXTENDEDSELECT",
    "TLISTBOX.INTEGRALHEIGHT", "TLISTBOX.ITEMHEIGHT", "TLISTBOX.MULTISELECT", "TLISTBOX.SORTED",
    "TLISTBOX.STYLE", "TSCROLLBAR.CREATE", "TSCROLLBAR.KIND", "TSCROLLBAR.LARGECHANGE",
    "TSCROLLBAR.MAX", "TSCROLLBAR.MIN", "TSCROLLBAR.POSITION", "TSCROLLBAR.SMALLCHANGE", "taLeftJustify", "taCenter",
    "taRightJustify", "ecUpperCase", "ecLowerCase", "ecNormal", "ssNone", "ssHorizontal",
    "ssVertical", "ssBoth", "csDropDown", "csSimple", "csDropDownList", "csOwnerDrawFixed",
    "csOwnerDrawVariable", "cbUnchecked", "cbChecked", "cbGrayed", "lbStandard",
    "lbOwnerDrawFixed", "lbOwnerDrawVariable",
    // Dialogs
    "TCOMMONDIALOG.CREATE", "TOPENDIALOG.CREATE", "TOPENDIALOG.EXECUTE", "TOPENDIALOG.FILES",
    "TOPENDIALOG.HISTORYLIST", "TSAVEDIALOG.EXECUTE", "TCOLORDIALOG.CREATE",
    "TCOLORDIALOG.EXECUTE", "TFONTDIALOG.CREATE", "TFONTDIALOG.EXECUTE", "TFINDDIALOG.CREATE",
    "TFINDDIALOG.CLOSEDIALOG", "TFINDDIALOG.EXECUTE", "TFINDDIALOG.HANDLE", "TFINDDIALOG.LEFT",
    "TFINDDIALOG.TOP", "TREPLACEDIALOG.CREATE", "CREATEMESSAGEDIALOG", "MESSAGEDLG",
    "MESSAGEDLGPOS", "SHOWMESSAGE", "SHOWMESSAGEPOS", "INPUTBOX", "INPUTQUERY", "mtWarning",
    "mtError", "mtInformation", "mtCustom", "mtConfirmation", "mbYes", "mbNo", "mbOK",
    "mbCancel", "mbAbort", "mbRetry", "mbIgnore", "mbAll", "mbHelp", "clBlack", "clGreen",
    "clGray", "clRed", "clBlue", "clWhite", "clMaroon", "prAllPages", "prSelection",
    "prPageNums",
    // Forms
    "TFORM.CREATE", "TFORM.CREATENEW", "TFORM.CASCADE", "TFORM.CLOSE", "TFORM.CLOSEQUERY",
    "TFORM.FOCUSCONTROL", "TFORM.HIDE", "TFORM.NEXT", "TFORM.PREVIOUS", "TFORM.RELEASE",
    "TFORM.SHOW", "TFORM.SHOWMODAL", "TFORM.TILE", "TFORM.ACTIVE", "TFORM.ACTIVEMDICHILD",
    "TFORM.MODALRESULT", "TFORM.MDICHILDCOUNT", "TDATAMODULE.CREATE", "TDATAMODULE.CREATENEW",
    "TSCREEN.ACTIVECONTROL", "TSCREEN.ACTIVEFORM", "TSCREEN.CURSOR", "TSCREEN.DATAMODULECOUNT",
    "TSCREEN.FONTS", "TSCREEN.HEIGHT", "TSCREEN.PIXELSPERINCH", "TSCREEN.WIDTH",
    "TSCREEN.FORMCOUNT", "TSCREEN.FORMS:TForm", "TAPPLICATION.BRINGTOFRONT",
    "TAPPLICATION.HANDLEEXCEPTION", "TAPPLICATION.HANDLEMESSAGE", "TAPPLICATION.HELPCOMMAND",
    "TAPPLICATION.HELPCONTEXT", "TAPPLICATION.PROCESSMESSAGES", "TAPPLICATION.ACTIVE",
    "TAPPLICATION.EXENAME", "TAPPLICATION.HELPFILE", "TAPPLICATION.HINT",
    "TAPPLICATION.HINTCOLOR", "TAPPLICATION.HINTPAUSE", "TAPPLICATION.HINTSHORTPAUSE",
    "TAPPLICATION.HINTHIDEPAUSE", "TAPPLICATION.MAINFORM:TForm", "TAPPLICATION.SHOWHINT",
    "TAPPLICATION.SHOWMAINFORM", "TAPPLICATION.TITLE", "TAPPLICATION.UPDATEFORMATSETTINGS",
    "caNone", "caHide", "caFree", "caMinimize", "fsNormal", "fsMDIChild", "fsMDIForm",
    "fsStayOnTop", "mrCancel", "mrNone", "mrOk", "mrAbort", "mrRetry", "mrIgnore", "mrYes",
    "mrNo", "mrAll", "bsDialog", "bsSingle", "bsNone", "bsSizeable", "bsToolWindow",
    "bsSizeToolWin", "sbHorizontal", "sbVertical", "Application:TApplication",
    "TAPPLICATION.TERMINATE",
    // Math
    "Abs", "Ln", "Exp", "LnXP1", "Frac", "Int", "Ceil",
    // Run-time and Variants
    "Halt0", "Halt", "Print", "PrintError", "pi", "SetLength", "Length", "Insert", "Pos", "Copy",
    "Delete", "TOBJECT.FREE", "TOBJECT.CLEANUPINSTANCE", "TOBJECT.CLASSNAME",
    "TOBJECT.CLASSNAMEIS", "TOBJECT.INSTANCESIZE", "TOBJECT.DISPATCH", "TOBJECT.DEFAULTHANDLER",
    "IORESULT", "MOVE", "PARAMCOUNT", "PARAMSTR", "RANDOMIZE", "UPCASE", "VARCLEAR", "VARTYPE",
    "VARASTYPE", "VARISEMPTY", "VARISNULL", "VARTOSTR", "VARFROMDATETIME", "VARTODATETIME",
    "VARARRAYOF", "VARARRAYDIMCOUNT", "VARARRAYLOWBOUND", "VARARRAYHIGHBOUND", "VARARRAYREF",
    "VARISARRAY", "UNIQUESTRING",
    // SysUtils
    "IntToHex", "IntToStr", "AnsiUpperCase", "AnsiLowerCase", "FloatToStr", "AnsiCompareStr",
    "AnsiCompareText", "Trim", "TrimLeft", "TrimRight", "Val", "Date", "Time", "Now",
    "StrToDate", "StrToDateTime", "StrToTime", "DateToStr", "DecodeDate", "EncodeDate",
    "FormatDateTime", "StrToInt", "StrToFloat", "FormatFloat", "Abort",
};

// The class and the member of a registered name ("" as the class of a global).
void SplitRegisteredName(const std::string& registered, std::string& cls, std::string& member) {
  // The result type after the colon is no part of the name. "TLIST.EXPAND:TList" gives TLIST and
  // EXPAND, and "Application:TApplication" gives an empty class and Application. Without a colon,
  // find returns npos and substr keeps the whole text.
  const std::string name = registered.substr(0, registered.find(':'));
  // Searched in the shortened name, so nothing behind the colon can be taken for a separator.
  const std::size_t dot = name.find('.');
  cls = dot == std::string::npos ? std::string() : name.substr(0, dot);
  member = dot == std::string::npos ? name : name.substr(dot + 1);
}

// The item that a registered name made: an own item of its class.
TCompItem* RegisteredItem(const std::string& registered) {
  std::string clsName, member;
  SplitRegisteredName(registered, clsName, member);
  // Globals such as constants and plain routines are items of the root class.
  TCls* cls = clsName.empty() ? RootCls() : FindCls(clsName);
  // An unknown class gives null as well, so a caller that needs to tell it from a missing member
  // must look up the class itself.
  if (!cls) return nullptr;
  TCompItem* item = nullptr;
  // Only the class itself is searched, not its ancestors. A row that is missing from a class would
  // otherwise pass whenever a parent has a member of that name.
  return cls->FindOwnItem(member, item) ? item : nullptr;
}

// The items of every class of the model, by name, for comparing two runs.
std::vector<std::string> ModelItems() {
  // Goes by the registered names, so a class is listed once for each of its rows. The repetition
  // does no harm, since both lists being compared are built in the same way. A class that has no
  // row in the table is not covered.
  std::vector<std::string> names;
  for (const char* registered : kRegisteredNames) {
    std::string clsName, member;
    SplitRegisteredName(registered, clsName, member);
    TCls* cls = clsName.empty() ? RootCls() : FindCls(clsName);
    // Skipped without complaint; the test of the rows is the one that reports an unknown class.
    if (!cls) continue;
    // The items are listed in their stored order and with their own class. A second registration
    // that moved an item, or replaced it by another kind under the same name, would therefore
    // change the list just as an added one would.
    for (int i = 0; i < cls->ComponentCount(); ++i)
      names.push_back(clsName + "." + cls->Components(i)->Name() + "/" +
                      cls->Components(i)->ClassName());
  }
  return names;
}

// Returns a number that adding to a list cannot give, since that yields an index from 0 up. If
// this handler ever took the place of the real one, the output would show -42.
void Probe(Variant& Result, TObject*, std::span<Variant>) { Result = Variant(-42); }

// Walks the whole table and looks up each row by the same splitting that ModelItems uses, so a new
// group is covered as soon as its names are added there.
TEST_F(BindingTest, EveryRowIsAnItemOfItsClass) {
  for (const char* registered : kRegisteredNames) {
    // The row is named in each failure below, as the checks themselves do not mention it.
    SCOPED_TRACE(registered);
    std::string clsName, member;
    SplitRegisteredName(registered, clsName, member);
    // The class is checked apart from the member, so that a class nobody registered is reported as
    // such and not as a missing item. A global has no class to check.
    if (!clsName.empty()) {
      ASSERT_NE(FindCls(clsName), nullptr) << "unknown class " << clsName;
    }
    TCompItem* item = RegisteredItem(registered);
    // The item is used right below, so a missing one ends the test.
    ASSERT_NE(item, nullptr);
    // Registered in the table's letter case, found in any; a published
    // property of the class answers in its own.
    if (item->InheritsFrom(TSysPropItem::StaticClass()))
      EXPECT_TRUE(SameText(item->Name(), member)) << item->Name();
    else
      EXPECT_EQ(item->Name(), member);
  }
}

TEST_F(BindingTest, EveryGroupRegistersItsClasses) {
  // Includes classes without a row of their own, such as TMainMenu or TSplitter, which the table
  // of names could not show to be missing.
  for (const char* name :
       {"TList", "TComponent", "TStrings", "TStringList", "TPersistent", "TControl", "TWinControl",
        "TCustomControl", "TCommonDialog", "TOpenDialog", "TSaveDialog", "TColorDialog",
        "TFontDialog", "TFindDialog", "TReplaceDialog", "TForm", "TApplication", "TScreen",
        "TScrollBox", "TDataModule", "TMainMenu", "TPopupMenu", "TBitBtn", "TSpeedButton",
        "TMenuItem", "TDataSource", "TField", "TDataSet", "TParams", "TParam", "TStringField",
        "TIntegerField", "TSmallintField", "TWordField", "TFloatField", "TCurrencyField",
        "TBCDField", "TBooleanField", "TDateTimeField", "TDateField", "TTimeField", "TBlobField",
        "TBytesField", "TVarBytesField", "TMemoField", "TGraphicField", "TDBEdit", "TDBText",
        "TDBCheckBox", "TDBComboBox", "TDBListBox", "TDBRadioGroup", "TDBMemo", "TDBImage",
        "TDBNavigator", "TDBLookupListBox", "TDBLookupComboBox", "TDBGrid", "TBevel", "TPanel",
        "TPageControl", "TTabSheet", "TTabControl", "TSplitter", "TProgressBar", "TShape",
        "TPaintBox", "TImage", "TTimer", "TCustomPanel", "TPage", "TNotebook",
        "TCustomRadioGroup", "TRadioGroup", "TMemo", "TEdit", "TLabel", "TButton", "TComboBox",
        "TScrollBar", "TListBox", "TCustomListBox", "TRadioButton", "TCheckBox",
        "TCustomComboBox", "TCustomEdit", "TGroupBox", "TCustomLabel", "TCustomMemo",
        "TCustomCheckBox"}) {
    SCOPED_TRACE(name);
    TCls* cls = FindCls(name);
    ASSERT_NE(cls, nullptr);
    // Needed before the name is read from it. A script class without a native class behind it
    // fails here.
    ASSERT_NE(cls->NativeClass(), nullptr);
    // The lookup ignores letter case, while this comparison does not. It also shows that the name
    // leads to the right native class and not merely to some class.
    EXPECT_EQ(cls->NativeClass()->ClassName(), name);
  }
  // A member of a parent serves the descendants: the save dialog's
  // constructor is the open dialog's.
  TCompItem* item = nullptr;
  // The first search stays in the class and must fail; the second climbs to the parents and must
  // succeed.
  EXPECT_FALSE(FindCls("TSaveDialog")->FindOwnItem("Create", item));
  EXPECT_TRUE(FindCls("TSaveDialog")->FindItem("Create", item));
  // The pointers are compared, so it must be the very item of the open dialog and not a second one
  // with the same name. The second search has written it into item.
  EXPECT_EQ(item, RegisteredItem("TOPENDIALOG.CREATE"));
}

TEST_F(BindingTest, ConstantsHaveTheirValuesAndTypes) {
  // A constant and the value it must have. The type of the variant is part of the expectation,
  // which is why the values are built with such care below.
  struct Case {
    const char* name;
    Variant value;
  };
  // Ordinals are 64-bit integers, colours plain integers, cursors 16-bit and modal results 8-bit
  // numbers. Some values do not follow the order one would expect: taRightJustify is 1 and
  // taCenter 2, and ixCaseInsensitive is 3 although it is registered after ixExpression, which is
  // 4.
  const Case cases[] = {
      {"ssShift", Variant(Int64{0})},  {"ssAlt", Variant(Int64{1})},
      {"ssCtrl", Variant(Int64{2})},   {"ssLeft", Variant(Int64{3})},
      {"ssRight", Variant(Int64{4})},  {"ssMiddle", Variant(Int64{5})},
      {"ssDouble", Variant(Int64{6})}, {"dupIgnore", Variant(Int64{0})},
      {"dupAccept", Variant(Int64{1})}, {"dupError", Variant(Int64{2})},
      {"pi", Variant(3.141592653589793)},
      {"clNavy", Variant(8388608)},    {"crDrag", Variant::FromSmallint(-12)},
      {"alTop", Variant(Int64{1})},    {"mbLeft", Variant(Int64{0})},
      {"mtCustom", Variant(Int64{4})}, {"mtConfirmation", Variant(Int64{3})},
      {"clWhite", Variant(16777215)},  {"prPageNums", Variant(Int64{2})},
      {"mrOk", Variant::FromShortInt(1)}, {"bsToolWindow", Variant(Int64{4})},
      {"sbVertical", Variant(Int64{1})},  {"bsNone", Variant(Int64{0})},
      {"bsSingle", Variant(Int64{1})},
      {"ftUnknown", Variant(Int64{0})},  {"ftInteger", Variant(Int64{3})},
      {"ftDate", Variant(Int64{9})},     {"ftTypedBinary", Variant(Int64{21})},
      {"upWhereAll", Variant(Int64{0})}, {"upWhereKeyOnly", Variant(Int64{2})},
      {"ixPrimary", Variant(Int64{0})},  {"ixDescending", Variant(Int64{2})},
      {"ixExpression", Variant(Int64{4})}, {"ixCaseInsensitive", Variant(Int64{3})},
      {"ukModify", Variant(Int64{0})},   {"ukDelete", Variant(Int64{2})},
      {"ptUnknown", Variant(Int64{0})},  {"ptResult", Variant(Int64{4})},
      {"taLeftJustify", Variant(Int64{0})}, {"taCenter", Variant(Int64{2})},
      {"taRightJustify", Variant(Int64{1})}, {"ecUpperCase", Variant(Int64{1})},
      {"csOwnerDrawVariable", Variant(Int64{4})}, {"cbGrayed", Variant(Int64{2})},
      {"lbOwnerDrawVariable", Variant(Int64{2})}, {"stEllipse", Variant(Int64{4})},
      {"stCircle", Variant(Int64{5})},   {"bsRightLine", Variant(Int64{5})},
      {"bvRaised", Variant(Int64{2})},   {"nbFirst", Variant(Int64{0})},
      {"nbRefresh", Variant(Int64{9})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The constant is read by a small script, so the test covers the compiler's lookup of the name
    // as well as the stored value. For the first case the script is "Result := ssShift;".
    const Variant value = Formula(std::string("Result := ") + c.name + ";");
    // Compared separately because numbers of different types can be equal by value, as mrOk and an
    // integer 1 are.
    EXPECT_EQ(value.VarType(), c.value.VarType());
    EXPECT_TRUE(VarEquals(value, c.value)) << VarToStr(value);
  }
}

// The field-type constants stop at the typed binary type, with none for the
// later types; the index options keep their registration order; the rows
// stand before the properties the classes publish under their names.
TEST_F(BindingTest, DBConstantsAndPublishedRows) {
  // The components of the root class stand in the order of their registration, which is what the
  // comparisons below rely on.
  std::vector<std::string> order;
  for (int i = 0; i < RootCls()->ComponentCount(); ++i)
    order.push_back(RootCls()->Components(i)->Name());
  // Gives the index of a name, compared in its exact letter case. A name that is not in the list
  // gives the size of the list, which lies behind every real position.
  auto position = [&order](const char* name) {
    return std::find(order.begin(), order.end(), name) - order.begin();
  };
  // The registration order goes against the values here: ixExpression is 4 and ixCaseInsensitive
  // 3. Sorting these rows by value would break this check.
  EXPECT_LT(position("ixExpression"), position("ixCaseInsensitive"));
  EXPECT_LT(position("ftTypedBinary"), position("upWhereAll"));
  // The constant takes part in plain arithmetic, 21 + 1 = 22, so a script can still reach a later
  // field type by its number.
  EXPECT_EQ(Run("program p; begin Out(ftTypedBinary + 1); end."), "22\n");
  // No name is registered for that number, so a script that uses it by name does not compile.
  EXPECT_FALSE(RootCls()->HasItem("ftLargeint"));
  // The classes publish these members too, under the same names. The item found must be the one
  // from the table, since a published property item would mean that the row was lost or came too
  // late.
  for (const char* row : {"TDATASET.ACTIVE", "TDATASET.FILTER", "TDATASET.FILTERED",
                          "TDATASOURCE.DATASET", "TFIELD.CALCULATED", "TFIELD.LOOKUP",
                          "TPARAM.DATATYPE", "TPARAM.NAME", "TPARAM.PARAMTYPE", "TPARAM.VALUE"}) {
    SCOPED_TRACE(row);
    TCompItem* item = RegisteredItem(row);
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(item->InheritsFrom(TSysPropItem::StaticClass()));
  }
}

// The control classes publish these members themselves too: the rows stand
// before the published items, so that Booleans, characters and 16-bit values
// read in their own types; what a class publishes without a row still
// answers through its published item.
TEST_F(BindingTest, ControlRowsTheClassesPublish) {
  // If a row gave way to the published item, a script would still run but could read the value in
  // another type, for example a Boolean as 1 in place of True. Going by the kind of item catches
  // this without running a script for each control.
  for (const char* row :
       {"TLABEL.ALIGNMENT", "TLABEL.AUTOSIZE", "TLABEL.FOCUSCONTROL", "TLABEL.SHOWACCELCHAR",
        "TLABEL.TRANSPARENT", "TLABEL.WORDWRAP", "TEDIT.AUTOSELECT", "TEDIT.AUTOSIZE",
        "TEDIT.BORDERSTYLE", "TEDIT.CHARCASE", "TEDIT.MAXLENGTH", "TEDIT.PASSWORDCHAR",
        "TEDIT.READONLY", "TMEMO.ALIGNMENT", "TMEMO.SCROLLBARS", "TMEMO.WANTRETURNS",
        "TMEMO.WANTTABS", "TMEMO.WORDWRAP", "TCOMBOBOX.STYLE", "TCOMBOBOX.ITEMHEIGHT",
        "TCOMBOBOX.MAXLENGTH", "TCOMBOBOX.SORTED", "TBUTTON.CANCEL", "TBUTTON.DEFAULT",
        "TBUTTON.MODALRESULT", "TCHECKBOX.ALIGNMENT", "TCHECKBOX.ALLOWGRAYED",
        "TCHECKBOX.CHECKED", "TCHECKBOX.STATE", "TRADIOBUTTON.ALIGNMENT", "TLISTBOX.COLUMNS",
        "TLISTBOX.EXTENDEDSELECT", "TLISTBOX.INTEGRALHEIGHT", "TLISTBOX.ITEMHEIGHT",
        "TLISTBOX.MULTISELECT", "TLISTBOX.SORTED", "TLISTBOX.STYLE", "TSCROLLBAR.KIND",
        "TSCROLLBAR.LARGECHANGE", "TSCROLLBAR.MAX", "TSCROLLBAR.MIN", "TSCROLLBAR.POSITION",
        "TSCROLLBAR.SMALLCHANGE", "TDBLISTBOX.ITEMS", "TDBCOMBOBOX.ITEMS",
        "TDBRADIOGROUP.ITEMS", "TDBRADIOGROUP.VALUES", "TDBNAVIGATOR.HINTS"}) {
    SCOPED_TRACE(row);
    TCompItem* item = RegisteredItem(row);
    ASSERT_NE(item, nullptr);
    // An item of this class stands for a published property; a row of the table makes another
    // kind.
    EXPECT_FALSE(item->InheritsFrom(TSysPropItem::StaticClass()));
  }
  // The counterpart: HideSelection has no row, so the name must lead to the published item. This
  // also proves that the check above can tell the two kinds apart.
  TCompItem* published = nullptr;
  // The pointer is read on the next line, so a failed search must stop the test.
  ASSERT_TRUE(FindCls("TEdit")->FindOwnItem("HideSelection", published));
  EXPECT_TRUE(published->InheritsFrom(TSysPropItem::StaticClass()));
}

TEST_F(BindingTest, RegisteringAgainChangesNothing) {
  // The fixture has already registered everything once, so the state taken here is a complete one.
  const std::vector<std::string> before = ModelItems();
  // Counted as well because ModelItems reaches only the classes that have a row in the table.
  const int rootItems = Root().CompItemCount();
  // Runs every group a second time over the same model. Each row must notice that its name is
  // taken and leave the first item alone.
  RegisterAllBindings();
  // Compares names, kinds and order, so an item that was swapped or moved is found even when the
  // count stays the same.
  EXPECT_EQ(ModelItems(), before);
  EXPECT_EQ(Root().CompItemCount(), rootItems);

  // A second handler of a registered name is refused; the first one stays.
  EXPECT_EQ(RegisterScriptFunc("TLIST.ADD", &Probe, {pkValue}), nullptr);
  // The name counts as taken in any letter case. Otherwise a script, which ignores case, would
  // have two candidates for one call.
  EXPECT_EQ(RegisterScriptFunc("tlist.add", &Probe, {pkValue}), nullptr);
  // The indexes 0 and 1 come from the real list, which starts empty. The probe would have written
  // -42 twice.
  EXPECT_EQ(Run("program p; begin Out(TestList.Add(0)); Out(TestList.Add(0)); end."), "0\n1\n");

  // A row of a class that no one registered leaves no trace.
  EXPECT_EQ(RegisterScriptProc("TNOSUCHCLASS.ADD", &Probe, {pkValue}), nullptr);
  // The refused registration must not create the class on the way, or a mistyped class name in a
  // table would appear as a new, empty class.
  EXPECT_EQ(FindCls("TNoSuchClass"), nullptr);
}

TEST_F(BindingTest, MembersOfAParentServeItsDescendants) {
  // TStrings members on a string list, TPersistent's Assign on it, TObject's
  // methods on everything.
  EXPECT_EQ(Run("program p; var L: TStringList; M: TStringList;\n"
                "begin\n"
                "  L := L.Create; M := M.Create;\n"
                "  L.Add('x'); M.Assign(L);\n"
                "  Out(M.Strings[0]); Out(M.Equals(L)); M.AddStrings(L); Out(M.Count);\n"
                "  Out(M.Equals(L));\n"
                "  Out(Owner1.CLASSNAMEIS('TComponent'));\n"
                "  L.Free; M.Free;\n"
                "end."),
            "x\nTrue\n2\nFalse\nTrue\n");
}

}  // namespace
}  // namespace qel::test
