// The state of the application-server mode: the connection type chosen by
// the "APPSERVER" key of the connection string, the references of an
// attached application server, and TQELAppData, through which a module
// hosting the program hands that state over. No part of this system supplies
// a server: without the key (the normal case) nothing changes.
#pragma once

#include <string>

#include "core/qelco.h"
#include "core/qelcls.h"
#include "data/qeldbintf.h"

namespace qel {

QEL_ENUM(TConnType, ctUnknown, ctSocket, ctDCOM, ctLocal, ctFromActiveForm)

// What a host hands over.
class IXQELGetAppData : public IInterface {
public:
  static constexpr TGUID IID = MakeGUID("{5C1E7A24-8F0B-4C6D-9E3A-2B7D4F10A6C1}");
  virtual bool GetUsesAppServer() = 0;
  virtual TObject* GetHostRefA() = 0;
  virtual IInterface* GetAppServer() = 0;
  virtual IInterface* GetAppServerRef() = 0;
  virtual TObject* GetHostRefB() = 0;
  virtual Variant GetMainValue1() = 0;
  virtual Variant GetMainValue2() = 0;
  virtual Integer GetServerKind() = 0;

protected:
  ~IXQELGetAppData() = default;
};

class TQELAppData : public TCoObject, public IXQELGetAppData {
  QEL_CLASS(TQELAppData, TCoObject)

public:
  TQELAppData() = default;

  bool GetUsesAppServer() override;
  TObject* GetHostRefA() override;
  IInterface* GetAppServer() override;
  IInterface* GetAppServerRef() override;
  TObject* GetHostRefB() override;
  Variant GetMainValue1() override;
  Variant GetMainValue2() override;
  Integer GetServerKind() override { return ServerKind; }

  std::int32_t QueryInterface(const TGUID& iid, void** out) override {
    return TCoObject::QueryInterface(iid, out);
  }
  std::int32_t AddRef() override { return -1; }
  std::int32_t Release() override { return -1; }
};

// The value of Key in a connection string: the text after the first
// Key + "=" of the upper-case string up to the next ";"; the default when
// the key is missing or its value empty.
std::string ConnStringValue(const std::string& text, const std::string& key,
                            const std::string& defaultValue);
// "S" socket, "D" DCOM, "L" local by the first character of APPSERVER (any case).
TConnType ConnTypeFromString(const std::string& connectionString);
// At the main window's creation: the type of the program's connection string.
void DetectAppServerMode();

TConnType ConnType();
void SetConnType(TConnType type);
bool UsesAppServer();
bool IsLocalAppServer();
bool IsRemoteAppServer();
bool AppServerAttached();
IInterface* GetAppServer();
IInterface* GetAppServerIntf();
int AppServerAttachCount();
const std::string& AppServerName();
IXQELGetAppData* GetAppData();
// Takes over the host's server and references; false (and detached) for nil.
bool AttachAppData(IXQELGetAppData* hostData);
// The server goes when the last attachment is released.
void DetachAppServer();

}  // namespace qel
