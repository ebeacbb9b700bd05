/*
 * Keeps tree nodes and the data objects they share in step, and offers helpers that read rows, set
 * query parameters, draw styles and check typed text. A node holds a pointer to its object and the
 * object holds a list of its nodes; SetNodeObject updates both sides, and whichever step removes
 * the last link deletes the object. The identifier and drawing routines reach that object through
 * DBNodeObjectOf for tree nodes and through the item's Data for list items. The search routines at
 * the end share no state with the nodes: a value is first checked, then turned into SQL text.
 */
#include "grids/qeldbnodeobject.h"

#include <algorithm>

#include "core/qelcls.h"
#include "core/qelmessages.h"
#include "core/qelsys.h"
#include "data/qeldsutil.h"
#include "grids/qeldbtreeview.h"
#include "grids/qeltextstyles.h"
#include "platform/db/dataset.h"
#include "platform/db/fields.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/floats.h"
#include "platform/rtl/format.h"
#include "platform/rtl/strutils.h"
#include "platform/ui/graphics.h"

namespace qel {

QEL_RTTI(TDBNodeObject) {}
QEL_RTTI(TCoTreeNode) {
  c.Implements<IInterface, IInterfaceComponentReference>();
  c.Implements<IInterfaceComponentReference>();
}
QEL_RTTI(TDBTreeNode) {}
QEL_RTTI(TCustomDBTreeView) {}

// ---- TDBNodeObject -----------------------------------------------------------------

TDBNodeObject::TDBNodeObject(TDBNodeObject* source) { Assign(source); }

// The link list is left alone: links belong to the nodes attached to this very object, so a copy
// made from a linked object starts with no links and its maker has to free it or attach it. A
// source of another class goes to the base class.
void TDBNodeObject::Assign(TPersistent* source) {
  auto* other = dynamic_cast<TDBNodeObject*>(source);
  if (!other) {
    TCoPersistent::Assign(source);
    return;
  }
  Enabled = other->Enabled;
  Loaded = other->Loaded;
  IsRoot = other->IsRoot;
  ID = other->ID;
  Tag = other->Tag;
  TextStyle = other->TextStyle;
}

// A node is entered once at most, so one RemoveLink is enough to let go and HasLinks stays a
// reliable test for deletion.
void TDBNodeObject::AddLink(TDBTreeNode* node) {
  if (!IsLinked(node)) links_.push_back(node);
}

void TDBNodeObject::RemoveLink(TDBTreeNode* node) {
  links_.erase(std::remove(links_.begin(), links_.end(), node), links_.end());
}

bool TDBNodeObject::IsLinked(const TDBTreeNode* node) const {
  return std::find(links_.begin(), links_.end(), node) != links_.end();
}

void FreeNodeObject(TDBNodeObject* object) {
  if (!object) return;
  if (object->HasLinks()) throw Exception("TDBNodeObject.Links.Count > 0");
  delete object;
}

// ---- Nodes -------------------------------------------------------------------------

TCoTreeNode::~TCoTreeNode() { companion_.Free(); }

TComponent* TCoTreeNode::GetComponent() {
  return companion_.Get(EventOf<&TCoTreeNode::Notification>(this));
}

void TCoTreeNode::Notification(TComponent*, TOperation) {}

TDBTreeNode::TDBTreeNode(TTreeNodes* owner) : TCoTreeNode(owner) {
  SetNodeObject(this, new TDBNodeObject);
}

// The object may be one that other nodes already show; this node then becomes one more link. With
// a null object SetNodeObject returns at once and the node stays without one.
TDBTreeNode::TDBTreeNode(TTreeNodes* owner, TDBNodeObject* object, const std::string& text)
    : TCoTreeNode(owner) {
  SetText(text);
  SetNodeObject(this, object);
}

void TDBTreeNode::BeforeDestruction() {
  // The tree is told first, while the object is still attached, so an override of NodeDestroyed
  // can still read the node's identifier.
  if (auto* tree = dynamic_cast<TCustomDBTreeView*>(TreeView())) tree->NodeDestroyed(this);
  // Detaching cannot meet a stranger here: only SetNodeObject links, and it
  // links this node to the object it stores.
  if (TDBNodeObject* object = nodeObject_) {
    // The pointer is cleared before the object can be deleted, so the node does not hold a
    // dangling one during the rest of its destruction.
    nodeObject_ = nullptr;
    object->RemoveLink(this);
    if (!object->HasLinks()) delete object;
  }
  TCoTreeNode::BeforeDestruction();
}

// Copies the contents of the other node's object into this node's own object; the two nodes do not
// come to share one. Other nodes linked to this node's object see the new values too. If either
// node has no object, only the inherited part is copied.
void TDBTreeNode::Assign(TPersistent* source) {
  TCoTreeNode::Assign(source);
  auto* other = dynamic_cast<TDBTreeNode*>(source);
  if (!IsDestroying() && other && nodeObject_ && other->nodeObject_)
    nodeObject_->Assign(other->nodeObject_);
}

void SetNodeObject(TDBTreeNode* node, TDBNodeObject* object) {
  // Setting the same object again must stop here: with this node as its sole link, the steps below
  // would delete the object and then attach the freed pointer.
  if (!node || node->nodeObject_ == object) return;
  if (TDBNodeObject* old = node->nodeObject_) {
    // Tested before anything changes, so the exception leaves the node and both objects as they
    // were.
    if (!old->IsLinked(node)) throw Exception("Неиспользуемый элемент дерева");
    old->RemoveLink(node);
    node->nodeObject_ = nullptr;
    if (!old->HasLinks()) delete old;
  }
  node->nodeObject_ = object;
  if (object) object->AddLink(node);
}

// ---- Identifiers -------------------------------------------------------------------

Variant TreeNodeObjectID(const TDBNodeObject* object) { return object ? object->ID : Variant(); }

TDBNodeObject* DBNodeObjectOf(const TTreeNode* node) {
  auto* dbNode = dynamic_cast<const TDBTreeNode*>(node);
  return dbNode ? dbNode->NodeObject() : nullptr;
}

Variant TreeNodeID(const TTreeNode* node) {
  // Any node whose object is set: only data tree nodes have one here.
  return TreeNodeObjectID(DBNodeObjectOf(node));
}

Variant DBTreeNodeID(const TTreeNode* node) { return TreeNodeObjectID(DBNodeObjectOf(node)); }

Variant ListItemID(const TListItem* item) {
  // The cast is unchecked: the item's Data must be null or point to a TDBNodeObject.
  return item ? TreeNodeObjectID(static_cast<const TDBNodeObject*>(item->Data())) : Variant();
}

void ExpandParents(TTreeNode* node) {
  if (!node) return;
  // The chain is gathered from the parent upwards and walked backwards to start at the top. Each
  // ancestor is tested for being alive just before its turn, so one freed during an earlier
  // expansion is skipped.
  std::vector<TTreeNode*> chain;
  for (TTreeNode* parent = node->Parent(); parent; parent = parent->Parent()) chain.push_back(parent);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    if (IsLiveObject(*it)) (*it)->Expand(false);
}

void MarkPath(TTreeNode* node, bool value) {
  if (!node || !node->Owner()) return;
  // Marks are cleared across the whole tree first, so at most one path stays marked; with `value`
  // false no mark is left at all.
  for (TTreeNode* n = node->Owner()->GetFirstNode(); n; n = n->GetNext())
    if (auto* dbNode = dynamic_cast<TDBTreeNode*>(n)) dbNode->Marked = false;
  for (TTreeNode* n = node; n; n = n->Parent())
    if (auto* dbNode = dynamic_cast<TDBTreeNode*>(n)) dbNode->Marked = value;
}

// ---- Values of a row ---------------------------------------------------------------

namespace {

// Booleans, nulls and strings are not integers here, even a string of digits; the callers give
// their default for nulls and strings.
bool DbNodeIsIntegerValue(const Variant& v) {
  switch (v.BaseType()) {
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
    case varQWord:
      return true;
    default:
      return false;
  }
}

}  // namespace

Integer IntFieldValue(TDataSet* dataSet, const std::string& name, Integer defaultValue) {
  if (name.empty()) return defaultValue;
  const Variant value = dataSet->FieldByName(name)->AsVariant();
  if (DbNodeIsIntegerValue(value) || (VarIsFloat(value) && IsOracle())) return value.AsInteger();
  return defaultValue;
}

bool BoolFieldValue(TDataSet* dataSet, const std::string& name, bool defaultValue) {
  if (name.empty()) return defaultValue;
  const Variant value = dataSet->FieldByName(name)->AsVariant();
  if (value.BaseType() == varBoolean) return value.AsBoolean();
  // Compared as a double, so a fraction such as 0.5 counts as true instead of being cut to 0.
  if (DbNodeIsIntegerValue(value) || VarIsFloat(value)) return value.AsDouble() != 0;
  return defaultValue;
}

void SetLastParams(TDataSet* dataSet, const Variant& values) {
  if (!dataSet) return;
  const int count = GetParamCount(dataSet);
  if (count == 0) return;
  std::vector<std::pair<int, Variant>> wanted;
  if (values.IsArray()) {
    const int low = VarArrayLowBound(values, 1);
    const int high = VarArrayHighBound(values, 1);
    const int k = high - low;
    // Aligns the last value with the last parameter. With 5 parameters and 2 values k is 1, so the
    // indexes are 3 and 4; with 1 parameter and 2 values they are -1 and 0, and the first value is
    // dropped. An empty array has k = -1 and adds nothing.
    for (int i = 0; i <= k; ++i) wanted.emplace_back(count - k - 1 + i, VarArrayGet(values, {low + i}));
  } else {
    wanted.emplace_back(count - 1, values);
  }
  bool closed = false;
  for (auto& [index, value] : wanted) {
    // More values than parameters: the first ones have nowhere to go.
    if (index < 0) continue;
    if (value.BaseType() == varOleStr) value = Variant(value.AsString());
    const Variant current = GetParamValue(dataSet, index);
    // Equal values are passed over before the close, so an open data set stays open when nothing
    // differs. Once closed it is not reopened here; that is left to the caller.
    if (VarElementsEqual(current, value)) continue;
    if (!closed) {
      dataSet->Close();
      closed = true;
    }
    SetParamValue(dataSet, index, value, ftUnknown);
  }
}

// ---- Drawing in text styles --------------------------------------------------------

namespace {

qeltextstyles::TTextStyle* DbNodeStyle(bool selected, Integer number) {
  return FindTextStyle(TextStyles, (selected ? "TreeS" : "Tree") + IntToStr(number));
}

// The font of the style, without telling the font's listeners.
void DbNodeAssignFontQuietly(TFont* font, TFont* source) {
  // The handler is put back on both ways out; otherwise a failed Assign would leave the font
  // silent for good.
  TNotifyEvent saved = font->OnChange;
  font->OnChange = TNotifyEvent();
  try {
    font->Assign(source);
  } catch (...) {
    font->OnChange = saved;
    throw;
  }
  font->OnChange = saved;
}

}  // namespace

void DrawTreeNodeStyle(TCustomTreeView* tree, TTreeNode* node, TCustomDrawState state, bool& defaultDraw) {
  (void)state;
  (void)defaultDraw;
  TDBNodeObject* object = DBNodeObjectOf(node);
  if (!tree || !object || object->TextStyle <= 0) return;
  auto* dbTree = dynamic_cast<TDBTreeView*>(tree);
  if (dbTree && node == dbTree->DropNode) return;
  TTreeNode* rightClick = dbTree ? dbTree->RightClickNode() : nullptr;
  TCanvas* canvas = tree->Canvas();
  const bool rightClicked = rightClick && node == rightClick;
  // Selection is read from the canvas font colour, so this must run before the style's font
  // replaces it. While a right-clicked node exists, only that node counts as selected and the
  // others take the plain style: with text style 3, "TreeS3" for it and "Tree3" for the rest.
  const bool selected = (canvas->Font()->Color() == clHighlightText && !rightClick) || rightClicked;
  qeltextstyles::TTextStyle* style = DbNodeStyle(selected, object->TextStyle);
  if (!style) return;
  if (rightClicked) DbNodeAssignFontQuietly(canvas->Font(), style->Format()->Font());
  else canvas->Font()->Assign(style->Format()->Font());
  // A font in the highlight text colour keeps the brush already set; any other gets the tree's own
  // background.
  if (canvas->Font()->Color() != clHighlightText) canvas->Brush()->SetColor(tree->Color());
}

void DrawListItemStyle(TCustomListView* listView, TListItem* item, TCustomDrawState state,
                       bool& defaultDraw) {
  defaultDraw = true;
  auto* object = item ? static_cast<TDBNodeObject*>(item->Data()) : nullptr;
  if (!listView || !object || object->TextStyle <= 0) return;
  // Unlike the tree, the list relies on the draw state for selection and leaves the brush alone. A
  // missing style leaves the canvas font unchanged.
  if (qeltextstyles::TTextStyle* style = DbNodeStyle(state.Contains(cdsSelected), object->TextStyle))
    listView->Canvas()->Font()->Assign(style->Format()->Font());
}

}  // namespace qel

namespace qel {

// ---- Checks and conversions of typed search values ---------------------------------

namespace {

void WarnBadSearchDate(const std::string& text) {
  ShowWarning(Format("Неверное значение даты \"%s\"", {Variant(text)}));
}

std::string QuoteSearchSQLText(const std::string& text, bool quote) {
  return quote ? QuoteText(text, '\'', true) : text;
}

}  // namespace

bool CheckDateText(const std::string& text) {
  TDateTime value = 0;
  if (TryStrToDate(text, value)) return true;
  WarnBadSearchDate(text);
  return false;
}

bool CheckDateTimeText(const std::string& text) {
  const std::string trimmed = Trim(text);
  // Outer blanks are gone by now, so a blank found here separates date from time.
  if (trimmed.find(' ') == std::string::npos) return CheckDateText(trimmed);
  TDateTime value = 0;
  if (TryStrToDateTime(trimmed, value)) return true;
  ShowWarning(Format("Неверное значение даты/времени \"%s\"", {Variant(trimmed)}));
  return false;
}

namespace {

// The text goes into SQL as it stands, so it must be a number there too:
// an optional sign, digits with at most one decimal separator (point or
// comma) and an optional complete exponent, blanks only around it. Words
// the conversion also knows ("nan", "inf") and halves ("." or "1e+") are
// not numbers.
bool IsPlainNumberText(const std::string& text) {
  const std::string number = Trim(text);
  std::size_t i = 0;
  // Moves past a run of digits and returns its length, which may be 0.
  const auto digits = [&] {
    const std::size_t start = i;
    while (i < number.size() && number[i] >= '0' && number[i] <= '9') ++i;
    return i - start;
  };
  if (i < number.size() && (number[i] == '+' || number[i] == '-')) ++i;
  std::size_t mantissa = digits();
  if (i < number.size() && (number[i] == '.' || number[i] == ',')) {
    ++i;
    mantissa += digits();
  }
  // Digits on either side of the separator will do: "5." and ".5" both count 1, while "." counts 0
  // and fails.
  if (mantissa == 0) return false;
  if (i < number.size() && (number[i] == 'e' || number[i] == 'E')) {
    ++i;
    if (i < number.size() && (number[i] == '+' || number[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  // Anything left over makes the text fail: "1.2.3" stops at the second point and "1 000" at the
  // blank.
  return i == number.size();
}

}  // namespace

bool CheckFloatText(const std::string& text) {
  if (!IsPlainNumberText(text)) {
    ShowWarning(Format("Неверное числовое значение \"%s\"", {Variant(text)}));
    return false;
  }
  double value = 0;
  if (TryStrToFloat(text, value)) return true;
  // Only a copy is changed, so the warning shows what was typed. The check above let through one
  // separator at most, so a single swap is enough: "1,5" is tried again as "1.5".
  std::string other = text;
  if (const auto comma = other.find(','); comma != std::string::npos)
    other[comma] = '.';
  else if (const auto point = other.find('.'); point != std::string::npos)
    other[point] = ',';
  if (TryStrToFloat(other, value)) return true;
  ShowWarning(Format("Неверное числовое значение \"%s\"", {Variant(text)}));
  return false;
}

std::string DateToSQLText(const std::string& text, bool quote) {
  TDateTime value = 0;
  if (!TryStrToDate(text, value)) {
    WarnBadSearchDate(text);
    return QuoteSearchSQLText(text, quote);
  }
  return QuoteSearchSQLText(FormatDateTime("yyyy-mm-dd", value), quote);
}

std::string DateTimeToSQLText(const std::string& text, bool quote) {
  const std::string trimmed = Trim(text);
  if (trimmed.find(' ') == std::string::npos) return DateToSQLText(trimmed, quote);
  TDateTime value = 0;
  if (!TryStrToDateTime(trimmed, value)) {
    WarnBadSearchDate(trimmed);
    return QuoteSearchSQLText(trimmed, quote);
  }
  // In this format "nn" stands for minutes, as "mm" is the month.
  return QuoteSearchSQLText(FormatDateTime("yyyy-mm-dd hh:nn:ss", value), quote);
}

}  // namespace qel
