/*
 * Checks how a connection string selects the application server type, how that type answers the
 * mode questions, and how attaching a host replaces the current server until it is detached. The
 * type and ServerKind are global, so the tests that change them hold a ModeKept. THost plays the
 * host, and TCountedServer reports its own destruction, which makes the reference counting visible
 * from outside.
 */
#include "data/qelappserverintf.h"

#include <gtest/gtest.h>

namespace qel {
namespace {

// A counted server whose release can be seen.
class TCountedServer : public TInterfacedObject {
  QEL_CLASS(TCountedServer, TInterfacedObject)

public:
  // The flag belongs to the caller and must outlive the object, whose destructor writes to it.
  explicit TCountedServer(bool* freed) : freed_(freed) {}
  ~TCountedServer() override { *freed_ = true; }

private:
  bool* freed_;
};

QEL_RTTI(TCountedServer) {}

// A host that hands over either a server or only a plain reference.
class THost : public TObject, public IXQELGetAppData {
  QEL_CLASS(THost, TObject)
  QEL_INTERFACES

public:
  bool GetUsesAppServer() override { return true; }
  TObject* GetHostRefA() override { return this; }
  IInterface* GetAppServer() override { return server; }
  IInterface* GetAppServerRef() override { return reference; }
  TObject* GetHostRefB() override { return nullptr; }
  // The two main values and the kind differ, so an answer taken from the wrong getter would show.
  Variant GetMainValue1() override { return Variant(1); }
  Variant GetMainValue2() override { return Variant(2); }
  Integer GetServerKind() override { return 3; }

  // Plain pointers that hold no reference: the test calls AddRef and Release on the host's behalf.
  IInterface* server = nullptr;
  IInterface* reference = nullptr;
};

QEL_RTTI(THost) {
  c.Implements<IXQELGetAppData>();
}

// Reads both globals when constructed and writes them back when destroyed, so they are restored
// even when an ASSERT leaves the test early.
struct ModeKept {
  TConnType saved = ConnType();
  Integer kind = ServerKind;
  ~ModeKept() {
    SetConnType(saved);
    ServerKind = kind;
  }
};

TEST(AppServer, ConnTypeFromTheConnectionString) {
  // The key matches in any case and at any position. An absent key, an empty value and an unknown
  // value such as "x" all give ctUnknown.
  const std::pair<const char*, TConnType> cases[] = {
      {"HostName=x", ctUnknown},   {"appserver=socket", ctSocket}, {"APPSERVER=;User=x", ctUnknown},
      {"AppServer=DCOM", ctDCOM},  {"A=1;APPSERVER=l", ctLocal},   {"APPSERVER=x", ctUnknown},
      {"", ctUnknown},
  };
  for (const auto& [text, type] : cases) EXPECT_EQ(ConnTypeFromString(text), type) << text;
  EXPECT_EQ(ConnStringValue("A=1;B=2", "B", "d"), "2");
  // An empty value counts as missing and yields the default; of two equal keys, as in the next
  // line, the first wins.
  EXPECT_EQ(ConnStringValue("A=1;B=", "B", "d"), "d");
  EXPECT_EQ(ConnStringValue("A=1;B=2;B=3", "B", "d"), "2");
}

TEST(AppServer, TheTypeDecidesTheMode) {
  ModeKept kept;
  struct Case {
    TConnType type;
    bool uses, local, remote;
  };
  // A local server counts as used but not as remote; ctUnknown answers no to all three questions.
  const Case cases[] = {{ctUnknown, false, false, false}, {ctSocket, true, false, true},
                        {ctDCOM, true, false, true},      {ctLocal, true, true, false},
                        {ctFromActiveForm, true, false, true}};
  for (const Case& c : cases) {
    SetConnType(c.type);
    EXPECT_EQ(UsesAppServer(), c.uses) << c.type;
    EXPECT_EQ(IsLocalAppServer(), c.local) << c.type;
    EXPECT_EQ(IsRemoteAppServer(), c.remote) << c.type;
  }
}

TEST(AppServer, AttachingTakesOverTheHostsStateAndReleasesAtTheLastDetach) {
  ModeKept kept;
  bool freed = false;
  auto* server = Create<TCountedServer>(&freed);
  THost host;
  host.server = static_cast<IInterface*>(server);
  server->AddRef();  // the host's own reference
  ASSERT_TRUE(AttachAppData(&host));
  EXPECT_EQ(ConnType(), ctFromActiveForm);
  EXPECT_EQ(ServerKind, 3);
  EXPECT_EQ(GetAppServer(), host.server);
  EXPECT_TRUE(AppServerAttached());
  EXPECT_EQ(GetAppData()->GetHostRefA(), &host);
  EXPECT_EQ(GetAppData()->GetServerKind(), ServerKind);
  EXPECT_EQ(GetAppData()->GetMainValue2(), Variant(2));
  server->Release();  // the host lets go: the attachment keeps it
  EXPECT_FALSE(freed);
  DetachAppServer();
  // The attachment held the last reference, so host.server now points at a destroyed object and
  // must not be used.
  EXPECT_TRUE(freed);
  DetachAppServer();  // nothing left to release
  EXPECT_EQ(GetAppServerIntf(), nullptr);

  THost plain;
  bool plainFreed = false;
  auto* reference = Create<TCountedServer>(&plainFreed);
  reference->AddRef();
  plain.reference = static_cast<IInterface*>(reference);
  ASSERT_TRUE(AttachAppData(&plain));
  // A host with a plain reference alone has no server to give, yet GetAppServerIntf still returns
  // that reference.
  EXPECT_EQ(GetAppServer(), nullptr);
  EXPECT_EQ(GetAppServerIntf(), plain.reference);
  EXPECT_FALSE(AttachAppData(nullptr));  // detaches
  EXPECT_EQ(GetAppServerIntf(), nullptr);
  // The test's reference is the last one by now; had the attachment kept one, the object would
  // survive this call.
  reference->Release();
  EXPECT_TRUE(plainFreed);
}

}  // namespace
}  // namespace qel
