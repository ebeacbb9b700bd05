/*
 * Gives running scripts their storage: the frames that hold values, the stack their slots lie on,
 * and the limits on how deep calls may nest. A code item lays out Self and Result among its
 * variables and plans its calls from that layout; a change to the variables drops the plan, and
 * the next call makes it anew. Value frames are linked through their parents, and a lookup climbs
 * these links until the owner matches. The slot stack, the call depth and the stack bounds are
 * plain globals without locks, so scripts must not run on two threads at once.
 */
#include "script/qelcodef.h"

#include <pthread.h>

#include <unordered_map>
#include <vector>

#include "platform/rtl/strutils.h"

namespace qel {

void RaiseFrameError(const char* frameClass, const std::string& text) {
  throw Exception(std::string(frameClass) + "! " + text);
}

// ---- Value frames ----------------------------------------------------------------------

TValueFrame* TValueFrame::FindValueFrame(TObject* owner) {
  // A frame may itself have no owner, as the parameters of code without an entry do, so a null
  // argument could otherwise match one of those.
  if (!owner) throw Exception("TValueFrame.FindValueFrame(AOwner = nil)");
  for (TDataFrame* frame = this; frame; frame = frame->Parent()) {
    // The chain is typed as plain data frames; the class test is what makes the downcast valid,
    // and a frame of another kind is passed over even when its owner matches.
    if (frame->Owner() == owner && frame->InheritsFrom(TValueFrame::StaticClass()))
      return static_cast<TValueFrame*>(frame);
  }
  throw Exception("TValueFrame.FindValueFrame = nil");
}

// The range is the one the actual frame class defines through IndexValid, and the error carries
// that class's name, such as "TFieldFrame! Range Error".
void TValueFrame::CheckIndex(int index) const {
  if (!IndexValid(index)) RaiseFrameError(ClassType()->Name(), "Range Error");
}

Variant TValueFrame::GetValue(int index) const {
  CheckIndex(index);
  return values_[index];
}

void TValueFrame::SetValue(int index, const Variant& value) {
  // Slots outside the frame are refused like reads (the compiler makes none).
  CheckIndex(index);
  values_[index] = value;
}

// The base is built before array_ exists, so it starts with null and the body sets values_
// afterwards. A negative count becomes 0; cast to size_t as it is, it would ask for a huge array.
TFieldFrame::TFieldFrame(TObject* owner, TFieldFrame* parent, int count)
    : TValueFrame(nullptr, owner, parent),
      array_(std::make_unique<Variant[]>(static_cast<std::size_t>(count > 0 ? count : 0))),
      count_(count > 0 ? count : 0) {
  values_ = array_.get();
}

// Deleting the frame of the most derived class frees the whole chain, each frame deleting its
// parent in turn. A parent must therefore never be shared or deleted separately.
TFieldFrame::~TFieldFrame() {
  delete static_cast<TFieldFrame*>(parent_);
}

TFieldFrame* NewScriptObject(TCls* cls) {
  if (!cls) throw Exception("NewScriptObject: no class");
  // Most derived first; the frame of each script ancestor is its parent.
  std::vector<TCls*> chain;
  // The limit of 256 classes also ends the walk should the parent links form a loop.
  for (TCls* c = cls; c && !c->NativeClass() && chain.size() < 256; c = c->ClsParent()) {
    if (c == RootCls()) break;
    chain.push_back(c);
  }
  TFieldFrame* frame = nullptr;
  // Ancestors are built first because a frame needs its parent at construction. For C derived from
  // B derived from A, the chain holds C, B, A and the frames are made as A, B, C; the one for C is
  // returned.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    try {
      frame = new TFieldFrame(*it, frame, (*it)->ComponentCount());
    } catch (...) {
      // The assignment did not happen when construction threw, so frame still holds the last
      // finished ancestor, and deleting it frees all those made so far.
      delete frame;
      throw;
    }
  }
  // A native class or the root class leaves the chain empty; the caller still gets an object, with
  // no slots.
  if (!frame) frame = new TFieldFrame(cls, nullptr, 0);
  return frame;
}

TVarFrame::TVarFrame(TObject* owner, TDataFrame* parent, int count)
    : TValueFrame(nullptr, owner, parent),
      array_(std::make_unique<Variant[]>(static_cast<std::size_t>(count > 0 ? count : 0))),
      count_(count > 0 ? count : 0) {
  values_ = array_.get();
}

// array_ stays null here, so the slots are not freed with the frame and must outlive it.
TVarFrame::TVarFrame(TObject* owner, TDataFrame* parent, Variant* values, int count) noexcept
    : TValueFrame(values, owner, parent), count_(count) {}

TInternalParamFrame::TInternalParamFrame(TObject* owner, TStackFrame& stack, int n)
    : TCustomParamFrame(nullptr, owner, stack.Parent()), count_(n) {
  // The test comes before the count changes, so a failed take leaves the stack as it was. With 5
  // values and n = 2 the count becomes 3 and the arguments are slots 3 and 4; a later Push would
  // overwrite them.
  if (n < 0 || stack.count_ < n) RaiseFrameError("TInternalParamFrame", "Param's Stack Error");
  stack.count_ -= n;
  values_ = stack.values_ + stack.count_;
}

TInternalParamFrame::TInternalParamFrame(TObject* owner, TDataFrame* parent, Variant* values,
                                         int n) noexcept
    : TCustomParamFrame(values, owner, parent), count_(n) {}

TExternalParamFrame::TExternalParamFrame(TObject* owner, TDataFrame* parent,
                                         std::span<Variant> args) noexcept
    : TCustomParamFrame(args.data(), owner, parent), count_(static_cast<int>(args.size())) {}

// ---- The operand stack ----------------------------------------------------------------

TStackFrame::TStackFrame(TObject* instance, TDataFrame* varFrame, int size)
    : TDataFrame(nullptr, instance, varFrame),
      array_(std::make_unique<Variant[]>(static_cast<std::size_t>(size > 0 ? size : 0))),
      size_(size > 0 ? size : 0) {
  values_ = array_.get();
}

TStackFrame::TStackFrame(TObject* instance, TDataFrame* varFrame, Variant* values,
                         int size) noexcept
    : TDataFrame(values, instance, varFrame), size_(size) {}

TStackFrame::~TStackFrame() {
  // Slots that live elsewhere go back empty.
  if (!array_)
    for (int i = 0; i < count_; ++i) values_[i].Clear();
}

void TStackFrame::Push(const Variant& value) {
  if (count_ >= size_) RaiseFrameError("TStackFrame", "Stack overflow");
  values_[count_++] = value;
}

Variant TStackFrame::Pop() {
  if (count_ <= 0) RaiseFrameError("TStackFrame", "Stack underflow");
  // The value is moved out rather than copied, and the slot becomes the next one Push fills.
  return std::move(values_[--count_]);
}

TValueFrame* TStackFrame::FindValueFrame(TObject* owner) {
  // The operand stack is no value frame itself, so the search starts at its parent, the variable
  // frame.
  if (!parent_ || !parent_->InheritsFrom(TValueFrame::StaticClass()))
    throw Exception("TStackFrame.FindValueFrame: Parent = nil");
  return static_cast<TValueFrame*>(parent_)->FindValueFrame(owner);
}

// ---- Frames made on demand --------------------------------------------------------------

struct TRunContext::TOwnFrames {
  std::optional<TExternalParamFrame> params;
  // Declared after params so that it is destroyed first, as its frame points to the parameter
  // frame.
  std::optional<TVarFrame> vars;
};

// Defined here because the header only declares TOwnFrames, and a delete needs the complete type.
void TRunContext::TOwnFramesDeleter::operator()(TOwnFrames* frames) const noexcept {
  delete frames;
}

TValueFrame* TRunContext::ParamFrame() {
  if (!paramFrame) {
    if (!own_) own_.reset(new TOwnFrames);
    own_->params.emplace(paramOwner, nullptr,
                         std::span<Variant>(params, static_cast<std::size_t>(paramCount)));
    paramFrame = &*own_->params;
  }
  return paramFrame;
}

TValueFrame* TRunContext::VarFrame() {
  if (!varFrame) {
    // The parameter frame comes first: it is the parent through which a lookup climbs from the
    // variables to the parameters, and making it also allocates own_.
    TValueFrame* parent = ParamFrame();
    own_->vars.emplace(varOwner, parent, vars, varCount);
    varFrame = &*own_->vars;
  }
  return varFrame;
}

// ---- Slots and depth of running calls -------------------------------------------------------

namespace calls {

TSlotStack slotStack;
int callDepth = 0;
char* stackFloor = nullptr;
char* stackLow = nullptr;
char* stackHigh = nullptr;
// With a room of 0 the first guarded call fails the quick comparison whatever its address, and so
// reaches CheckStackRoom, which finds the real bounds.
std::uintptr_t stackRoom = 0;

// Chunks too small for n are skipped but kept for later calls. A request for 70000 slots exceeds
// the usual 65536 and gets a chunk of exactly 70000. Growing the vector moves only the chunk
// records, not the slot arrays, so pointers held by running calls stay valid.
void TSlotStack::MoveToChunkFor(std::size_t n) {
  std::size_t next = current_ == kNoChunk ? 0 : current_ + 1;
  for (;; ++next) {
    if (next == chunks_.size()) {
      std::size_t size = n > kChunkSlots ? n : kChunkSlots;
      chunks_.push_back(Chunk{std::make_unique<Variant[]>(size), size});
    }
    if (chunks_[next].size >= n) break;
  }
  Enter(next);
  // Enter sets only the bounds of a real chunk; the top is left to its caller, since Release
  // restores it from a mark instead.
  top_ = base_;
}

void StackOverflow() { RaiseFrameError("TStackFrame", "Stack overflow"); }

void FindStackFloor(char* here) {
  pthread_attr_t attr;
  void* low = nullptr;
  std::size_t size = 0;
  if (pthread_getattr_np(pthread_self(), &attr) == 0) {
    pthread_attr_getstack(&attr, &low, &size);
    pthread_attr_destroy(&attr);
  }
  if (!low || size == 0) {
    // Unknown: allow a generous 4 MiB below here.
    stackLow = here - (4u << 20);
    // One past the address, so that this call itself counts as inside the known stack.
    stackHigh = here + 1;
    stackFloor = stackLow;
    stackRoom = static_cast<std::uintptr_t>(stackHigh - stackFloor);
    return;
  }
  stackLow = static_cast<char*>(low);
  stackHigh = stackLow + size;
  // A quarter of the stack (at most 1 MiB) stays for the native code that
  // scripts call and for unwinding.
  std::size_t reserve = size / 4 < (1u << 20) ? size / 4 : (1u << 20);
  stackFloor = stackLow + reserve;
  stackRoom = static_cast<std::uintptr_t>(stackHigh - stackFloor);
}

void CheckStackRoom(char* here) {
  // An address outside the known bounds means the first call or another thread's stack, so the
  // bounds are renewed before the floor is judged.
  if (here < stackLow || here >= stackHigh) FindStackFloor(here);
  if (here < stackFloor) StackOverflow();
}

}  // namespace calls

// ---- TCodeVars -------------------------------------------------------------------------------

TCodeVars::TCodeVars(TComponent* owner) : TComp(owner) {
  if (owner && owner->InheritsFrom(TCodeItem::StaticClass())) code_ = static_cast<TCodeItem*>(owner);
}

void TCodeVars::Notification(TComponent* component, TOperation operation) {
  TComp::Notification(component, operation);
  // A code item under destruction is left alone, since its variables are going down with it.
  if (code_ && !code_->IsDestroying()) code_->Code()->ForgetPlan();
}

bool TCodeVars::FindItemFrom(const std::string& name, TCompItem*& item, int depth) const {
  if (!code_ || !code_->IsFormula()) return TComp::FindItemFrom(name, item, depth);
  if (FindOwnItem(name, item)) return true;
  TEntryItem* entry = code_->EntryItem();
  if (TEntryCls* signature = entry ? entry->SignatureCls() : nullptr) {
    // The signature class is shared between formulas, so only its parameters count; any other item
    // found there is discarded and the search goes on in the entry's scope.
    if (signature->FindOwnItem(name, item) && item->InheritsFrom(TParamItem::StaticClass()))
      return true;
    item = nullptr;
  }
  // No node lists this one, so the search cannot come back here.
  TComp* scope = code_->EntryScope();
  return scope && scope->FindItem(name, item);
}

// ---- TCodeItem -------------------------------------------------------------------------------

class TCodeItem::TLabelNames {
public:
  std::unordered_map<std::string, TLabelItem*> byName;
};

TCodeItem::TCodeItem(TComponent* owner)
    : TCodeWriter(owner), labelNames_(std::make_unique<TLabelNames>()) {
  vars_ = Create<TCodeVars>(this);
  if (owner && owner->InheritsFrom(TEntryItem::StaticClass())) {
    entry_ = static_cast<TEntryItem*>(owner);
    entry_->OnCallCall = EventOf<&TCodeItem::Call>(this);
  }
}

TCodeItem::~TCodeItem() {
  // An entry that is going anyway keeps its handler (it may be half destroyed).
  if (entry_ && !entry_->ComponentState().Contains(csDestroying) &&
      entry_->OnCallCall.Method().Data == this)
    entry_->OnCallCall = nullptr;
}

TComp* TCodeItem::EntryScope() const noexcept {
  if (!entry_) return nullptr;
  if (TComp* master = entry_->Master()) return master;
  TComponent* owner = entry_->Owner();
  return owner && owner->InheritsFrom(TComp::StaticClass()) ? static_cast<TComp*>(owner) : nullptr;
}

TComp* TCodeItem::BuildFrameLayout() {
  // Repeated calls answer the same node, so Self and Result are created once.
  if (laidOut_ || !entry_) return vars_;
  laidOut_ = true;
  TEntryCls* signature = entry_->SignatureCls();
  if (signature && !formula_) signature->AddItem("Vars", vars_);
  vars_->SetName("Vars");
  TComponent* entryOwner = entry_->Owner();
  if (entryOwner && entryOwner->InheritsFrom(TCls::StaticClass())) {
    self_ = Create<TConstItem>(vars_);
    self_->SetCls(static_cast<TCls*>(entryOwner));
    self_->SetName("Self");
  }
  // Self, where there is one, is created before Result, and locals follow. A method that is a
  // function thus has Self in slot 0, Result in slot 1 and its first local in slot 2.
  if (signature && signature->InheritsFrom(TFunctionCls::StaticClass())) {
    result_ = Create<TVarItem>(vars_);
    result_->SetCls(static_cast<TFunctionCls*>(signature)->ResultCls());
    result_->SetName("Result");
  }
  return vars_;
}

// Needs a Result item, which ResultSlot checks before it calls this.
int TCodeItem::FindResultSlot() const noexcept {
  // Items of "Vars" are only ever added: the slot, once known, stays.
  resultSlot_ = result_->Slot();
  return resultSlot_;
}

TLabelItem* TCodeItem::FindLabel(const std::string& name) const {
  // Names are stored and sought in upper case, so "Done" and "DONE" are one label.
  auto it = labelNames_->byName.find(AnsiUpperCase(name));
  return it == labelNames_->byName.end() ? nullptr : it->second;
}

TLabelItem* TCodeItem::AddNamedLabel(const std::string& name) {
  TLabelItem* label = NewLabel();
  // emplace keeps an existing entry: for a name already present, FindLabel goes on answering the
  // first label, so look the name up before adding it.
  labelNames_->byName.emplace(AnsiUpperCase(name), label);
  return label;
}

void TCodeItem::PlanCalls(TObject* paramOwner) {
  // This context never runs: it has no instance or arguments and serves only to carry the sizes
  // and owners the plan is made from.
  TRunContext context(nullptr, {}, paramOwner, vars_, VarCount(), StackSize(), ResultSlot());
  Code()->KeepPlan(context);
}

void TCodeItem::Call(Variant& result, TObject* instance, std::span<Variant> args) {
  // The default form assumes a native caller: the result may already hold a value, which is
  // released, and the arguments are not lent on to callees.
  RunCall(result, instance, args);
}

// ---- Type information ----------------------------------------------------------------------

QEL_RTTI(TDataFrame) {}
QEL_RTTI(TValueFrame) {}
QEL_RTTI(TFieldFrame) {}
QEL_RTTI(TVarFrame) {}
QEL_RTTI(TCustomParamFrame) {}
QEL_RTTI(TInternalParamFrame) {}
QEL_RTTI(TExternalParamFrame) {}
QEL_RTTI(TStackFrame) {}
QEL_RTTI(TCodeVars) {}
QEL_RTTI(TCodeItem) {
  c.Property("VarCount", &TCodeItem::VarCount);
}

}  // namespace qel
