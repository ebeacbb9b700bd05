/*
 * Keeps one process-wide record of how the program reaches its application server and which host
 * data it shares. The mode comes either from the connection string, through DetectAppServerMode,
 * or from a host, through AttachAppData. TQELAppData hands the same record on through an
 * interface. Attachments are counted, and the last DetachAppServer drops the server references.
 */
#include "data/qelappserverintf.h"

#include <memory>

#include "data/qeldb.h"
#include "platform/rtl/strutils.h"

namespace qel {

QEL_RTTI(TQELAppData) {
  c.Implements<IXQELGetAppData>();
}

namespace {

struct AppServerState {
  TConnType connType = ctUnknown;
  TIntfRef<IInterface> appServer;
  TIntfRef<IInterface> appServerRef;
  int attachCount = 0;
  TObject* hostRefA = nullptr;
  TObject* hostRefB = nullptr;
  Variant mainValue1, mainValue2;
  std::string appServerName;
  std::unique_ptr<TQELAppData> appData;
};

AppServerState& State() {
  static AppServerState state;
  return state;
}

}  // namespace

bool TQELAppData::GetUsesAppServer() { return UsesAppServer(); }
TObject* TQELAppData::GetHostRefA() { return State().hostRefA; }
IInterface* TQELAppData::GetAppServer() { return State().appServer.Get(); }
IInterface* TQELAppData::GetAppServerRef() { return State().appServerRef.Get(); }
TObject* TQELAppData::GetHostRefB() { return State().hostRefB; }
Variant TQELAppData::GetMainValue1() { return State().mainValue1; }
Variant TQELAppData::GetMainValue2() { return State().mainValue2; }

// The key must be given in upper case, because only the text is converted before the search. The
// value is cut from the original text and keeps its case: in "Host=a;AppServer=Local;" the key
// APPSERVER is found at 7, so the value runs from 17 up to the semicolon at 22. A missing key and
// an empty value both give the default.
std::string ConnStringValue(const std::string& text, const std::string& key,
                            const std::string& defaultValue) {
  const std::size_t found = UpperCase(text).find(key + "=");
  if (found == std::string::npos) return defaultValue;
  const std::size_t start = found + key.size() + 1;
  const std::size_t end = text.find(';', start);
  const std::string value = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
  return value.empty() ? defaultValue : value;
}

TConnType ConnTypeFromString(const std::string& connectionString) {
  // The default of one blank guarantees a first character to switch on; it falls through to
  // ctUnknown.
  switch (ConnStringValue(UpperCase(connectionString), "APPSERVER", " ")[0]) {
    case 'S': return ctSocket;
    case 'D': return ctDCOM;
    case 'L': return ctLocal;
    default: return ctUnknown;
  }
}

void DetectAppServerMode() { SetConnType(ConnTypeFromString(ResolveConnectionString(""))); }

TConnType ConnType() { return State().connType; }
void SetConnType(TConnType type) { State().connType = type; }
bool UsesAppServer() { return ConnType() != ctUnknown; }
bool IsLocalAppServer() { return ConnType() == ctLocal; }
bool IsRemoteAppServer() { return ConnType() != ctUnknown && ConnType() != ctLocal; }
// Tests appServer alone: a host that supplied only the second reference does not count as
// attached.
bool AppServerAttached() { return IsRemoteAppServer() && State().appServer; }
IInterface* GetAppServer() { return State().appServer.Get(); }
IInterface* GetAppServerIntf() { return State().appServerRef.Get(); }
int AppServerAttachCount() { return State().attachCount; }
const std::string& AppServerName() { return State().appServerName; }

IXQELGetAppData* GetAppData() {
  AppServerState& state = State();
  // Made on first request and owned by the state, so callers borrow the pointer.
  if (!state.appData) state.appData.reset(Create<TQELAppData>());
  return state.appData.get();
}

// A nil host counts as one detach and answers false.
bool AttachAppData(IXQELGetAppData* hostData) {
  if (!hostData) {
    DetachAppServer();
    return false;
  }
  AppServerState& state = State();
  if (IInterface* server = hostData->GetAppServer()) {
    state.appServer = server;
    state.appServerRef = server;
  } else {
    // Clears a server left from an earlier attach, so that GetAppServer does not go on answering
    // it.
    state.appServer = nullptr;
    state.appServerRef = hostData->GetAppServerRef();
  }
  state.hostRefA = hostData->GetHostRefA();
  state.hostRefB = hostData->GetHostRefB();
  state.mainValue1 = hostData->GetMainValue1();
  state.mainValue2 = hostData->GetMainValue2();
  ServerKind = hostData->GetServerKind();
  state.connType = ctFromActiveForm;
  ++state.attachCount;
  return true;
}

void DetachAppServer() {
  AppServerState& state = State();
  // Never below zero: a detach too many must not keep the next server attached for ever.
  if (state.attachCount == 0) return;
  --state.attachCount;
  // After two attaches the first detach leaves the count at 1 and keeps both references; the
  // second releases them.
  if (state.attachCount == 0) {
    state.appServer = nullptr;
    state.appServerRef = nullptr;
  }
}

}  // namespace qel
